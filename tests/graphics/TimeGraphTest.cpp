#include "FrameRenderer.h"
#include "TimeGraph.h"
#include "ViewPictureTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace viewtest;

namespace {

constexpr int W = 640;
constexpr int H = 480;
const Rgb Grid{128, 0, 0};
const Rgb Green{0, 255, 0};
const Rgb White{255, 255, 255};

class TimeGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto problem = frames.open(W, H)) FAIL() << *problem;
        frames.view.onViewTimeGraph();
        doc.DataYears = 100;
        for (int i = 0; i < 100; ++i) doc.TimeAxis.push_back(i);
        doc.MaxTotalCash = 2500;
    }
    Image frame()
    {
        std::optional<Image> image = frames.render(&doc);
        EXPECT_TRUE(image.has_value());
        return image.value_or(Image{});
    }
    // Window pixel of a data point at zoom 1 and pan (0, 0).
    static double px(double x) { return W / 2.0 + x; }
    static double py(double y) { return H / 2.0 + y; }

    TalvorEntity& entityWithSeries(const std::string& name, Rgb c, std::vector<double> values,
                                   const std::string& series = "Balance")
    {
        TalvorEntity& e = doc.governments[name];
        e.Name = name;
        TalvorEntityDataTimeSeries& s = e.Data.getSeries(series);
        s.Name = series;
        s.R = static_cast<uint8_t>(c.r);
        s.G = static_cast<uint8_t>(c.g);
        s.B = static_cast<uint8_t>(c.b);
        s.Visible = true;
        s.ScaledValues = std::move(values);
        return e;
    }

    FrameRenderer frames;
    CBrennicDoc doc;
};

}  // namespace

TEST_F(TimeGraph, gridAtZoomOneSpansTheRunsYearsAndAHundredPercent)
{
    const Image image = frame();
    ASSERT_FALSE(image.empty());
    for (int x = 0; x <= 90; x += 10)
        EXPECT_TRUE(colourNear(image, Grid, px(x), py(55))) << "vertical line at " << x;
    EXPECT_EQ(countColour(image, Grid, px(100) - 1, py(55), px(100) + 1, py(55)), 0)
        << "no vertical line at DataYears";
    for (int y = 0; y <= 100; y += 10)
        EXPECT_TRUE(colourNear(image, Grid, px(55), py(y))) << "horizontal line at " << y;
    EXPECT_FALSE(colourNear(image, Grid, px(103), py(50))) << "horizontal lines end at DataYears";
    EXPECT_FALSE(colourNear(image, Grid, px(55), py(110))) << "nothing above 100";
}

TEST_F(TimeGraph, gridStepFollowsTheZoomsPowerOfTen)
{
    EXPECT_DOUBLE_EQ(timeGraphGridStep(1), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(5), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(10), 1);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(0.5), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(0.05), 100);
}

TEST_F(TimeGraph, zoomIsClampedAtTheNextDrawNotByTheWheel)
{
    frames.view.wheel(-300);
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 0);
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 0.001);

    frames.view.graphZoom = 1;
    for (int i = 0; i < 40; ++i) frames.view.wheel(120);
    EXPECT_GT(frames.view.graphZoom, 1000);
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 1000);

    frames.view.graphZoom = std::numeric_limits<double>::quiet_NaN();
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 1);
}

TEST_F(TimeGraph, panIsClampedToZeroAndDataYearsAcrossAndZeroAndAHundredUp)
{
    doc.DataYears = 50;
    frame();
    BrennicViewLogic& view = frames.view;
    view.mouseMove(0, 0, false, false, false);
    view.mouseMove(-1000, 1000, true, false, false);
    EXPECT_DOUBLE_EQ(view.graphPanX, 50);
    EXPECT_DOUBLE_EQ(view.graphPanY, 100);
    view.mouseMove(3000, -3000, true, false, false);
    EXPECT_DOUBLE_EQ(view.graphPanX, 0);
    EXPECT_DOUBLE_EQ(view.graphPanY, 0);
}

