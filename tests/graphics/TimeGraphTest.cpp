/*
 * Renders the time graph through FrameRenderer at 640 by 480 and checks both pixels and the helper
 * functions. The tests cover grid lines and their step per zoom, clamping of zoom and pan at draw
 * time, how series, gaps and single values are plotted, axis labels, where the notes are placed,
 * how dark series colours are adjusted, the camera text lines, and scaling by pixel ratio. The
 * fixture gives every test a 100-year run with a time axis of 0 to 99 and a largest total cash of
 * 2500. Tests add entities through entityWithSeries and read colours from the returned Image.
 */
#include "FrameRenderer.h"
#include "ShownColour.h"
#include "TimeGraph.h"
#include "ViewPictureTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

constexpr int W = 640;
constexpr int H = 480;
// These are the colours the tests search for. Green is what the tests expect for entity names and
// for the markers at the run's ends.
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
    // Worked example: px(45) is 365 and py(30) is 270.
    static double py(double y) { return H / 2.0 + y; }

    // Looks the entity up with operator[], so a second call with the same name adds another series
    // to the existing entity, as the wide and thin series test relies on.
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
    // Searching one pixel either side of x 100 catches a line that rounding has shifted.
    EXPECT_EQ(countColour(image, Grid, px(100) - 1, py(55), px(100) + 1, py(55)), 0)
        << "no vertical line at DataYears";
    for (int y = 0; y <= 100; y += 10)
        EXPECT_TRUE(colourNear(image, Grid, px(55), py(y))) << "horizontal line at " << y;
    // Three pixels past the grid's right end would still be grid if the horizontal lines ran
    // beyond DataYears.
    EXPECT_FALSE(colourNear(image, Grid, px(103), py(50))) << "horizontal lines end at DataYears";
    EXPECT_FALSE(colourNear(image, Grid, px(55), py(110))) << "nothing above 100";
}

TEST_F(TimeGraph, gridStepFollowsTheZoomsPowerOfTen)
{
    // The step drops tenfold once zoom reaches the next power of ten. Zoom 1 and 5 give 10, zoom
    // 10 gives 1, zoom 0.5 still gives 10, and zoom 0.05 gives 100.
    EXPECT_DOUBLE_EQ(timeGraphGridStep(1), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(5), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(10), 1);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(0.5), 10);
    EXPECT_DOUBLE_EQ(timeGraphGridStep(0.05), 100);
}

TEST_F(TimeGraph, zoomIsClampedAtTheNextDrawNotByTheWheel)
{
    // The wheel leaves a zoom of 0 unchecked. Only the next frame raises it to the floor of 0.001.
    frames.view.wheel(-300);
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 0);
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 0.001);

    frames.view.graphZoom = 1;
    // At a factor of 1.4 per notch, forty notches go far past 1000; drawing then cuts the zoom
    // back to 1000.
    for (int i = 0; i < 40; ++i) frames.view.wheel(120);
    EXPECT_GT(frames.view.graphZoom, 1000);
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 1000);

    // A NaN zoom is reset to 1 rather than clamped.
    frames.view.graphZoom = std::numeric_limits<double>::quiet_NaN();
    frame();
    EXPECT_DOUBLE_EQ(frames.view.graphZoom, 1);
}

TEST_F(TimeGraph, panIsClampedToZeroAndDataYearsAcrossAndZeroAndAHundredUp)
{
    doc.DataYears = 50;
    frame();
    BrennicViewLogic& view = frames.view;
    // The first move only records the pointer. The second is a left drag far enough to pass both
    // limits, so the pan stops at DataYears, here 50, and at 100.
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
    // With tolerance 1, five pixels to the right must not show the series colour.
    EXPECT_FALSE(colourNear(image, colour, px(5), py(50), 1)) << "no line leaves the dot";
    // Counts green in a box starting at the dot and extending to the right and upward, where the
    // name is expected.
    EXPECT_GT(countColour(image, Green, px(0), py(50), px(40), py(50) + 12), 0);
}

TEST_F(TimeGraph, firstPlottedSeriesIsWideAndTheOthersThin)
{
    const Rgb first{250, 40, 40}, second{40, 40, 250};
    // Points ten years apart keep their dots clear of the column looked at; half-unit
    // values put each line across whole pixel rows.
    for (int i = 0; i < 100; ++i) doc.TimeAxis[i] = i * 10;
    // Constant values of 30.5 and 75.5 put each line across whole pixel rows. The first series
    // then covers 3 rows in the column tested, and the second covers 1.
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
    // The entity's own colour is set to the series colour, so one count can check both views.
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
    // The test expects the name beside 50, so the 1e300 after it is not treated as a drawable last
    // point.
    entityWithSeries("Odd", colour, {10, nan, 30, inf, 50, 1e300});
    const Image image = frame();
    EXPECT_TRUE(colourNear(image, colour, px(0), py(10)));
    EXPECT_TRUE(colourNear(image, colour, px(2), py(30)));
    EXPECT_TRUE(colourNear(image, colour, px(4), py(50)));
    // Halfway between the first two points, the line would pass y 20 if the NaN did not break it.
    EXPECT_FALSE(colourNear(image, colour, px(1), py(20), 0)) << "no line across the gap";
    // The name follows the last point that could be drawn.
    EXPECT_GT(countColour(image, Green, px(4), py(50), px(40), py(50) + 12), 0);
}

