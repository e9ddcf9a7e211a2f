/*
 * Drives RenderViewPort::navigate with made-up pointer positions, button states and modifier keys,
 * then checks the camera matrix, zoom, look-at point and 3D cursor it leaves behind. Each test
 * starts from a fresh viewport: the camera is the identity, zoom is 1 and the last pointer
 * position is (0, 0), so the first call's deltas equal its coordinates. The fixture gives the
 * viewport a FakeKeys, so Ctrl and Alt can be switched between calls. Expected rotations are
 * rebuilt with the same Matrix44 calls and compared bit for bit.
 */
#include "KeyState.h"
#include "Matrix44.h"
#include "RenderViewPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Stands in for the keyboard. navigate reads the modifiers through these overrides, so flipping
// the flags between calls changes the mode of the next drag.
struct FakeKeys : KeyState {
    bool ctrl = false;
    bool alt = false;
    bool ctrlDown() const override { return ctrl; }
    bool altDown() const override { return alt; }
};

// Compares the raw storage with memcmp, so the expected matrix must come from the same rotations
// in the same order; even 0.0 against -0.0 counts as different.
bool sameMatrix(const Matrix44f& a, const Matrix44f& b)
{
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// Compares each component separately; the default tolerance suits exact arithmetic, and callers
// loosen it where float matrices are involved.
void expectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Navigation : public ::testing::Test {
protected:
    FakeKeys keys;
    RenderViewPort viewport;

    // Without this the viewport has no key source; the end of the Ctrl test shows that a right
    // drag is then a plain pan.
    void SetUp() override { viewport.keys = &keys; }
};

}  // namespace

TEST_F(Navigation, moveWithoutButtonsOnlyRecordsThePositionSoTheNextDragDoesNotJump)
{
    // With no button held, only lastMouseX and lastMouseY change, so the drag below measures its
    // delta from (300, 200) and turns by 10 pixels, not 310.
    EXPECT_TRUE(viewport.navigate(300, 200, false, false, false));
    EXPECT_TRUE(sameMatrix(viewport.camera, Matrix44f{}));
    EXPECT_EQ(viewport.lastMouseX, 300);
    EXPECT_EQ(viewport.lastMouseY, 200);

    viewport.navigate(310, 200, true, false, false);
    Matrix44f expected;
    // The X rotation comes first even at zero, because the comparison is bitwise and navigate
    // turns about X before Y; at 0.01 radian per pixel, the 10 pixel move gives 0.1.
    expected.rotateX(0);
    expected.rotateY(0.1);
    EXPECT_TRUE(sameMatrix(viewport.camera, expected));
}

TEST_F(Navigation, unchangedPositionLeavesEverythingAlone)
{
    // The new position equals the last one, so both deltas are zero: the stale mouseDx is cleared,
    // and neither zoom nor camera changes even with both buttons held.
    viewport.lastMouseX = 5;
    viewport.lastMouseY = 7;
    viewport.mouseDx = 3;
    EXPECT_TRUE(viewport.navigate(5, 7, true, true, false));
    EXPECT_EQ(viewport.mouseDx, 0.0);
    EXPECT_EQ(viewport.info.zoom, 1.0);
    EXPECT_TRUE(sameMatrix(viewport.camera, Matrix44f{}));
    EXPECT_EQ(viewport.lastMouseX, 5);
}

TEST_F(Navigation, leftDragOrbitsAboutTheEyesAxesXFirst)
{
    // From (0, 0), dy = 20 gives 0.2 radian about X and dx = 10 gives 0.1 about Y; the raw deltas
    // are also kept in mouseDx and mouseDy.
    viewport.navigate(10, 20, true, false, false);
    Matrix44f expected;
    expected.rotateX(0.2);
    expected.rotateY(0.1);
    EXPECT_TRUE(sameMatrix(viewport.camera, expected));
    EXPECT_EQ(viewport.mouseDx, 10.0);
    EXPECT_EQ(viewport.mouseDy, 20.0);
}

