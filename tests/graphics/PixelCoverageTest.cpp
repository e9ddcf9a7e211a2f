#include "PixelCoverage.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double Slack = 1.0 / 32;

}  // namespace

TEST(PixelCoverage, aPointKnownExactlyTakesItsNinePixelsAndAnEqualOneShowsNothing)
{
    PixelCoverage coverage;
    coverage.reset(20, 20);
    EXPECT_TRUE(coverage.addPoint(10.5, 10.5, Slack, 1));
    EXPECT_FALSE(coverage.addPoint(10.2, 10.8, Slack, 2)) << "same cell, same nine pixels";
    EXPECT_TRUE(coverage.addPoint(11.5, 10.5, Slack, 3)) << "one column further";
    EXPECT_FALSE(coverage.addPoint(11.5, 10.5, Slack, 3));
}

TEST(PixelCoverage, onACellsEdgeAPointTakesOnlyWhatEitherNeighbourWouldSet)
{
    PixelCoverage coverage;
    coverage.reset(20, 20);
    // Exactly on the edge between columns 9 and 10: GL may centre it in either.
    EXPECT_TRUE(coverage.addPoint(10.0, 10.5, Slack, 1));
    EXPECT_TRUE(coverage.addPoint(10.0, 10.5, Slack, 2)) << "another vertex may lie a pixel over";
    EXPECT_FALSE(coverage.addPoint(10.0, 10.5, Slack, 2)) << "the very same vertex lands where it did";
    // The edge points took only columns 9 and 10, the ones both placements set...
    EXPECT_TRUE(coverage.addPoint(10.5, 10.5, Slack, 3));
    // ...so only once 8 and 11 are taken too is every pixel an edge point may set.
    EXPECT_TRUE(coverage.addPoint(9.5, 10.5, Slack, 4));
    EXPECT_FALSE(coverage.addPoint(10.0, 10.5, Slack, 5));

    // A new frame remembers nothing of the last one.
    coverage.reset(20, 20);
    EXPECT_TRUE(coverage.addPoint(10.0, 10.5, Slack, 2));
    EXPECT_TRUE(coverage.addPoint(10.5, 10.5, Slack, 3));

    // A very large window remembers no points, so equal ones on an edge are all drawn.
    coverage.reset(2100, 2100);
    EXPECT_TRUE(coverage.addPoint(10.0, 10.5, Slack, 2));
    EXPECT_TRUE(coverage.addPoint(10.0, 10.5, Slack, 2));
    EXPECT_TRUE(coverage.addPoint(10.5, 10.5, Slack, 3));
    EXPECT_FALSE(coverage.addPoint(10.6, 10.4, Slack, 4)) << "pixels still count";
}

TEST(PixelCoverage, nothingOutsideTheWindowShowsAndFarOrBadPositionsAreSafe)
{
    PixelCoverage coverage;
    coverage.reset(8, 8);
    EXPECT_FALSE(coverage.addPoint(-1.7, 4.5, Slack, 1)) << "wholly left of the window";
    EXPECT_FALSE(coverage.addPoint(4.5, 9.6, Slack, 2)) << "wholly above it";
    EXPECT_TRUE(coverage.addPoint(-0.5, 4.5, Slack, 3)) << "its right column is inside";
    EXPECT_FALSE(coverage.addPoint(-0.5, 4.5, Slack, 4));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(coverage.addPoint(1e300, 4.5, Slack, 5));
    EXPECT_FALSE(coverage.addPoint(-inf, 4.5, Slack, 6));
    EXPECT_TRUE(coverage.addPoint(4.5, 4.5, 1e300, 7)) << "known to no pixel: drawn";
    EXPECT_FALSE(coverage.coversLine(4.5, -1e300, 4.5, 1e300, Slack)) << "crosses the window";
    EXPECT_TRUE(coverage.coversLine(-1e300, -5, 1e300, -5, Slack)) << "wholly below it";
}

TEST(PixelCoverage, aLineIsCoveredOnlyWhenEveryPixelWithinItsReachIsTaken)
{
    PixelCoverage coverage;
    coverage.reset(40, 40);
    for (int x = 8; x <= 14; ++x) coverage.addPoint(x + 0.5, 20.5, Slack, 100 + x);
    EXPECT_FALSE(coverage.coversLine(11.2, 20.5, 11.8, 20.5, Slack)) << "its reach goes beyond three rows";
    for (int y = 17; y <= 23; y += 3)
        for (int x = 8; x <= 14; ++x) coverage.addPoint(x + 0.5, y + 0.5, Slack, 200 + y * 40 + x);
    EXPECT_TRUE(coverage.coversLine(11.2, 20.3, 11.8, 20.7, Slack));
    EXPECT_FALSE(coverage.coversLine(11.2, 20.3, 14.8, 20.7, Slack)) << "runs past the taken pixels";
}

TEST(PixelCoverage, aWideLineTakesOnlyThePixelsEveryWideningSets)
{
    PixelCoverage coverage;
    coverage.reset(60, 60);
    coverage.addWideLine(10, 30.2, 40, 30.8, Slack);
    EXPECT_FALSE(coverage.coversLine(20, 30.5, 22, 30.5, Slack)) << "one line covers no line's reach";
    // Parallel lines half a pixel apart make a band that does.
    for (double y = 25.0; y <= 36.0; y += 0.5) coverage.addWideLine(10, y, 40, y + 0.3, Slack);
    EXPECT_TRUE(coverage.coversLine(20, 30.5, 22, 30.9, Slack));
    EXPECT_FALSE(coverage.coversLine(8, 30.5, 12, 30.5, Slack)) << "the band's ends are not taken";
    // Steep lines take pixels across the rows instead.
    coverage.reset(60, 60);
    for (double x = 25.0; x <= 36.0; x += 0.5) coverage.addWideLine(x, 10, x + 0.3, 40, Slack);
    EXPECT_TRUE(coverage.coversLine(30.5, 20, 30.9, 22, Slack));
}

TEST(PixelCoverage, aSteepLineIsLookedAtRowByRowNotOverItsBox)
{
    PixelCoverage coverage;
    coverage.reset(60, 60);
    // A band of steep wide lines along the diagonal from (10, 10) to (30, 40).
    for (double d = -3.0; d <= 3.0; d += 0.25) coverage.addWideLine(10 + d, 10, 30 + d, 40, Slack);
    EXPECT_TRUE(coverage.coversLine(15, 17.5, 25, 32.5, Slack)) << "inside the band, though its box is not";
    EXPECT_FALSE(coverage.coversLine(15, 17.5, 27, 32.5, Slack)) << "leaves the band at its top";
    EXPECT_FALSE(coverage.coversLine(25, 17.5, 15, 32.5, Slack)) << "crosses the band";
    // Taken pixels one column away from the line's reach at every row are not enough.
    coverage.reset(60, 60);
    for (double d = -3.0; d <= 3.0; d += 0.25)
        if (d < -1.9 || d > 1.9) coverage.addWideLine(10 + d, 10, 30 + d, 40, Slack);
    EXPECT_FALSE(coverage.coversLine(15, 17.5, 25, 32.5, Slack)) << "a gap runs along the line";
}