TEST_F(TimeGraph, headsUpTextSaysWhatTheAxesMeanAndMarkersShowTheRunsEnds)
{
    const Image image = frame();
    const int lineHeight = 18;   // one and a half times the font height
    // top is 432 minus 18, which is 414. The three text lines sit at rows 414, 396 and 378.
    const int top = static_cast<int>(H * 0.9) - lineHeight;
    for (int line = 0; line < 3; ++line) {
        const int base = top - line * lineHeight;
        EXPECT_GT(countColour(image, White, W / 2, base, W - 1, base + 12), 0) << "line " << line;
    }
    // The last period of the run is at 99 years; the first, at 0, lies under the grid.
    EXPECT_TRUE(colourNear(image, Green, px(99), py(55)));
    doc.TimeAxis.clear();
    // With no time axis there is no last period, so the marker at 99 disappears.
    EXPECT_FALSE(colourNear(frame(), Green, px(99), py(55)));
}

TEST_F(TimeGraph, drawingFarOutOnAHugeRunStaysBounded)
{
    // Huge pan and run values must still give a frame.
    doc.DataYears = 1e300;
    frames.view.graphZoom = 1000;
    frames.view.graphPanX = 1e200;
    frames.view.graphPanY = 50;
    EXPECT_FALSE(frame().empty());
    doc.DataYears = std::numeric_limits<double>::infinity();
    frames.view.graphPanX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(frame().empty());
    // A NaN pan is reset to 0 when drawing.
    EXPECT_DOUBLE_EQ(frames.view.graphPanX, 0);
}

TEST_F(TimeGraph, axisLabelsRunApartOutsideTheGridAndNearZeroReadsZero)
{
    const Rgb label{64, 64, 64};   // half grey at half alpha over black
    const Image image = frame();
    // At zoom 1 grid lines are 10 pixels apart: x labels every 50 years, centred under
    // their lines; y labels every 20, right-aligned left of the axis.
    for (int x : {0, 50, 100})
        EXPECT_GT(countColour(image, label, px(x) - 8, py(0) - 14, px(x) + 8, py(0) - 2), 0) << "x label " << x;
    for (int x : {20, 30, 70, 80})
        EXPECT_EQ(countColour(image, label, px(x) - 2, py(0) - 12, px(x) + 2, py(0) - 3), 0) << "no x label " << x;
    for (int y : {0, 20, 40, 60, 80, 100})
        EXPECT_GT(countColour(image, label, px(0) - 24, py(y) - 5, px(0) - 4, py(y) + 6), 0) << "y label " << y;
    for (int y : {10, 30, 50})
        EXPECT_EQ(countColour(image, label, px(0) - 24, py(y) - 2, px(0) - 4, py(y) + 2), 0) << "no y label " << y;
    // Nothing of a label lies inside the grid, where the series go.
    EXPECT_EQ(countColour(image, label, px(0) + 1, py(0) + 1, px(100) - 1, py(100) - 1), 0);

    // Tiny and slightly negative values read "0" at step 10, while 0.05 at step 0.1 keeps two
    // decimals.
    EXPECT_EQ(timeGraphLabel(1e-17, 10), "0");
    EXPECT_EQ(timeGraphLabel(-0.99, 10), "0");
    EXPECT_EQ(timeGraphLabel(1, 10), "1");
    EXPECT_EQ(timeGraphLabel(0.05, 0.1), "0.05");
    // The outcomes checked: step 10 with 26 gives 5, with 10 or 0 gives 1, and step 0.001 with 15
    // gives 20000.
    EXPECT_EQ(timeGraphLabelStride(10, 26), 5);
    EXPECT_EQ(timeGraphLabelStride(10, 10), 1);
    EXPECT_EQ(timeGraphLabelStride(10, 0), 1);
    EXPECT_EQ(timeGraphLabelStride(0.001, 15), 20000);
}

TEST_F(TimeGraph, blackSeriesIsDrawnInAVisibleGreyAndOtherColoursAsTheyAre)
{
    TalvorEntity& dark = entityWithSeries("Dark", {0, 0, 0}, std::vector<double>(100, 30.5));
    const Image image = frame();
    // Pure black is expected to come out as a grey of at least 128 in every channel, while the
    // stored series keeps 0.
    const ShownColour grey = shownColour(0, 0, 0);
    EXPECT_TRUE(colourNear(image, {grey.r, grey.g, grey.b}, px(45), py(30.5)));
    EXPECT_EQ(dark.Data.Series["Balance"].R, 0) << "the model keeps its colour";

    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_GE(grey.r, 128);
    const ShownColour navy = shownColour(0, 0, 40);
    EXPECT_EQ(navy.r, 0);
    EXPECT_GE(navy.b, 128) << "a dark colour keeps its hue, brightened";
    const ShownColour red = shownColour(200, 10, 0);
    EXPECT_EQ(red.r, 200);
    EXPECT_EQ(red.g, 10);
}

