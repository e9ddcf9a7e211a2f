#pragma once

#include "Vector3.h"

#include <vector>

// The reference grid as plain geometry: three walls of lines (red x, green y, blue z) on
// the far side of the look-at point from the eye, lines on world multiples of the step.
struct GridLine {
    Vector3 from, to;
    float colour[4];
};

// half-size a, step b, wall distance s (the large scale step); back is the camera's back axis.
std::vector<GridLine> referenceGridLines(const Vector3& lookAt, const Vector3& back,
                                         double halfSize, double step, double wall);