TEST_F(Navigation, bothButtonsZoomByTheVerticalAndRollByTheSidewaysMove)
{
    // A vertical move of 10 raises zoom from 1 to 1.1; the sideways move of 5 that follows rolls
    // by 5 x 0.01 = 0.05 radian and leaves zoom alone.
    viewport.navigate(0, 10, true, true, false);
    EXPECT_DOUBLE_EQ(viewport.info.zoom, 1.1);
    EXPECT_TRUE(sameMatrix(viewport.camera, Matrix44f{}));

    viewport.navigate(5, 10, true, true, false);
    Matrix44f rolled;
    rolled.rotateZ(0.05);
    EXPECT_TRUE(sameMatrix(viewport.camera, rolled));
    EXPECT_DOUBLE_EQ(viewport.info.zoom, 1.1);

    // From 1.1, a 100 pixel move downward takes zoom to zero or below.
    viewport.navigate(5, -90, true, true, false);
    EXPECT_LE(viewport.info.zoom, 0.0);   // not limited here; the next frame raises it
}

TEST_F(Navigation, rightDragPansAgainstThePointerScaledByZoom)
{
    // A pan moves the look-at point by 0.1 unit per pixel divided by zoom, against the pointer on
    // x: 10 pixels gives -1, and at zoom 10 the same move gives -0.1. Vertical moves go to +y, or
    // to +z while Alt is held.
    viewport.navigate(10, 0, false, true, false);
    expectNear(viewport.info.lookAt, {-1, 0, 0});

    viewport.info.lookAt = {};
    viewport.info.zoom = 10;
    viewport.navigate(20, 0, false, true, false);
    expectNear(viewport.info.lookAt, {-0.1, 0, 0});

    viewport.info.lookAt = {};
    viewport.info.zoom = 1;
    viewport.navigate(20, 10, false, true, false);
    expectNear(viewport.info.lookAt, {0, 1, 0});

    keys.alt = true;
    viewport.info.lookAt = {};
    viewport.navigate(20, 20, false, true, false);
    expectNear(viewport.info.lookAt, {0, 0, 1});
}

TEST_F(Navigation, panAfterTheZoomFellToZeroStaysFinite)
{
    // Zoom reaches zero or below first, so the pan must divide by a floor of 1e-4 instead, and 10
    // pixels give -10 x 0.1 / 1e-4.
    viewport.navigate(0, -100, true, true, false);
    ASSERT_LE(viewport.info.zoom, 0.0);
    viewport.navigate(10, -100, false, true, false);
    EXPECT_TRUE(std::isfinite(viewport.info.lookAt.x));
    EXPECT_NEAR(viewport.info.lookAt.x, -10 * 0.1 / 1e-4, 1e-6);
}

TEST_F(Navigation, ctrlWithoutLeftOrRightAndNoModifierSourceAreHarmless)
{
    keys.ctrl = true;
    // Ctrl with neither the left nor the right button held moves nothing, but the pointer position
    // is still recorded.
    viewport.navigate(10, 10, false, false, true);
    viewport.navigate(20, 20, false, false, false);
    EXPECT_TRUE(sameMatrix(viewport.camera, Matrix44f{}));
    EXPECT_EQ(viewport.cursor.position, (Vector3{}));
    EXPECT_EQ(viewport.lastMouseX, 20);

    RenderViewPort noKeys;
    noKeys.navigate(10, 0, false, true, false);   // no key source: a plain pan
    expectNear(noKeys.info.lookAt, {-1, 0, 0});
}

TEST_F(Navigation, ctrlDragsSlideTheCursorAlongTheCameraAxes)
{
    keys.ctrl = true;
    // Ctrl with both buttons moves the cursor: dx = 10 adds 1 to x and dy = 5 adds 0.5 to z. Ctrl
    // with the right button alone maps dy to -y instead.
    viewport.navigate(10, 5, true, true, false);
    expectNear(viewport.cursor.position, {1, 0, 0.5});

    viewport.cursor.position = {};
    viewport.navigate(20, 10, false, true, false);
    expectNear(viewport.cursor.position, {1, -0.5, 0});

    keys.alt = true;
    for (bool left : {true, false}) {
        viewport.cursor.position = {};
        viewport.cursor.worldMatrix = Matrix44{};
        // With Alt, dx = 10 goes along the cursor's own x axis, which is world y after a quarter
        // turn about z, and dy = 5 gives z -0.5, whether or not left is held.
        viewport.cursor.worldMatrix.rotateAboutAxis({0, 0, 1}, std::acos(-1.0) / 2);   // its x is world y
        viewport.lastMouseX = 0;
        viewport.lastMouseY = 0;
        viewport.navigate(10, 5, left, true, false);
        expectNear(viewport.cursor.position, {0, 1, -0.5});
    }
}