TEST_F(TimeGraph, notesCoverNoLabelAndTheEmptyRunSaysNothingOfItsLargestCash)
{
    // The largest-cash note appears only while MaxTotalCash is not 0, and it is formatted with
    // thousands separators and two decimals.
    EXPECT_EQ(timeGraphNotes(doc), (std::vector<std::string>{"100 = 2,500.00 (largest total cash)", "x axis: years"}));
    doc.MaxTotalCash = 0;
    EXPECT_EQ(timeGraphNotes(doc), (std::vector<std::string>{"x axis: years"}));

    // The usual place is kept while it is free.
    const PixelBox::Corner free = placeTimeGraphNotes(640, 480, 200, 18, 2, 396, 12, {});
    EXPECT_DOUBLE_EQ(free.x, 320);
    EXPECT_DOUBLE_EQ(free.y, 396);
    // A label there moves the notes elsewhere, clear of it and inside the window.
    const std::vector<PixelBox> labels{{310, 370, 340, 410}, {0, 0, 640, 20}};
    const PixelBox::Corner moved = placeTimeGraphNotes(640, 480, 200, 18, 2, 396, 12, labels);
    // Rebuilds the notes' box from the returned corner: 200 wide, from 21 below y to 12 above it.
    const PixelBox notes{moved.x, moved.y - 18 - 3, moved.x + 200, moved.y + 12};
    for (const PixelBox& label : labels) EXPECT_FALSE(notes.overlaps(label));
    EXPECT_GE(notes.x0, 0);
    EXPECT_LE(notes.x1, 640);
    // A window narrower than the notes still starts them at its left edge.
    const PixelBox::Corner narrow = placeTimeGraphNotes(150, 480, 200, 18, 2, 396, 12, {});
    // The narrow window is 150, narrower than the 200-wide notes, yet the notes still start inside
    // its first ten pixels.
    EXPECT_GE(narrow.x, 0);
    EXPECT_LT(narrow.x, 10);

    // Drawn: with the y axis in the middle of the window and its labels reaching the top,
    // no white note pixel lands on a label's box.
    doc.MaxTotalCash = 2500;
    frames.view.graphZoom = 4;
    frames.view.graphPanY = 60;   // the label 100 lands at pixel row 400
    const Image image = frame();
    const Rgb label{64, 64, 64};
    int shared = 0;
    // Scans the 30 columns left of the y axis, where the right-aligned labels sit. A white pixel
    // with label grey within two pixels counts as an overlap.
    for (int y = 0; y < H; ++y)
        for (int x = W / 2 - 30; x < W / 2; ++x)
            if (sameColour(image.pixelFromBottom(x, y), White) &&
                countColour(image, label, x - 2, y - 2, x + 2, y + 2) > 0)
                ++shared;
    EXPECT_EQ(shared, 0);
}

TEST_F(TimeGraph, cameraLinesCanBeLeftOutOfTheGraphOnly)
{
    frames.view.cameraLinesInTimeGraph = false;
    frame();
    const auto& lines = frames.view.viewport.info.hudLines;
    EXPECT_TRUE(lines[ViewPortInfo::HudLeft].empty());
    ASSERT_EQ(lines[ViewPortInfo::HudCentre].size(), 1u);
    // rfind with position 0 can match only at the start, so this checks that the one line begins
    // with "fps:".
    EXPECT_EQ(lines[ViewPortInfo::HudCentre][0].rfind("fps:", 0), 0u);
    frames.view.onViewEntityRelationship();
    frame();
    // The diagram still shows four left lines after the graph hid them.
    EXPECT_EQ(lines[ViewPortInfo::HudLeft].size(), 4u) << "the diagram keeps them";
}

TEST_F(TimeGraph, twiceTheScreenScaleDrawsLinesAndTextTwiceAsLarge)
{
    const Rgb first{250, 40, 40}, second{40, 40, 250};
    for (int i = 0; i < 100; ++i) doc.TimeAxis[i] = i * 10;
    entityWithSeries("E", first, std::vector<double>(100, 30.5), "A");
    entityWithSeries("E", second, std::vector<double>(100, 75.5), "B");
    frames.view.pixelRatio = 2;
    const Image image = frame();
    const int x = static_cast<int>(px(45));
    // At ratio 2 the wide line covers 6 rows instead of 3 and the thin one 2 instead of 1.
    EXPECT_EQ(countColour(image, first, x, py(30) - 6, x, py(30) + 7), 6);
    EXPECT_EQ(countColour(image, second, x, py(75) - 6, x, py(75) + 7), 2);
    EXPECT_EQ(frames.view.renderer.fonts.getFont(RendererOGL::MainFont).height, 24);
    // Back at the usual scale, the usual font.
    frames.view.pixelRatio = 1;
    frame();
    // The font follows the ratio back down: 24 at ratio 2, 12 at ratio 1.
    EXPECT_EQ(frames.view.renderer.fonts.getFont(RendererOGL::MainFont).height, 12);
}
