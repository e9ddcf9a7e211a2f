/*
 * Holds the cursor star's vertex and index tables and draws them with client-side vertex arrays.
 * Points is shared by all four Groups, and draw walks the groups in order, setting each group's
 * colour before drawing its triangles from the same vertex pointer.
 */
#include "CursorGlyph.h"

#include <GL/gl.h>

#include <iterator>

namespace CursorGlyph {

namespace {
// Half the side of each arm's cap, so caps are 0.2 × 0.2; it is also how far from the centre each
// arm's apex sits.
constexpr float e = 0.1f;

const uint32_t Arms[] = {
    0, 6, 7,    0, 7, 9,    0, 9, 8,    0, 8, 6,
    1, 11, 10,  1, 13, 11,  1, 12, 13,  1, 10, 12,
    2, 14, 15,  2, 15, 17,  2, 17, 16,  2, 16, 14,
    3, 19, 18,  3, 21, 19,  3, 20, 21,  3, 18, 20,
    4, 22, 23,  4, 23, 25,  4, 25, 24,  4, 24, 22,
    5, 27, 26,  5, 29, 27,  5, 28, 29,  5, 26, 28,
};
const uint32_t XCaps[] = {6, 7, 8, 8, 7, 9, 10, 11, 12, 12, 11, 13};
const uint32_t YCaps[] = {14, 15, 16, 16, 15, 17, 18, 20, 19, 19, 20, 21};
const uint32_t ZCaps[] = {22, 23, 24, 24, 23, 25, 26, 28, 27, 27, 28, 29};
}  // namespace

const float Points[PointCount][3] = {
    {e, 0, 0}, {-e, 0, 0}, {0, e, 0}, {0, -e, 0}, {0, 0, e}, {0, 0, -e},
    {1, -e, -e}, {1, -e, e}, {1, e, -e}, {1, e, e},
    {-1, -e, -e}, {-1, -e, e}, {-1, e, -e}, {-1, e, e},
    {-e, 1, -e}, {-e, 1, e}, {e, 1, -e}, {e, 1, e},
    {-e, -1, -e}, {-e, -1, e}, {e, -1, -e}, {e, -1, e},
    {-e, -e, 1}, {-e, e, 1}, {e, -e, 1}, {e, e, 1},
    {-e, -e, -1}, {-e, e, -1}, {e, -e, -1}, {e, e, -1},
};

// Counts come from the arrays. Arms gives 72 indices, which is 24 triangles, four per arm. Each
// caps group gives 12 indices: the two square caps of its axis, two triangles each.
const Group Groups[GroupCount] = {
    {{255, 255, 0, 255}, static_cast<int>(std::size(Arms)), Arms},
    {{255, 0, 0, 255}, static_cast<int>(std::size(XCaps)), XCaps},
    {{0, 255, 0, 255}, static_cast<int>(std::size(YCaps)), YCaps},
    {{0, 0, 255, 255}, static_cast<int>(std::size(ZCaps)), ZCaps},
};

void draw()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Every other client array is switched off, so glDrawElements reads only positions and takes
    // colour from the current glColor.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Colour-index arrays mean nothing in an RGBA context, and enabling one without a
    // pointer would let the driver read from address zero; so it stays off.
    glDisableClientState(GL_INDEX_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, Points);
    for (const Group& group : Groups) {
        glColor4ubv(group.colour);
        glDrawElements(GL_TRIANGLES, group.count, GL_UNSIGNED_INT, group.indices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace CursorGlyph
