#include "CBrennicDoc.h"
#include "FrameRenderer.h"
#include "TimeGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int W = 320;
constexpr int H = 240;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A view drawing the same document with its geometry cache and straight from the
// document; the frame-rate line is left out so that frames can be compared whole.
class TimeGraphCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto problem = frames.open(W, H)) FAIL() << *problem;
        frames.view.onViewTimeGraph();
        frames.view.viewport.showHudText = false;
        doc.DataYears = 40;
        for (int i = 0; i < 40; ++i) doc.TimeAxis.push_back(i);
        doc.MaxTotalCash = 1000;
        // Crossing series of different colours, so which is drawn first shows; a second
        // series on some entities is drawn narrow; bad values break lines.
        for (int k = 0; k < 12; ++k) {
            std::vector<double> values;
            for (int i = 0; i < 40; ++i) values.push_back(std::fmod(7.0 * k + (k % 2 ? i : 40 - i) * 1.7, 60));
            if (k == 3) values[10] = NaN;
            if (k == 4) values[20] = 1e31;
            TalvorEntity& e = addSeries("E" + std::to_string(k), "Balance", k, values);
            if (k % 3 == 0) {
                for (double& v : values) v = 60 - v / 2;
                addSeries(e.Name, "Income", k + 5, values);
            }
        }
    }

    TalvorEntity& addSeries(const std::string& entity, const std::string& series, int colour,
                            std::vector<double> values)
    {
        TalvorEntity& e = doc.governments[entity];
        e.Name = entity;
        TalvorEntityDataTimeSeries& s = e.Data.getSeries(series);
        s.Name = series;
        s.R = static_cast<uint8_t>(40 + colour * 37 % 215);
        s.G = static_cast<uint8_t>(40 + colour * 71 % 215);
        s.B = static_cast<uint8_t>(40 + colour * 113 % 215);
        s.Visible = true;
        s.ScaledValues = std::move(values);
        return e;
    }

    Image frame(bool cached)
    {
        frames.view.fastDrawing = cached;
        std::optional<Image> image = frames.render(&doc);
        EXPECT_TRUE(image.has_value());
        return image.value_or(Image{});
    }

    void expectCachedIsPlain(const std::string& what)
    {
        const Image cached = frame(true);
        const Image plain = frame(false);
        ASSERT_FALSE(cached.empty());
        EXPECT_TRUE(cached.rgba == plain.rgba) << what << ": " << differingPixels(cached, plain)
                                               << " pixels differ";
    }

    static int differingPixels(const Image& a, const Image& b)
    {
        if (a.rgba.size() != b.rgba.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) n += !(a.pixel(x, y) == b.pixel(x, y));
        return n;
    }

    TalvorEntityDataTimeSeries& series(const std::string& entity, const std::string& name = "Balance")
    {
        return doc.governments[entity].Data.getSeries(name);
    }

    FrameRenderer frames;
    CBrennicDoc doc;
};

}  // namespace

TEST_F(TimeGraphCache, drawsThePlainPictureAtEveryZoomAndPan)
{
    struct View {
        double zoom, panX, panY;
    };
    // Whole graph; close up with names and lines running off every side; far out.
    for (const View v : {View{1, 0, 0}, View{3, 20, 30}, View{9, 38, 10}, View{12, 2, 55}, View{0.02, 0, 0}}) {
        frames.view.graphZoom = v.zoom;
        frames.view.graphPanX = v.panX;
        frames.view.graphPanY = v.panY;
        expectCachedIsPlain("zoom " + std::to_string(v.zoom));
    }
    fitTimeGraph(frames.view, doc.DataYears, W, H);
    expectCachedIsPlain("fitted");
    EXPECT_TRUE(frames.view.timeGraphGeometry.batched());
    EXPECT_EQ(frames.view.timeGraphGeometry.seriesCount(), 16u);
}

