#pragma once

#include "Vector3f.h"

#include <cmath>

// A 3-vector in double precision: points, directions and the rows of reference frames.
struct Vector3 {
    double x = 0, y = 0, z = 0;

    static Vector3 from(const Vector3f& v) { return {v.x, v.y, v.z}; }

    double dot(const Vector3& w) const { return x * w.x + y * w.y + z * w.z; }
    // v.cross(w) leaves w × v in v: note the order.
    Vector3& cross(const Vector3& w)
    {
        const Vector3 v = *this;
        x = w.y * v.z - w.z * v.y;
        y = w.z * v.x - w.x * v.z;
        z = w.x * v.y - w.y * v.x;
        return *this;
    }
    Vector3& scale(double d) { x *= d; y *= d; z *= d; return *this; }
    // The float is widened, not the product narrowed.
    Vector3& scale(float f) { return scale(static_cast<double>(f)); }
    Vector3& add(const Vector3& w) { x += w.x; y += w.y; z += w.z; return *this; }
    Vector3& add(const Vector3f& w) { x += w.x; y += w.y; z += w.z; return *this; }
    Vector3& subtract(const Vector3& w) { x -= w.x; y -= w.y; z -= w.z; return *this; }
    // Divides by the length; the zero vector stays zero rather than dividing by zero.
    Vector3& normalise()
    {
        const double len = std::sqrt(dot(*this));
        if (len == 0.0) return *this;
        x /= len; y /= len; z /= len;
        return *this;
    }

    friend Vector3 operator+(Vector3 a, const Vector3& b) { return a.add(b); }
    friend Vector3 operator-(Vector3 a, const Vector3& b) { return a.subtract(b); }
    friend Vector3 operator*(Vector3 a, double d) { return a.scale(d); }
    friend bool operator==(const Vector3&, const Vector3&) = default;
};
