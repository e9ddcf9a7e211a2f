/*
 * Checks ClipVolume, which is taken from the GL projection and modelview matrices in force when
 * ClipVolume::current is called and then answers whether a point, or a strip of points, may be
 * drawn. Each test sets both matrices before capturing, so the volume reflects exactly that state.
 * A point on a face, or one with a not-a-number coordinate, counts as possibly held. A strip is
 * left out only when every drawn point lies beyond one and the same face, and points that are not
 * numbers are ignored.
 */
#include "ClipVolume.h"
#include "HeadlessContext.h"

#include <GL/glu.h>

#include <limits>

namespace {

class ClipVolumeTest : public HeadlessContext {};

}  // namespace

TEST_F(ClipVolumeTest, holdsWhatLiesInsideOrOnTheFacesAndNotWhatLiesClearlyOutside)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Window of x 0 to 100 and y 0 to 50 in eye space; near -1 puts the near plane at eye z = +1,
    // so z = 1.5 lies beyond it.
    glOrtho(0, 100, 0, 50, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Moves the window in world space to x from -10 to 90. World x = 90 lands on eye x = 100, the
    // right face, which is why 90 is held and 91 is not.
    glTranslated(10, 0, 0);
    const ClipVolume volume = ClipVolume::current();
    EXPECT_TRUE(volume.mayHold(0, 25, 0));
    EXPECT_TRUE(volume.mayHold(90, 50, 0)) << "on a face: GL decides";
    EXPECT_FALSE(volume.mayHold(-11, 25, 0)) << "left of the window";
    EXPECT_FALSE(volume.mayHold(91, 25, 0)) << "right of it, after the translation";
    EXPECT_FALSE(volume.mayHold(50, 51, 0));
    EXPECT_FALSE(volume.mayHold(50, 25, 1.5)) << "beyond the near plane";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(volume.mayHold(nan, 25, 0)) << "not a number: left to GL";
}

TEST_F(ClipVolumeTest, leavesOutWhatLiesBehindTheEye)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The eye looks down -z with near 1 and far 1000. At z = -10 the half-width is 10 · tan 22.5°
    // · 4/3, about 5.5, so x = 100 lies well beside the view.
    gluPerspective(45, 4.0 / 3, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const ClipVolume volume = ClipVolume::current();
    EXPECT_TRUE(volume.mayHold(0, 0, -10));
    EXPECT_FALSE(volume.mayHold(0, 0, 10)) << "behind";
    EXPECT_FALSE(volume.mayHold(100, 0, -10)) << "beside";
    EXPECT_FALSE(volume.mayHold(0, 0, -2000)) << "beyond the far plane";
}

TEST_F(ClipVolumeTest, aStripShowsUnlessAllItsPointsLieBeyondOneFace)
{
    // Sets the viewport so pixel distances are known. With Width 320 across 100 units, x = 100.5
    // lies 1.6 pixels past the right face.
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 100, 0, 50, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const ClipVolume volume = ClipVolume::current();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points are packed as x, y, z triples, and the count is the number of points.
    const double across[] = {-50, 25, 0, 150, 25, 0};
    EXPECT_TRUE(volume.mayShowAny(across, 2)) << "both ends off screen, on either side";
    // The y values run below and above the window, but every x exceeds 100, so all three points
    // lie beyond the right face.
    const double beyondRight[] = {120, -40, 0, 130, 90, 0, 200, 25, 0};
    EXPECT_FALSE(volume.mayShowAny(beyondRight, 3));
    const double justOutside[] = {100.5, 10, 0, 100.5, 40, 0};
    EXPECT_TRUE(volume.mayShowAny(justOutside, 2)) << "within a few pixels of the edge";
    // Each end is beyond two faces, but no single face has both ends beyond it.
    const double cornerToCorner[] = {-10, 60, 0, 110, -10, 0};
    EXPECT_TRUE(volume.mayShowAny(cornerToCorner, 2));
    const double withBadPoint[] = {120, 10, 0, nan, 25, 0, 130, 40, 0};
    EXPECT_FALSE(volume.mayShowAny(withBadPoint, 3)) << "a point that is not drawn does not count";
    const double onlyBad[] = {nan, 0, 0};
    EXPECT_FALSE(volume.mayShowAny(onlyBad, 1));
    // A null array with a count of zero shows nothing.
    EXPECT_FALSE(volume.mayShowAny(nullptr, 0));
}
