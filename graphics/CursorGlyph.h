#pragma once

#include <cstdint>

// The 3-D cursor's six-armed star: a thin yellow pyramid along each half-axis from near
// the centre to a 0.2 × 0.2 cap at distance 1, each cap in its axis colour.
namespace CursorGlyph {

constexpr int PointCount = 30;
extern const float Points[PointCount][3];

struct Group {
    uint8_t colour[4];
    int count;                  // indices, three per triangle
    const uint32_t* indices;
};
constexpr int GroupCount = 4;   // yellow arms, red x caps, green y caps, blue z caps
extern const Group Groups[GroupCount];

// Draws it filled at the origin of the current model-view matrix.
void draw();

}  // namespace CursorGlyph
