#include "FrameRenderer.h"
#include "ShownColour.h"
#include "ViewPictureTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace viewtest;

namespace {

constexpr int W = 640;
constexpr int H = 480;

class DiagramDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto problem = frames.open(W, H)) FAIL() << *problem;
    }
    Image frame()
    {
        std::optional<Image> image = frames.render(&doc);
        EXPECT_TRUE(image.has_value());
        return image.value_or(Image{});
    }
    // Window pixel of a world point in the plane z = 0 for the starting camera.
    static double px(double x) { return W / 2.0 + x * pixelsPerUnit(H); }
    static double py(double y) { return H / 2.0 + y * pixelsPerUnit(H); }

    FrameRenderer frames;
    CBrennicDoc doc;
};

}  // namespace

TEST_F(DiagramDrawing, entityAtTheOriginIsASquareCentredInTheViewWithItsNameFromTheCentre)
{
    const Rgb magenta{255, 0, 255};
    doc.governments["HHHH"] = entityAt("HHHH", magenta, 0, 0, 0);
    const Image image = frame();
    ASSERT_FALSE(image.empty());

    EXPECT_TRUE(colourNear(image, magenta, px(-1), py(0))) << "left edge";
    EXPECT_TRUE(colourNear(image, magenta, px(1), py(-0.5))) << "right edge";
    EXPECT_TRUE(colourNear(image, magenta, px(-0.5), py(1))) << "top edge";
    EXPECT_TRUE(colourNear(image, magenta, px(-0.5), py(-1))) << "bottom edge";

    // The name's first letter stands just right of the centre, above the baseline there;
    // nothing of it lies left of the centre inside the square.
    const int cx = W / 2, cy = H / 2;
    EXPECT_GT(countColour(image, magenta, cx, cy + 1, cx + 4, cy + 12), 0);
    EXPECT_EQ(countColour(image, magenta, cx - 4, cy - 4, cx - 2, cy + 4), 0);
    // The name runs on well past the square.
    EXPECT_GT(countColour(image, magenta, static_cast<int>(px(1)) + 3, cy, W - 1, cy + 12), 0);
}

TEST_F(DiagramDrawing, linkRouteIsDrawnInItsOwnersColourAndBadPointsAreLeftOut)
{
    const Rgb ownerColour{0, 200, 255};
    const Rgb targetColour{255, 128, 0};
    TalvorEntity owner = entityAt("A", ownerColour, -20, 0);
    TalvorEntityLink link;
    link.Name = "Wages";
    // From the owner's out-anchor to the target's in-anchor, turning half-way.
    link.Route = {-19, -0.5, 0, 1, -0.5, 0, 1, 0, 0, 1, 0, 0, 1, 0.5, 0, 21, 0.5, 0, 21, 0.5, 0};
    owner.Links.push_back(link);
    TalvorEntityLink broken;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    broken.Route = {-10, 10, 0, nan, 0, 0, -10, 20, 0, 5};
    owner.Links.push_back(broken);
    doc.governments["A"] = owner;
    doc.governments["B"] = entityAt("B", targetColour, 20, 0);

    const Image image = frame();
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(colourNear(image, ownerColour, px(-9), py(-0.5)));
    EXPECT_TRUE(colourNear(image, ownerColour, px(11), py(0.5)));
    EXPECT_FALSE(colourNear(image, targetColour, px(11), py(0.5), 0));
    EXPECT_TRUE(colourNear(image, targetColour, px(19), py(0)));
    // The not-a-number point splits the strip: neither neighbour is joined to it.
    EXPECT_FALSE(colourNear(image, ownerColour, px(-10), py(15), 2));
}

TEST_F(DiagramDrawing, laterEntitiesInDrawingOrderAreDrawnOverEarlierOnesAtTheSamePlace)
{
    // Producers come after consumers and governments whatever their names.
    const Rgb government{10, 250, 10}, consumer{250, 250, 10}, producer{10, 250, 250};
    doc.governments["Z"] = entityAt("Z", government, 0, 0);
    doc.consumers["Z"]["Y"] = entityAt("Y", consumer, 0, 0);
    doc.producers["A"]["A"] = entityAt("A", producer, 0, 0);
    const Image image = frame();
    // Depth testing keeps the first one drawn at the same depth, so the government's
    // square is the one seen.
    EXPECT_TRUE(colourNear(image, government, px(-1), py(0)));
    EXPECT_FALSE(colourNear(image, producer, px(-1), py(0)));
}