TEST_F(TimeGraphCache, followsEveryChangeOfTheResultsAndOnlyThen)
{
    fitTimeGraph(frames.view, doc.DataYears, W, H);
    Image before = frame(true);
    const std::size_t builds = frames.view.timeGraphGeometry.builds();
    frame(true);
    frame(true);
    EXPECT_EQ(frames.view.timeGraphGeometry.builds(), builds) << "unchanged results are not rebuilt";

    // A change written straight into the results is drawn once it is counted, as the
    // program's own writers count theirs; until then the copy stands.
    series("E9").ScaledValues[25] += 9;
    EXPECT_TRUE(frame(true).rgba == before.rgba) << "nothing counted, nothing compared";
    EXPECT_EQ(frames.view.timeGraphGeometry.builds(), builds);
    doc.noteChange();
    EXPECT_FALSE(frame(true).rgba == before.rgba) << "counted: the change is drawn";
    before = frame(true);
    const std::size_t rebuilt = frames.view.timeGraphGeometry.builds();
    doc.noteChange();
    frame(true);
    EXPECT_EQ(frames.view.timeGraphGeometry.builds(), rebuilt) << "a change that changes nothing is not rebuilt";

    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"series hidden", [&] { doc.showSeries(series("E5"), false); }},
        {"entity hidden", [&] { doc.governments["E6"].Visible = false; }},
        {"entity shown again", [&] { doc.governments["E6"].Visible = true; }},
        {"colour", [&] { series("E7").G ^= 0x80; }},
        {"one value", [&] { series("E8").ScaledValues[25] += 9; }},
        {"value made bad", [&] { series("E1").ScaledValues[5] = NaN; }},
        {"values replaced, as a run does", [&] { series("E2").ScaledValues.assign(40, 12.5); }},
        {"second series hidden, first narrow one moves up", [&] { doc.showSeries(series("E0"), false); }},
        {"renamed", [&] { doc.governments["E10"].Name = "Renamed"; }},
        {"entity removed", [&] { doc.governments.erase("E11"); }},
        {"shorter time axis", [&] { doc.TimeAxis.resize(30); }},
        {"time axis rescaled", [&] { for (double& t : doc.TimeAxis) t *= 1.25; }},
    };
    for (const auto& [what, change] : changes) {
        change();
        doc.noteChange();
        const Image after = frame(true);
        EXPECT_FALSE(after.rgba == before.rgba) << what << ": the old picture is still shown";
        expectCachedIsPlain(what);
        before = after;
    }

    doc.clearRegistries();
    expectCachedIsPlain("no entities");
    EXPECT_EQ(frames.view.timeGraphGeometry.seriesCount(), 0u);
}

TEST_F(TimeGraphCache, moreSeriesThanDepthLevelsAreDrawnOneAfterAnother)
{
    // Beyond the depth buffer's levels the order is kept by drawing in it.
    std::vector<double> values(3);
    for (int k = 0; k < 32800; ++k) {
        values = {static_cast<double>(k % 97), static_cast<double>((k * 7) % 89), static_cast<double>(k % 13)};
        addSeries("M" + std::to_string(k), "Balance", k, values);
    }
    doc.TimeAxis.resize(3);
    frames.view.graphZoom = 2;
    frames.view.graphPanX = 1;
    frames.view.graphPanY = 50;
    expectCachedIsPlain("many series");
    EXPECT_FALSE(frames.view.timeGraphGeometry.batched());
}

TEST_F(TimeGraphCache, namesPiledOnEachOtherDrawThePlainPicture)
{
    // Hundreds of series ending a fraction of a pixel apart: most names land wholly on
    // pixels earlier names took and are left out, which must not show.
    for (int k = 0; k < 400; ++k) {
        std::vector<double> values(40);
        for (int i = 0; i < 40; ++i) values[i] = 20 + (k % 37) * 0.13 + i * 0.1 + (k % 5) * 0.31;
        addSeries("P" + std::to_string(k % 23) + "x" + std::to_string(k), "Balance", k, values);
    }
    for (const double zoom : {1.0, 2.5, 7.0}) {
        frames.view.graphZoom = zoom;
        frames.view.graphPanX = 35;
        frames.view.graphPanY = 25;
        expectCachedIsPlain("zoom " + std::to_string(zoom));
    }
}

