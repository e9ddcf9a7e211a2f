#pragma once

#include "Vector3.h"

// A 4×4 float matrix in OpenGL storage order (element k = column × 4 + row), handed to
// glMultMatrixf as it is. As the camera, row 0 is its right axis, row 1 up, row 2 back.
class Matrix44f {
public:
    Matrix44f() = default;
    Matrix44f(const Matrix44f&) = default;
    Matrix44f& operator=(const Matrix44f&) = default;
    virtual ~Matrix44f() = default;

    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int k) { return m[k]; }
    float operator[](int k) const { return m[k]; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    const float* data() const { return m; }

    // M ← Rx · M (and Y, Z alike): the rotation turns about the eye's own axes. Only the 3×3
    // part changes; sine and cosine below 1e-14 in magnitude count as 0 so quarter turns are exact.
    void rotateX(double angle);
    void rotateY(double angle);
    void rotateZ(double angle);

    // this ← this × other, in single precision; no re-orthonormalisation.
    void multiply(const Matrix44f& other);
    void rotateAboutAxis(Vector3f a, float angle);

    Vector3 row0() const { return {m[0], m[4], m[8]}; }
    Vector3 row1() const { return {m[1], m[5], m[9]}; }
    Vector3 row2() const { return {m[2], m[6], m[10]}; }
    Vector3 translation() const { return {m[12], m[13], m[14]}; }
    Vector3f row0f() const { return {m[0], m[4], m[8]}; }
    Vector3f row1f() const { return {m[1], m[5], m[9]}; }
    Vector3f row2f() const { return {m[2], m[6], m[10]}; }
};
