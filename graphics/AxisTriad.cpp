/*
 * Draws three unit-length coloured lines from the origin in GL immediate mode.
 */
#include "AxisTriad.h"

#include <GL/gl.h>

void drawAxisTriad()
{
    glBegin(GL_LINES);
    glColor4f(1, 0, 0, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(1, 0, 0);
    glColor4f(0, 1, 0, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 1, 0);
    glColor4f(0, 0, 1, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, -1);
    glEnd();
}
