#pragma once

#include <cmath>

// A 3-vector in single precision, as the camera matrix holds its axes.
struct Vector3f {
    float x = 0, y = 0, z = 0;

    // Scales by d, rounded to single precision first.
    Vector3f& scale(double d) { const float f = static_cast<float>(d); x *= f; y *= f; z *= f; return *this; }
    Vector3f& subtract(const Vector3f& w) { x -= w.x; y -= w.y; z -= w.z; return *this; }
    // Divides by the length; the zero vector stays zero.
    Vector3f& normalise()
    {
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len == 0.0f) return *this;
        x /= len; y /= len; z /= len;
        return *this;
    }
};
