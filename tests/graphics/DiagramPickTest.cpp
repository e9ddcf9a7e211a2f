/*
 * Checks entityAtPixel, which maps a window pixel to an entity, against the frame the renderer
 * actually drew. Each test places unnamed governments in a document and renders them through
 * FrameRenderer with text, cursor and grid turned off, so every pixel in an entity's colour
 * belongs to its square. It then measures the box of each colour and picks at its middle and just
 * beyond each side. Every test renders before it picks, and picks with the same viewport the frame
 * was drawn with.
 */
#include "DiagramPick.h"
#include "FrameRenderer.h"
#include "ViewPictureTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace viewtest;

namespace {

// Window size; H also sets how many pixels one world unit spans for the starting camera.
constexpr int W = 640;
constexpr int H = 480;

// The picture drawn is the judge: where the pick says a square is, the frame drew it.
class DiagramPick : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto problem = frames.open(W, H)) FAIL() << *problem;
        // With no text, cursor or grid, only the squares can produce the test colours.
        frames.view.viewport.showHudText = false;
        frames.view.viewport.showCursor = false;
        frames.view.viewport.showGrid = false;
    }
    // A government drawn without a name, so its colour in the frame is its square alone.
    TalvorEntity& add(const std::string& key, Rgb colour, double x, double y, double z = 0)
    {
        // An empty name means no text is drawn in the entity's colour.
        TalvorEntity& entity = doc.governments[key] = entityAt("", colour, x, y, z);
        return entity;
    }
    Image frame()
    {
        std::optional<Image> image = frames.render(&doc);
        EXPECT_TRUE(image.has_value());
        return image.value_or(Image{});
    }
    // Coordinates are window pixels with y counted from the bottom row, the same way boxOf counts
    // them.
    const TalvorEntity* pick(double x, double y) { return entityAtPixel(frames.view.viewport, doc, x, y); }

    struct Box {
        // Starts inverted, so empty() holds until the first matching pixel sets both ends of each
        // axis.
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        bool empty() const { return x0 > x1; }
    };
    // Scans every pixel for an exact colour match; the unusual colours keep anything else from
    // matching.
    static Box boxOf(const Image& image, Rgb colour)
    {
        Box box;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (sameColour(image.pixelFromBottom(x, y), colour)) {
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                }
        return box;
    }

    FrameRenderer frames;
    CBrennicDoc doc;
};

}  // namespace

TEST_F(DiagramPick, squaresSeenFromAnOrbitedZoomedCameraArePickedWhereTheFrameDrewThem)
{
    const Rgb colours[] = {{201, 13, 97}, {13, 201, 97}, {97, 13, 201}};
    // Each square sits at a different depth, so perspective gives each one a different size and
    // shift.
    TalvorEntity* entities[] = {&add("A", colours[0], -6, 2, 1), &add("B", colours[1], 5, -3, -2),
                                &add("C", colours[2], 1, 6, 4)};
    BrennicViewLogic& view = frames.view;
    // Orbiting, zooming and moving the look-at point make the projection differ from the starting
    // one that the other tests rely on.
    view.viewport.camera.rotateX(0.6);
    view.viewport.camera.rotateY(-0.8);
    view.viewport.info.zoom = 4;
    view.viewport.info.lookAt = {1, 1, 0};
    const Image image = frame();
    ASSERT_FALSE(image.empty());
    for (int k = 0; k < 3; ++k) {
        const Box box = boxOf(image, colours[k]);
        ASSERT_FALSE(box.empty()) << k;
        // More than 10 pixels wide means the middle is well inside, and 3 pixels past each edge is
        // outside.
        ASSERT_GT(box.x1 - box.x0, 10) << "the square is large enough to click inside";
        const double midX = (box.x0 + box.x1) / 2.0, midY = (box.y0 + box.y1) / 2.0;
        EXPECT_EQ(pick(midX, midY), entities[k]) << k;
        // Just outside what was drawn, on every side.
        for (auto [x, y] : {std::pair{box.x0 - 3.0, midY}, {box.x1 + 3.0, midY}, {midX, box.y0 - 3.0},
                            {midX, box.y1 + 3.0}})
            EXPECT_NE(pick(x, y), entities[k]) << k << " at " << x << "," << y;
    }
    // Window pixel (2, 2), near the corner, is covered by none of the three squares.
    EXPECT_EQ(pick(2, 2), nullptr) << "empty space picks nothing";
}

TEST_F(DiagramPick, overlappingSquaresGoToTheCentreNearestTheClick)
{
    // The starting camera looks straight down the z axis at the origin.
    const TalvorEntity* left = &add("L", {200, 0, 0}, 0, 0);
    // Squares span one unit either side of their centre, so L covers x -1 to 1 and R covers 0 to
    // 2, overlapping between 0 and 1.
    const TalvorEntity* right = &add("R", {0, 200, 0}, 1, 0);
    ASSERT_FALSE(frame().empty());
    const double unit = pixelsPerUnit(H);
    // At 0.2 units, both squares cover the click, and L's centre at 0 is nearer than R's at 1.
    EXPECT_EQ(pick(W / 2.0 + 0.2 * unit, H / 2.0), left);
    EXPECT_EQ(pick(W / 2.0 + 0.8 * unit, H / 2.0), right);
    // At -0.9 only L covers the click; at 1.9 (next line) only R does.
    EXPECT_EQ(pick(W / 2.0 - 0.9 * unit, H / 2.0 + 0.9 * unit), left);
    EXPECT_EQ(pick(W / 2.0 + 1.9 * unit, H / 2.0 - 0.9 * unit), right);
    // At 2.2 units the click is past R's right edge at 2.
    EXPECT_EQ(pick(W / 2.0 + 2.2 * unit, H / 2.0), nullptr);
}

TEST_F(DiagramPick, squaresBehindTheEyeOrNotPlacedArePickedNowhere)
{
    // The eye stands 100 units back from the origin along z; a square beyond it would
    // project mirrored onto the middle of the window.
    add("Behind", {200, 0, 0}, 0, 0, 150);
    // A not-a-number x leaves this square with no position at all.
    add("Nowhere", {0, 200, 0}, std::numeric_limits<double>::quiet_NaN(), 0);
    const Image image = frame();
    ASSERT_FALSE(image.empty());
    // No red pixel anywhere, so the square behind the eye is not drawn, not even mirrored.
    EXPECT_EQ(countColour(image, {200, 0, 0}), 0);
    EXPECT_EQ(pick(W / 2.0, H / 2.0), nullptr);
    EXPECT_EQ(pick(W / 2.0 + 1, H / 2.0 - 1), nullptr);
}