TEST_F(TimeGraphCache, pointsAndLinesUnderEarlierSeriesAreLeftOutUnseen)
{
    // Hundreds of series on whole-year times, crowded into a few values, many of them 0
    // and many repeated exactly: most of their points and some line pieces land only on
    // pixels that earlier series took, on pixel edges as often as not.
    for (int k = 0; k < 300; ++k) {
        std::vector<double> values(40);
        for (int i = 0; i < 40; ++i) {
            const int kind = (k * 7 + i * 3) % 11;
            values[i] = kind < 4 ? 0.0 : kind < 7 ? 2.5 * (kind - 3) : (k % 13) * 0.37 + i * 0.05;
        }
        if (k % 17 == 0) values[k % 40] = NaN;
        addSeries("Q" + std::to_string(k), k % 4 ? "Balance" : "Income", k, values);
    }
    struct View {
        double zoom, panX, panY;
    };
    for (const View v : {View{1, 0, 0}, View{1, 20, 3}, View{0.5, 0, 0}, View{1.4, 13.3, 2.2}, View{2, 10, 1},
                         View{3.7, 5, 4}, View{16, 10.03, 2.5}, View{0.07, 300, 60}}) {
        frames.view.graphZoom = v.zoom;
        frames.view.graphPanX = v.panX;
        frames.view.graphPanY = v.panY;
        expectCachedIsPlain("zoom " + std::to_string(v.zoom) + " pan " + std::to_string(v.panX));
    }
    frames.view.graphZoom = 1;
    frames.view.graphPanX = 0;
    frames.view.graphPanY = 0;
    frame(true);
    const TimeGraphGeometry& geometry = frames.view.timeGraphGeometry;
    ASSERT_TRUE(geometry.batched());
    EXPECT_LT(geometry.pointsDrawn() * 2, geometry.pointCount()) << "hidden points are still drawn";
}

TEST_F(TimeGraphCache, seriesRunningTogetherDrawThePlainPictureAndTheirRepeatsAreLeftOut)
{
    // Series that stay at 0 for years, then part; some follow another exactly for a
    // stretch; a narrow series runs where the next entity's wide one does, and equal
    // vertices of different widths set different pixels.
    auto values = [](int k) {
        std::vector<double> v(40);
        const int start = 5 + k % 23;
        for (int i = 0; i < 40; ++i) v[i] = i < start ? 0.0 : (i - start) * (0.3 + (k % 7) * 0.11);
        if (k % 9 == 0)
            for (int i = 30; i < 40; ++i) v[i] = 17.25;
        return v;
    };
    for (int k = 0; k < 200; ++k) {
        addSeries("R" + std::to_string(k), "Balance", k, values(k));
        if (k % 5 == 0) addSeries("R" + std::to_string(k), "Income", k + 1, values(k + 1));
    }
    struct View {
        double zoom, panX, panY;
    };
    const View views[] = {{1, 0, 0}, {4, 10, 2}, {16, 20.02, 0.5}, {2.5, 30, 15}, {4, 10, 2}, {4, 10, 2}};
    for (const View v : views) {
        frames.view.graphZoom = v.zoom;
        frames.view.graphPanX = v.panX;
        frames.view.graphPanY = v.panY;
        // Twice each: the second frame of an unchanged view reuses what the first found.
        expectCachedIsPlain("zoom " + std::to_string(v.zoom) + " pan " + std::to_string(v.panX));
        expectCachedIsPlain("again, zoom " + std::to_string(v.zoom));
    }
    fitTimeGraph(frames.view, doc.DataYears, W, H);
    expectCachedIsPlain("fitted");
    const TimeGraphGeometry& geometry = frames.view.timeGraphGeometry;
    ASSERT_TRUE(geometry.batched());
    // Some 200 series × 39 pieces, most of the early ones equal to one drawn before.
    EXPECT_LT(geometry.linesDrawn() * 2, geometry.pointCount()) << "repeated line pieces are still drawn";
}

TEST_F(TimeGraphCache, onAScreenAtAnotherPixelRatioTheWiderPointsAndLinesDrawThePlainPicture)
{
    // Crowded series, so that at a ratio of 1 most points and pieces would be left out.
    for (int k = 0; k < 300; ++k) {
        std::vector<double> values(40);
        for (int i = 0; i < 40; ++i) values[i] = (k % 13) * 0.37 + i * 0.05 + (i % 3) * 0.2;
        addSeries("D" + std::to_string(k), "Balance", k, values);
    }
    for (const double ratio : {2.0, 1.5, 1.0}) {
        frames.view.pixelRatio = ratio;
        for (const double zoom : {1.0, 4.0}) {
            frames.view.graphZoom = zoom;
            frames.view.graphPanX = 20;
            frames.view.graphPanY = 5;
            expectCachedIsPlain("ratio " + std::to_string(ratio) + " zoom " + std::to_string(zoom));
        }
    }
}
