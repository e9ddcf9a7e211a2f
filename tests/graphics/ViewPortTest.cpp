/*
 * Tests the number-crunching behind the render viewport: grid steps and far plane per zoom,
 * clamping the zoom each frame, the HUD text lines, six-digit number formatting, and the reference
 * grid lines drawn around the look-at point.
 */
#include "NumberFormat.h"
#include "ReferenceGrid.h"
#include "RenderViewPort.h"
#include "ScaleStep.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ScaleSteps, gridStepsAndFarPlaneFollowTheZoomsPowerOfTen)
{
    const ScaleStep one = ScaleStep::forZoom(1);
    EXPECT_EQ(one.large, 100);
    EXPECT_EQ(one.small, 10);
    EXPECT_EQ(farPlaneFor(100, one), 200200);

    const ScaleStep ten = ScaleStep::forZoom(10);
    EXPECT_EQ(ten.large, 10);
    EXPECT_EQ(ten.small, 1);
    // Ten times the zoom divides both steps by ten and shrinks the far plane from 200200 to 20200.
    EXPECT_EQ(farPlaneFor(100, ten), 20200);

    // Truncation toward zero: anything between 0.1 and 10 keeps the steps of zoom 1.
    EXPECT_EQ(ScaleStep::forZoom(0.5).large, 100);
    EXPECT_EQ(ScaleStep::forZoom(9.9).large, 100);
    // log10(0.05) ≈ -1.3 truncates to -1, so the steps grow tenfold to 1000.
    EXPECT_DOUBLE_EQ(ScaleStep::forZoom(0.05).large, 1000);
}

TEST(ViewPortFrame, zoomIsBroughtBackWithinTenToTheTenOnEitherSide)
{
    RenderViewPort viewport;
    viewport.info.hudLines[0] = {"old"};
    viewport.info.zoom = 1e11;
    // Besides clamping the zoom, updateFrame clears the HUD lines of the previous frame.
    viewport.updateFrame();
    EXPECT_EQ(viewport.info.zoom, 1e10);
    EXPECT_TRUE(viewport.info.hudLines[0].empty());

    // log10(5e10) ≈ 10.7 truncates to 10, still within range.
    viewport.info.zoom = 5e10;   // log10 truncates to 10: left alone
    viewport.updateFrame();
    EXPECT_EQ(viewport.info.zoom, 5e10);

    viewport.info.zoom = 1e-11;
    viewport.updateFrame();
    EXPECT_EQ(viewport.info.zoom, 1e-10);

    // log10(0) is minus infinity, so zero lands on the lower bound 1e-10.
    viewport.info.zoom = 0;
    viewport.updateFrame();
    EXPECT_EQ(viewport.info.zoom, 1e-10);

    // NaN fails every comparison, so it is reset to 1 instead of being clamped.
    viewport.info.zoom = std::nan("");
    viewport.updateFrame();
    EXPECT_EQ(viewport.info.zoom, 1.0);
}

TEST(HudText, linesShowFrameRateZoomDistanceAndCameraAxes)
{
    RenderViewPort viewport;
    viewport.info.frameTime = 0.5;
    viewport.info.zoom = 2;
    viewport.info.farPlane = 200200;
    viewport.info.lookAt = {1.5, -2, 1e7};
    // A quarter turn about z. The expected axes below follow from it: right (0, -1, 0), up (1, 0,
    // 0), direction (0, 0, 1).
    viewport.camera.rotateZ(std::acos(-1.0) / 2);
    viewport.collectHudLines();

    // A frame time of 0.5 gives "fps:2", its reciprocal.
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudCentre],
              (std::vector<std::string>{"fps:2", "zoom 2", "MaxDist 200200"}));
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudLeft],
              (std::vector<std::string>{"P x: 1.5 y: -2 z: 1e+07", "Rit x: 0 y: -1 z: 0",
                                        "Up  x: 1 y: 0 z: 0", "Dir x: 0 y: 0 z: 1"}));
}

TEST(HudText, shownCursorReplacesTheZoomLineAndAZeroFrameTimeShowsInfinity)
{
    RenderViewPort viewport;
    viewport.showCursor = true;
    viewport.cursor.position = {1, 2.25, -3};
    // 1 / 0 is infinity, shown as "inf" rather than failing.
    viewport.info.frameTime = 0;
    viewport.info.farPlane = 20200;
    viewport.collectHudLines();
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudCentre],
              (std::vector<std::string>{"fps:inf", "Cursor X: 1 Y: 2.25 Z: -3", "MaxDist 20200"}));
}

