/*
 * Works the double reference-frame matrix: each product is built in a temporary and then
 * re-orthonormalised, and an axis rotation is built as its own matrix and multiplied in.
 */
#include "Matrix44.h"

#include <cmath>

void Matrix44::multiply(const Matrix44& other)
{
    // A temporary is needed because at() keeps reading this matrix's old elements for the whole
    // loop.
    double product[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(r, k) * other.at(k, c);
            product[c * 4 + r] = sum;
        }
    for (int k = 0; k < 16; ++k) m[k] = product[k];
    reorthonormalise();
}

Matrix44 Matrix44::axisRotation(const Vector3& a, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = a.x, y = a.y, z = a.z;
    Matrix44 r;
    r.m[0] = x * x * t + c;
    r.m[1] = x * y * t - z * s;
    r.m[2] = y * s + x * z * t;
    r.m[4] = z * s + x * y * t;
    r.m[5] = y * y * t + c;
    r.m[6] = y * z * t - x * s;
    r.m[8] = x * z * t - y * s;
    r.m[9] = x * s + y * z * t;
    r.m[10] = z * z * t + c;
    return r;
}

void Matrix44::rotateAboutAxis(Vector3 a, double angle)
{
    multiply(axisRotation(a.normalise(), angle));
}

void Matrix44::transformByColumns(Vector3& v) const
{
    // old keeps the input, since every new component reads all three old ones.
    const Vector3 old = v;
    v.x = m[0] * old.x + m[1] * old.y + m[2] * old.z;
    v.y = m[4] * old.x + m[5] * old.y + m[6] * old.z;
    v.z = m[8] * old.x + m[9] * old.y + m[10] * old.z;
}

void Matrix44::reorthonormalise()
{
    // back keeps its direction; up only chooses the plane, and its length and its skew towards
    // back are dropped.
    Vector3 back = row2();
    back.normalise();
    Vector3 up = row1();
    up.normalise();
    // cross(w) leaves w × v: right = up × back, then up' = back × right.
    Vector3 right = back;
    right.cross(up);
    Vector3 upAgain = right;
    upAgain.cross(back);
    setRow(0, right);
    setRow(1, upAgain);
    setRow(2, back);
}
