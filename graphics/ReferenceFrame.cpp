/*
 * Sets a frame's world orientation to its parent's times its local one, then updates every child
 * in turn.
 */
#include "ReferenceFrame.h"

void ReferenceFrame::update()
{
    if (parent) {
        position = parent->position;
        worldMatrix = parent->worldMatrix;
        worldMatrix.multiply(localMatrix);
    }
    for (ReferenceFrame* child : children) {
        child->position = position;
        child->update();
    }
}