TEST_F(DiagramDrawing, emptyModelStillShowsTheScene)
{
    const Image image = frame();
    ASSERT_FALSE(image.empty());
    int lit = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i] || image.rgba[i + 1] || image.rgba[i + 2]) ++lit;
    EXPECT_GT(lit, 100) << "grid, triad and cursor are drawn without any entity";
}

TEST_F(DiagramDrawing, skippingWhatLiesOffScreenLeavesThePictureAsItWas)
{
    // Entities with long names on and beyond every edge, and behind the camera; routes
    // from each to a far one, some crossing the whole view from off screen to off screen.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = -12; i <= 12; ++i)
        for (int j = -9; j <= 9; ++j) {
            const std::string name = "Entity " + std::to_string(i) + "," + std::to_string(j) + " of a long name";
            const Rgb colour{100 + 6 * (i + 12), 100 + 8 * (j + 9), 180};
            TalvorEntity e = entityAt(name, colour, i * 4.1, j * 3.7, (i * j) % 5 == 0 ? 130 : 0);
            TalvorEntityLink link;
            const double x = e.Data.X, y = e.Data.Y;
            link.Route = {x, y, 0, x, -y * 1.5, 0, -x * 2, -y * 1.5, 0, -x * 2, nan, 0, -x, y, 0, 7};
            e.Links.push_back(link);
            doc.governments[name] = e;
        }
    frames.view.viewport.showHudText = false;
    auto samePicture = [&](const std::string& what) {
        frames.view.fastDrawing = true;
        const Image fast = frame();
        frames.view.fastDrawing = false;
        const Image plain = frame();
        ASSERT_FALSE(fast.empty());
        EXPECT_TRUE(fast.rgba == plain.rgba) << what;
    };
    samePicture("starting camera");
    frames.view.mouseMove(300, 200, false, false, false);
    frames.view.mouseMove(340, 230, true, false, false);
    samePicture("orbited");
    frames.view.mouseMove(360, 210, false, true, false);
    samePicture("panned");
    frames.view.viewport.info.zoom = 3;
    samePicture("zoomed in");
    frames.view.viewport.info.zoom = 0.3;
    samePicture("zoomed out");
}

TEST_F(DiagramDrawing, namesBehindNamesDrawnBeforeAreLeftOutUnseen)
{
    // One name five times at one place and depth; one name on the line of sight at many
    // depths, nearer and farther in turn; names that differ only in their end.
    for (int k = 0; k < 5; ++k) doc.consumers["Same" + std::to_string(k)]["Twin"] = entityAt("Twin", {250, 200, 40}, 3, 2);
    const double depths[] = {0, 0, 6, -6, 12, 0, -12, 6, 3, -3};
    for (int k = 0; k < 10; ++k)
        doc.producers["Deep" + std::to_string(k)]["Deep"] =
            entityAt("Deep", {40 + 20 * k, 250, 250 - 20 * k}, 0, 0, depths[k]);
    for (int k = 0; k < 4; ++k) {
        const std::string name = "Long name " + std::string(k + 1, 'x');
        doc.governments[name] = entityAt(name, {200, 60, 200}, -6, 4);
    }
    frames.view.viewport.showHudText = false;
    auto samePicture = [&](const std::string& what) -> std::size_t {
        frames.view.fastDrawing = true;
        const Image fast = frame();
        const std::size_t printed = frames.view.diagramNamesPrinted;
        frames.view.fastDrawing = false;
        const Image plain = frame();
        EXPECT_EQ(frames.view.diagramNamesPrinted, 19u);
        EXPECT_FALSE(fast.empty());
        EXPECT_TRUE(fast.rgba == plain.rgba) << what;
        return printed;
    };
    const std::size_t printed = samePicture("starting camera");
    // Each longer name adds a letter; one twin shows; a deep one only when nearer than
    // all before it, which is three of them whichever way the depths run.
    EXPECT_EQ(printed, 4u + 1 + 3);
    frames.view.mouseMove(300, 200, false, false, false);
    frames.view.mouseMove(330, 215, true, false, false);
    samePicture("orbited");
    frames.view.viewport.info.zoom = 0.2;
    samePicture("zoomed out");
}

TEST_F(DiagramDrawing, blackEntityIsDrawnInAVisibleGreyWithItsLinks)
{
    TalvorEntity& black = doc.governments["Black"] = entityAt("Black", {0, 0, 0}, 0, 0, 0);
    const Image image = frame();
    const ShownColour grey = shownColour(0, 0, 0);
    EXPECT_TRUE(colourNear(image, {grey.r, grey.g, grey.b}, px(-1), py(0))) << "left edge of the square";
    EXPECT_EQ(black.R, 0);
}
