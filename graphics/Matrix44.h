#pragma once

#include "Vector3.h"

// A 4×4 double matrix in OpenGL storage order (element k = column × 4 + row), so it can be
// handed to glMultMatrixd as it is. Row r is the elements r, r+4, r+8. Used for reference
// frames, which stay orthonormal: every multiply re-orthonormalises.
class Matrix44 {
public:
    Matrix44() = default;
    Matrix44(const Matrix44&) = default;
    Matrix44& operator=(const Matrix44&) = default;
    virtual ~Matrix44() = default;

    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator[](int k) { return m[k]; }
    double operator[](int k) const { return m[k]; }
    double& at(int row, int col) { return m[col * 4 + row]; }
    double at(int row, int col) const { return m[col * 4 + row]; }
    const double* data() const { return m; }

    void copyFrom(const Matrix44& other) { *this = other; }

    // this ← this × other, then re-orthonormalise.
    void multiply(const Matrix44& other);
    // Multiplies by the rotation of angle radians about a (normalised here).
    void rotateAboutAxis(Vector3 a, double angle);
    // v ← (column 0 · v, column 1 · v, column 2 · v): a world vector in the frame's own axes.
    void transformByColumns(Vector3& v) const;

    Vector3 row0() const { return {m[0], m[4], m[8]}; }
    Vector3 row1() const { return {m[1], m[5], m[9]}; }
    Vector3 row2() const { return {m[2], m[6], m[10]}; }
    void setRow(int r, const Vector3& v) { m[r] = v.x; m[r + 4] = v.y; m[r + 8] = v.z; }

    // Rebuilds rows 0 and 1 from rows 2 and 1 so the 3×3 part is orthogonal again; the
    // translation and the fourth row stay.
    void reorthonormalise();

    // The rotation that rotateAboutAxis multiplies by; a must be normalised.
    static Matrix44 axisRotation(const Vector3& a, double angle);
};