TEST_F(TimeGraph, seriesOfOneValueIsADotWithTheEntitysNameInGreen)
{
    const Rgb colour{200, 100, 50};
    entityWithSeries("Solo", colour, {50});
    const Image image = frame();
    EXPECT_TRUE(colourNear(image, colour, px(0), py(50)));
    EXPECT_FALSE(colourNear(image, colour, px(5), py(50), 1)) << "no line leaves the dot";
    EXPECT_GT(countColour(image, Green, px(0), py(50), px(40), py(50) + 12), 0);
}

TEST_F(TimeGraph, firstPlottedSeriesIsWideAndTheOthersThin)
{
    const Rgb first{250, 40, 40}, second{40, 40, 250};
    // Points ten years apart keep their dots clear of the column looked at; half-unit
    // values put each line across whole pixel rows.
    for (int i = 0; i < 100; ++i) doc.TimeAxis[i] = i * 10;
    entityWithSeries("E", first, std::vector<double>(100, 30.5), "A");
    entityWithSeries("E", second, std::vector<double>(100, 75.5), "B");
    const Image image = frame();
    const int x = static_cast<int>(px(45));
    EXPECT_EQ(countColour(image, first, x, py(30) - 3, x, py(30) + 4), 3);
    EXPECT_EQ(countColour(image, second, x, py(75) - 3, x, py(75) + 4), 1);
}

TEST_F(TimeGraph, hiddenEntityIsLeftOutOfTheGraphButStaysInTheDiagram)
{
    const Rgb colour{90, 200, 120};
    TalvorEntity& hidden = entityWithSeries("Hidden", colour, std::vector<double>(100, 40));
    hidden.Visible = false;
    hidden.R = 90, hidden.G = 200, hidden.B = 120;
    EXPECT_EQ(countColour(frame(), colour), 0);
    frames.view.onViewEntityRelationship();
    EXPECT_GT(countColour(frame(), colour), 0);
}

TEST_F(TimeGraph, valuesThatAreNotFiniteAreSkippedAndBreakTheLine)
{
    const Rgb colour{200, 200, 20};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    entityWithSeries("Odd", colour, {10, nan, 30, inf, 50, 1e300});
    const Image image = frame();
    EXPECT_TRUE(colourNear(image, colour, px(0), py(10)));
    EXPECT_TRUE(colourNear(image, colour, px(2), py(30)));
    EXPECT_TRUE(colourNear(image, colour, px(4), py(50)));
    EXPECT_FALSE(colourNear(image, colour, px(1), py(20), 0)) << "no line across the gap";
    // The name follows the last point that could be drawn.
    EXPECT_GT(countColour(image, Green, px(4), py(50), px(40), py(50) + 12), 0);
}

TEST_F(TimeGraph, headsUpTextSaysWhatTheAxesMeanAndMarkersShowTheRunsEnds)
{
    const Image image = frame();
    const int lineHeight = 18;   // one and a half times the font height
    const int top = static_cast<int>(H * 0.9) - lineHeight;
    for (int line = 0; line < 3; ++line) {
        const int base = top - line * lineHeight;
        EXPECT_GT(countColour(image, White, W / 2, base, W - 1, base + 12), 0) << "line " << line;
    }
    // The last period of the run is at 99 years; the first, at 0, lies under the grid.
    EXPECT_TRUE(colourNear(image, Green, px(99), py(55)));
    doc.TimeAxis.clear();
    EXPECT_FALSE(colourNear(frame(), Green, px(99), py(55)));
}

TEST_F(TimeGraph, drawingFarOutOnAHugeRunStaysBounded)
{
    doc.DataYears = 1e300;
    frames.view.graphZoom = 1000;
    frames.view.graphPanX = 1e200;
    frames.view.graphPanY = 50;
    EXPECT_FALSE(frame().empty());
    doc.DataYears = std::numeric_limits<double>::infinity();
    frames.view.graphPanX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(frame().empty());
    EXPECT_DOUBLE_EQ(frames.view.graphPanX, 0);
}