TEST_F(Navigation, axisLockKeepsThatCoordinateOfTheCursor)
{
    // Turning the camera gives its back axis both x and z parts, so without the lock a Ctrl drag
    // would move z as well as x.
    viewport.camera.rotateY(0.5);   // back now has x and z parts
    viewport.axisLocks[2] = true;
    keys.ctrl = true;
    viewport.navigate(10, 10, true, true, false);
    EXPECT_EQ(viewport.cursor.position.z, 0.0);
    EXPECT_NE(viewport.cursor.position.x, 0.0);

    viewport.axisLocks[2] = false;
    viewport.axisLocks[0] = true;
    viewport.navigate(20, 20, true, true, false);
    EXPECT_NE(viewport.cursor.position.z, 0.0);
}

TEST_F(Navigation, ctrlLeftTurnsTheCursorLikeATrackballAndTwistsWithAlt)
{
    keys.ctrl = true;
    // A 10 pixel Ctrl left drag turns the cursor 0.1 radian about minus the camera's up axis: up
    // stays fixed and the x row tips towards +z. The expected angle goes through float, and the
    // tolerance is 1e-7, to allow for float precision.
    viewport.navigate(10, 0, true, false, false);   // axis −up, 0.1 radian
    const Matrix44& w = viewport.cursor.worldMatrix;
    const double angle = static_cast<float>(0.1);
    expectNear(w.row1(), {0, 1, 0}, 1e-7);
    expectNear(w.row0(), {std::cos(angle), 0, std::sin(angle)}, 1e-7);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(viewport.cursor.localMatrix[k], w[k]);

    RenderViewPort twist;
    FakeKeys ctrlAlt;
    ctrlAlt.ctrl = ctrlAlt.alt = true;
    twist.keys = &ctrlAlt;
    // Ctrl+Alt twists the cursor about the back axis by dx alone: dy = 3 has no effect, the back
    // row stays fixed and the camera is untouched.
    twist.navigate(10, 3, true, false, false);      // about back, by dx only
    expectNear(twist.cursor.worldMatrix.row2(), {0, 0, 1}, 1e-7);
    expectNear(twist.cursor.worldMatrix.row0(), {std::cos(angle), std::sin(angle), 0}, 1e-7);
    EXPECT_TRUE(sameMatrix(twist.camera, Matrix44f{}));
}

TEST_F(Navigation, trackballTurnsAboutTheScreenAxisWhateverTheCursorsOrientation)
{
    // The cursor lies on its side (a quarter turn about world x). A sideways drag must
    // still turn it about the screen's vertical, so that world direction stays fixed.
    Matrix44& w = viewport.cursor.worldMatrix;
    // A quarter turn about x lays the cursor on its side, so a turn taken about the cursor's own
    // vertical would differ from a turn about the screen's vertical.
    w.rotateAboutAxis({1, 0, 0}, std::acos(-1.0) / 2);
    const Matrix44 before = w;
    const Vector3 screenVertical{0, 1, 0};
    // The same direction in the cursor's own axes: the second row, by the transpose.
    const Vector3 local{before[1], before[5], before[9]};

    keys.ctrl = true;
    viewport.navigate(10, 0, true, false, false);

    // Applying the new matrix to that local direction must give world up again, which shows the
    // turn left the screen vertical fixed.
    const Vector3 image{w[0] * local.x + w[4] * local.y + w[8] * local.z,
                        w[1] * local.x + w[5] * local.y + w[9] * local.z,
                        w[2] * local.x + w[6] * local.y + w[10] * local.z};
    expectNear(image, screenVertical, 1e-7);
    // The summed change over all entries rules out a drag that did nothing, since that would pass
    // the fixed-axis check trivially.
    double change = 0;
    for (int k = 0; k < 16; ++k) change += std::abs(w[k] - before[k]);
    EXPECT_GT(change, 0.05);
}
