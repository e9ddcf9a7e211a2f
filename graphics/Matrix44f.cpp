/*
 * Single-precision camera matrix. The axis turns rework two rows of the 3×3 part in place, mixing
 * them by cosine and sine. multiply and rotateAboutAxis form full products but never rebuild the
 * axes afterwards.
 */
#include "Matrix44f.h"

#include <cmath>

namespace {

// Rounded to single, and exactly 0 when tiny, so quarter turns give exact rows.
float trigValue(double v)
{
    const float f = static_cast<float>(v);
    // In double, cos(π/2) is about 6e-17; setting it to 0 makes a quarter turn swap rows exactly.
    return std::fabs(f) < 1e-14f ? 0.0f : f;
}

// rows a and b ← (c·a + sb·b, c·b + sa·a), on the 3×3 part only.
void turnRows(float* m, int a, int b, float c, float sb, float sa)
{
    for (int col = 0; col < 3; ++col) {
        // Both old values are read before either is written, or the new row a would feed into row
        // b.
        const float ra = m[col * 4 + a], rb = m[col * 4 + b];
        m[col * 4 + a] = c * ra + sb * rb;
        m[col * 4 + b] = c * rb + sa * ra;
    }
}

}  // namespace

void Matrix44f::rotateX(double angle)
{
    const float s = trigValue(std::sin(angle)), c = trigValue(std::cos(angle));
    // Row 1 becomes c·row1 − s·row2 and row 2 becomes c·row2 + s·row1; rotateY uses the opposite
    // signs.
    turnRows(m, 1, 2, c, -s, s);
}

void Matrix44f::rotateY(double angle)
{
    const float s = trigValue(std::sin(angle)), c = trigValue(std::cos(angle));
    turnRows(m, 0, 2, c, s, -s);
}

void Matrix44f::rotateZ(double angle)
{
    const float s = trigValue(std::sin(angle)), c = trigValue(std::cos(angle));
    turnRows(m, 0, 1, c, -s, s);
}

void Matrix44f::multiply(const Matrix44f& other)
{
    float product[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(r, k) * other.at(k, c);
            product[c * 4 + r] = sum;
        }
    for (int k = 0; k < 16; ++k) m[k] = product[k];
}

void Matrix44f::rotateAboutAxis(Vector3f a, float angle)
{
    a.normalise();
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float x = a.x, y = a.y, z = a.z;
    Matrix44f r;
    r.m[0] = x * x * t + c;
    r.m[1] = x * y * t - z * s;
    r.m[2] = y * s + x * z * t;
    r.m[4] = z * s + x * y * t;
    r.m[5] = y * y * t + c;
    r.m[6] = y * z * t - x * s;
    r.m[8] = x * z * t - y * s;
    r.m[9] = x * s + y * z * t;
    r.m[10] = z * z * t + c;
    multiply(r);
}
