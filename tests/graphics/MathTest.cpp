/*
 * Pins down the behaviour of Matrix44, Matrix44f, Vector3, Vector3f and ReferenceFrame. The tests
 * cover element layout, with the identity on indices 0, 5, 10 and 15 and translation in 12 to 14,
 * along with rotation order and sign, how multiply straightens rows, and vector normalise, cross
 * and scale. They also check how update hands a parent's position and orientation down to its
 * children. Copies are checked to be independent of their source.
 */
#include "Matrix44.h"
#include "Matrix44f.h"
#include "ReferenceFrame.h"
#include "Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Tolerance = 1e-6;

// Compares component by component, within 1e-6 unless told otherwise.
void expectVector(const Vector3& actual, const Vector3& expected, double tolerance = Tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(Matrices, newMatricesAreIdentityAndCopiesKeepTheirOwnValues)
{
    const Matrix44 d;
    const Matrix44f f;
    for (int k = 0; k < 16; ++k) {
        // Index k is on the diagonal of a 4×4 matrix exactly when k is 0, 5, 10 or 15.
        const double identity = (k % 5 == 0) ? 1.0 : 0.0;
        EXPECT_EQ(d[k], identity) << k;
        EXPECT_EQ(f[k], identity) << k;
    }
    // Changing the copies must leave the originals as they were.
    Matrix44 dCopy = d;
    dCopy[12] = 7;
    dCopy.rotateAboutAxis({0, 0, 1}, 1.0);
    Matrix44f fCopy(f);
    fCopy.rotateX(1.0);
    EXPECT_EQ(d[12], 0.0);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(f[5], 1.0f);

    ReferenceFrame frame;
    ReferenceFrame frameCopy = frame;
    frameCopy.worldMatrix[1] = 0.5;
    frameCopy.position.x = 3;
    EXPECT_EQ(frame.worldMatrix[1], 0.0);
    EXPECT_EQ(frame.position.x, 0.0);
}

TEST(Matrices, quarterTurnsGiveExactRowsAndLeaveTheTranslation)
{
    Matrix44f x;
    x[12] = 4;
    x[13] = 5;
    x[14] = 6;
    // Rotation about x leaves row 0 alone and turns y toward -z, while translation elements 12 to
    // 14 keep 4, 5 and 6.
    x.rotateX(std::numbers::pi / 2);
    EXPECT_EQ(x.row0(), (Vector3{1, 0, 0}));
    EXPECT_EQ(x.row1(), (Vector3{0, 0, -1}));
    EXPECT_EQ(x.row2(), (Vector3{0, 1, 0}));
    EXPECT_EQ(x.translation(), (Vector3{4, 5, 6}));

    Matrix44f y;
    y.rotateY(std::numbers::pi / 2);
    EXPECT_EQ(y.row0(), (Vector3{0, 0, 1}));
    EXPECT_EQ(y.row2(), (Vector3{-1, 0, 0}));

    Matrix44f z;
    z.rotateZ(std::numbers::pi / 2);
    EXPECT_EQ(z.row0(), (Vector3{0, -1, 0}));
    EXPECT_EQ(z.row1(), (Vector3{1, 0, 0}));
}

TEST(Matrices, singleAxisRotationsGoInFrontOfTheMatrix)
{
    // Ry · Rx differs from Rx · Ry; rotating X then Y must give Ry · Rx.
    Matrix44f m;
    m.rotateX(0.3);
    m.rotateY(0.5);
    // Cosines and sines of both angles, used to build the expected rows.
    const double cx = std::cos(0.3), sx = std::sin(0.3), cy = std::cos(0.5), sy = std::sin(0.5);
    // Rows of Ry(0.5) · Rx(0.3).
    expectVector(m.row0(), {cy, sy * sx, sy * cx});
    expectVector(m.row1(), {0, cx, -sx});
    expectVector(m.row2(), {-sy, cy * sx, cy * cx});
}

TEST(Matrices, axisRotationNormalisesItsAxisAndTurnsRightHanded)
{
    Matrix44 m;
    // The axis (0, 0, 5) acts as the unit z axis.
    m.rotateAboutAxis({0, 0, 5}, std::numbers::pi / 2);
    expectVector(m.row0(), {0, 1, 0});
    expectVector(m.row1(), {-1, 0, 0});
    expectVector(m.row2(), {0, 0, 1});

    Vector3 v{1, 0, 0};
    // A quarter turn about z carries x onto y, which is the right-handed sense.
    m.transformByColumns(v);
    expectVector(v, {0, 1, 0});
}

TEST(Matrices, multiplyKeepsARotationAndStraightensAShear)
{
    Matrix44 rotation;
    rotation.rotateAboutAxis({1, 1, 0}, 0.7);
    Matrix44 same = rotation;
    // Multiplying by the identity keeps a true rotation to within 1e-12.
    same.multiply(Matrix44{});
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(same[k], rotation[k], 1e-12) << k;

    Matrix44 rowZeroSheared;
    rowZeroSheared[4] = 0.5;   // row 0 leans into y
    rowZeroSheared.multiply(Matrix44{});
    // After multiply, row 0 loses its lean into y and is back to the unit x vector.
    expectVector(rowZeroSheared.row0(), {1, 0, 0});

    Matrix44 upSheared;
    upSheared.setRow(1, {0, 1, 1});   // up leans toward back
    upSheared[12] = 9;
    upSheared.multiply(Matrix44{});
    const Vector3 r = upSheared.row0(), u = upSheared.row1(), b = upSheared.row2();
    // After multiply, the three rows are mutually perpendicular, back is unit length, and
    // translation element 12 keeps 9.
    EXPECT_NEAR(r.dot(u), 0, 1e-12);
    EXPECT_NEAR(r.dot(b), 0, 1e-12);
    EXPECT_NEAR(u.dot(b), 0, 1e-12);
    EXPECT_NEAR(b.dot(b), 1, 1e-12);
    EXPECT_EQ(upSheared[12], 9.0);
}

TEST(Vectors, zeroVectorsNormaliseToZeroAndCrossTakesTheArgumentFirst)
{
    Vector3 zero;
    // A zero vector stays zero rather than being divided by its zero length.
    zero.normalise();
    EXPECT_EQ(zero, (Vector3{0, 0, 0}));
    Vector3f zeroF;
    zeroF.normalise();
    EXPECT_EQ(zeroF.x, 0.0f);
    EXPECT_EQ(zeroF.y, 0.0f);
    EXPECT_EQ(zeroF.z, 0.0f);

    Vector3 v{1, 0, 0};
    v.cross({0, 1, 0});   // (0,1,0) × (1,0,0)
    EXPECT_EQ(v, (Vector3{0, 0, -1}));

    Vector3 length{3, 0, 4};
    // Length 5, so the result is (0.6, 0, 0.8).
    length.normalise();
    expectVector(length, {0.6, 0, 0.8}, 1e-15);

    Vector3f rounded{1, 1, 1};
    // The float product rounds to the same value as the literal 0.1f.
    rounded.scale(0.1);
    EXPECT_EQ(rounded.x, 0.1f);
}

TEST(ReferenceFrames, childTakesParentPositionAndComposesItsOrientation)
{
    ReferenceFrame parent, child, grandchild;
    parent.children = {&child};
    child.parent = &parent;
    child.children = {&grandchild};
    grandchild.parent = &child;
    parent.position = {1, 2, 3};
    parent.worldMatrix.rotateAboutAxis({0, 0, 1}, std::numbers::pi / 2);
    child.localMatrix.rotateAboutAxis({0, 0, 1}, std::numbers::pi / 2);

    // One update on the parent reaches both the child and the grandchild.
    parent.update();

    EXPECT_EQ(child.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(grandchild.position, (Vector3{1, 2, 3}));
    // Parent and child quarter turns about z compose into a half turn, sending row 0 to -x; the
    // grandchild, with an identity local matrix, takes the child's orientation.
    expectVector(child.worldMatrix.row0(), {-1, 0, 0});   // two quarter turns
    expectVector(grandchild.worldMatrix.row0(), {-1, 0, 0});

    ReferenceFrame alone;
    alone.position = {4, 5, 6};
    alone.worldMatrix[1] = 0.25;
    // A frame with no parent keeps its own position and world matrix through update.
    alone.update();
    EXPECT_EQ(alone.position, (Vector3{4, 5, 6}));
    EXPECT_EQ(alone.worldMatrix[1], 0.25);
}