// These match printf's %g: six significant digits, exponent form once the exponent is below -4 or
// at least 6.
TEST(HudText, numbersUseSixSignificantDigitsInGeneralNotation)
{
    EXPECT_EQ(formatGeneral6(1.0 / 3), "0.333333");
    EXPECT_EQ(formatGeneral6(1234567), "1.23457e+06");
    EXPECT_EQ(formatGeneral6(100), "100");
    EXPECT_EQ(formatGeneral6(0.0001), "0.0001");
    EXPECT_EQ(formatGeneral6(0.00001), "1e-05");
    EXPECT_EQ(formatGeneral6(-0.5), "-0.5");
}

namespace {

// Counts lines whose colour has the given channel set, which in these tests tells which wall a
// line belongs to.
int countColour(const std::vector<GridLine>& lines, int channel)
{
    int n = 0;
    for (const GridLine& l : lines) n += l.colour[channel] > 0;
    return n;
}

}  // namespace

TEST(ReferenceGrid, wallsStandOnTheFarSideFromTheEye)
{
    const auto lines = referenceGridLines({}, {0, 0, 1}, 100, 10, 100);
    ASSERT_FALSE(lines.empty());
    for (const GridLine& l : lines) {
        // With the eye direction (0, 0, 1), every wall sits at -100 on its own axis.
        if (l.colour[2] > 0) { EXPECT_TRUE(l.from.z == -100 && l.to.z == -100); }
        if (l.colour[0] > 0) { EXPECT_TRUE(l.from.x == -100 && l.to.x == -100); }
        if (l.colour[1] > 0) { EXPECT_TRUE(l.from.y == -100 && l.to.y == -100); }
    }
    // 21 positions per direction, two walls' lines for each.
    EXPECT_EQ(countColour(lines, 0), 42);
    EXPECT_EQ(countColour(lines, 1), 42);
    EXPECT_EQ(countColour(lines, 2), 42);

    // Negative x and y components move the x and y walls to +100. The z component is zero, and the
    // z wall stays at -100.
    for (const GridLine& l : referenceGridLines({}, {-0.6, -0.8, 0.0}, 100, 10, 100)) {
        if (l.colour[0] > 0) { EXPECT_EQ(l.from.x, 100); }
        if (l.colour[1] > 0) { EXPECT_EQ(l.from.y, 100); }
        if (l.colour[2] > 0) { EXPECT_EQ(l.from.z, -100); }
    }
}

TEST(ReferenceGrid, linesFallOnWorldMultiplesOfTheStep)
{
    const Vector3 lookAt{3, -14, 0.5};
    const auto lines = referenceGridLines(lookAt, {0, 0, 1}, 100, 10, 100);
    int checked = 0;
    for (const GridLine& l : lines) {
        // Lines of the z wall running along y sit at fixed x.
        if (l.colour[2] > 0 && l.from.x == l.to.x) {
            const double world = l.from.x + lookAt.x;
            EXPECT_NEAR(std::remainder(world, 10), 0, 1e-9) << world;
            EXPECT_LE(std::abs(l.from.x), 100);
            ++checked;
        }
    }
    // Lines are placed relative to lookAt. With lookAt.x = 3 the window covers world x from -97 to
    // 103, which holds the 20 multiples of 10 from -90 to 100.
    EXPECT_EQ(checked, 20);
}

TEST(ReferenceGrid, farAwayOrUndefinedLookAtGivesABoundedGrid)
{
    for (const Vector3 lookAt : {Vector3{1e300, -1e300, 1e18}, Vector3{std::nan(""), INFINITY, 0}}) {
        const auto lines = referenceGridLines(lookAt, {0, 0, 1}, 1000, 100, 100);
        // Huge, infinite or NaN coordinates must still give a grid of bounded size: at most 6 × 22
        // lines.
        EXPECT_LE(lines.size(), 6u * 22u);
    }
    // A zero step gives no lines.
    EXPECT_TRUE(referenceGridLines({}, {0, 0, 1}, 100, 0, 100).empty());
}
