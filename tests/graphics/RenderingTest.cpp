/*
 * Renders frames offscreen through a HeadlessContext fixture and checks pixels, depth and GL
 * state: the clear colour, the blue grid at depth ±100, the axis triad, the 3D cursor, the place
 * and colour of heads-up text, and the grid walls. drawSceneOnly runs one frame up to drawScene
 * and keeps the matrices drawScene left. project and unprojectDepth use those matrices to map
 * scene points to pixels, and pixels back to scene points, for that same frame. A second fixture
 * repeats a grid check through a framebuffer object, and further tests take renderer and context
 * setup through refusing or headless bindings.
 */
#include "DisplayFont.h"
#include "HeadlessContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct ScreenPoint {
    int x = 0;
    int y = 0;   // from the bottom
};

class Rendering : public HeadlessContext {
protected:
    // Copies of the GL matrices and viewport box taken right after drawScene; they describe only
    // the frame drawSceneOnly rendered last.
    GLdouble modelView[16], projection[16];
    GLint viewportBox[4];

    // A frame of the scene alone; the matrices drawScene left are kept for projecting.
    Image drawSceneOnly()
    {
        // The frame time is copied into the viewport before updateFrame and drawScene run.
        renderer->beginFrame();
        viewport.info.frameTime = renderer->frameTime;
        viewport.updateFrame();
        viewport.drawScene();
        // Read here because these are the matrices the scene was just drawn with.
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewportBox);
        // glFinish makes sure drawing is complete before the binding reads the pixels back.
        glFinish();
        return binding->readPixels();
    }

    ScreenPoint project(const Vector3& p) const
    {
        GLdouble x, y, z;
        gluProject(p.x, p.y, p.z, modelView, projection, viewportBox, &x, &y, &z);
        // Rounds the window coordinates to the nearest pixel; y counts from the bottom, as in GL.
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    Vector3 unprojectDepth(const ScreenPoint& at) const
    {
        GLfloat depth = 0;
        // Reads the stored depth at that pixel, then unprojects the pixel's centre, hence the 0.5
        // offsets.
        glReadPixels(at.x, at.y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        Vector3 world;
        gluUnProject(at.x + 0.5, at.y + 0.5, depth, modelView, projection, viewportBox, &world.x, &world.y,
                     &world.z);
        return world;
    }

    // Alpha is ignored: a pixel is background when all three colour channels are zero.
    static bool isBackground(const Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }
    static bool onlyBlue(const Rgba& p) { return p.b > 0 && p.r == 0 && p.g == 0; }

    // Counts non-background pixels in the half-open box [x0, x1) by [y0, y1), with y counted from
    // the bottom.
    static int countLit(const Image& image, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += !isBackground(image.pixelFromBottom(x, y));
        return n;
    }

    // The nearest pixel to `at` (within a few pixels) that satisfies `wanted`.
    template <typename Pred>
    static bool findNear(const Image& image, ScreenPoint at, int radius, Pred wanted, ScreenPoint* found = nullptr)
    {
        // Scans squares of growing half-width r and returns the first match in the smallest square
        // that has one. Within a square it scans from the bottom row up, left to right, and skips
        // positions outside the image.
        for (int r = 0; r <= radius; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int x = at.x + dx, y = at.y + dy;
                    if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
                    if (wanted(image.pixelFromBottom(x, y))) {
                        if (found) *found = {x, y};
                        return true;
                    }
                }
        return false;
    }
};

class RenderingIntoAFramebufferObject : public Rendering {
    // Makes the shared setup render into a framebuffer object, which the test below checks through
    // usesFramebufferObject.
    bool useFramebufferObject() const override { return true; }
};

// The main channel must be above 200 and the others below 60, so nearby shades still count.
bool red(const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool green(const Rgba& p) { return p.g > 200 && p.r < 60 && p.b < 60; }
bool blue(const Rgba& p) { return p.b > 200 && p.r < 60 && p.g < 60; }
bool yellow(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b < 60; }

}  // namespace

TEST_F(Rendering, contextIsSetUpWithoutErrorsAndClearsToTheClearColour)
{
    EXPECT_TRUE(renderer->ready);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    viewport.showGrid = false;
    // With the grid off, a red clear colour must fill the frame from corner to corner.
    renderer->clearColour[0] = 1;
    const Image image = drawSceneOnly();
    ASSERT_EQ(image.width, Width);
    ASSERT_EQ(image.height, Height);
    // pixel(x, y) counts rows from the top; the two corners checked are opposite each other.
    EXPECT_EQ(image.pixel(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(image.pixel(Width - 1, Height - 1), (Rgba{255, 0, 0, 255}));
    // Frame setup leaves depth testing on and lighting off, with no GL error.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Rendering, blueGridLiesBehindTheLookAtPointFromEitherSide)
{
    const Image front = drawSceneOnly();
    ScreenPoint at;
    // The search starts 30 pixels right of and 20 above the centre, looks within 12 pixels, and
    // the pixel found must lie on the plane z = -100.
    ASSERT_TRUE(findNear(front, {Width / 2 + 30, Height / 2 + 20}, 12, onlyBlue, &at));
    EXPECT_NEAR(unprojectDepth(at).z, -100, 1.0);
    int blueLines = 0;
    for (int x = 0; x < Width; ++x) blueLines += onlyBlue(front.pixelFromBottom(x, Height / 2 + 20));
    EXPECT_GT(blueLines, 10);   // a line every 10 units across the view

    // Turning the camera half way round puts the grid on the other side, at z = +100, so it still
    // lies behind the look-at point.
    viewport.camera.rotateY(std::numbers::pi);   // eye now on the −z side
    const Image back = drawSceneOnly();
    ASSERT_TRUE(findNear(back, {Width / 2 + 30, Height / 2 + 20}, 12, onlyBlue, &at));
    EXPECT_NEAR(unprojectDepth(at).z, 100, 1.0);
}

TEST_F(Rendering, axisTriadDrawsRedGreenAndBlueLines)
{
    viewport.info.zoom = 30;
    viewport.camera.rotateX(0.4);
    viewport.camera.rotateY(0.6);
    const Image image = drawSceneOnly();
    // The red and green arms are found on the positive axes, but the blue arm is found at -z and
    // not at +z.
    EXPECT_TRUE(findNear(image, project({0.7, 0, 0}), 2, red));
    EXPECT_TRUE(findNear(image, project({0, 0.7, 0}), 2, green));
    EXPECT_TRUE(findNear(image, project({0, 0, -0.7}), 2, blue));
    EXPECT_FALSE(findNear(image, project({0, 0, 0.7}), 1, blue));
}

TEST_F(Rendering, cursorShowsYellowArmsAndCapsInTheAxisColours)
{
    viewport.showGrid = false;
    viewport.showCursor = true;
    viewport.info.distance = 5;
    viewport.info.zoom = 3;   // the cursor keeps its size whatever the zoom
    // The cursor is drawn in glyph units of 1 / zoom scene units, so these expected positions
    // shrink as zoom grows.
    const double glyph = 1 / viewport.info.zoom;   // one glyph unit in scene units

    viewport.camera.rotateY(-std::numbers::pi / 2);   // eye on +x, looking at the x cap
    Image image = drawSceneOnly();
    // The origin is the look-at point here, so it projects to the same pixel in all three views,
    // and centre is reused for each.
    const ScreenPoint centre = project({0, 0, 0});
    // A few pixels off centre, the cap facing the eye shows: red from +x, green from +y, blue from
    // +z. Forty pixels out there is only background.
    EXPECT_TRUE(red(image.pixelFromBottom(centre.x + 3, centre.y + 3)));
    EXPECT_TRUE(findNear(image, project({0, 0.6 * glyph, 0}), 1, yellow));
    EXPECT_TRUE(findNear(image, project({0, 0, -0.6 * glyph}), 1, yellow));
    EXPECT_TRUE(isBackground(image.pixelFromBottom(centre.x + 40, centre.y + 40)));

    viewport.camera = Matrix44f{};
    viewport.camera.rotateX(std::numbers::pi / 2);    // eye on +y
    image = drawSceneOnly();
    EXPECT_TRUE(green(image.pixelFromBottom(centre.x + 3, centre.y - 3)));

    viewport.camera = Matrix44f{};                    // eye on +z
    image = drawSceneOnly();
    EXPECT_TRUE(blue(image.pixelFromBottom(centre.x - 3, centre.y + 3)));
    EXPECT_TRUE(findNear(image, project({0.6 * glyph, 0, 0}), 1, yellow));
}

TEST_F(Rendering, cursorFollowsItsPositionRelativeToTheLookAtPoint)
{
    viewport.showGrid = false;
    viewport.showCursor = true;
    viewport.info.distance = 5;
    viewport.info.lookAt = {10, 0, 0};
    viewport.cursor.position = {10.8, 0, 0};
    const Image image = drawSceneOnly();
    // The captured matrices place the look-at point at the origin, so the cursor at x = 10.8
    // projects as 0.8. Its yellow arm is found 0.5 further on, and nothing yellow lies on the
    // other side of the look-at point.
    EXPECT_TRUE(findNear(image, project({0.8 + 0.5, 0, 0}), 1, yellow));
    EXPECT_FALSE(findNear(image, project({-0.5, 0, 0}), 1, yellow));
}

TEST_F(Rendering, headsUpTextIsDrawnOnlyWhereItsLinesGo)
{
    viewport.showGrid = false;
    // drawFrame also draws the overlay; with the grid off, only heads-up text is lit.
    const Image image = drawFrame();
    const int lineHeight = 12;
    // Left column starts 1.5 lines from the top; centre column from half a line.
    EXPECT_GT(countLit(image, 0, Height - 6 * lineHeight, Width / 2, Height), 50);
    EXPECT_GT(countLit(image, Width / 2, Height - 4 * lineHeight, Width, Height), 30);
    EXPECT_EQ(countLit(image, 0, 0, Width, Height - 7 * lineHeight), 0);
    EXPECT_EQ(countLit(image, 0, 0, Width / 20 - 1, Height), 0);

    viewport.showHudText = false;
    const Image none = drawFrame();
    EXPECT_EQ(countLit(none, 0, 0, Width, Height), 0);
}

TEST_F(Rendering, zeroHeightViewportDrawsWithoutFault)
{
    viewport.info.height = 0;
    viewport.info.aspect = viewport.info.width / viewport.info.height;
    // With a zero-height view the frame still comes back at full size, the left column still gets
    // its 4 lines, and GL reports no error.
    const Image image = drawFrame();
    EXPECT_EQ(image.width, Width);
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudLeft].size(), 4u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Rendering, tinyZoomIsRaisedBeforeTheSceneIsDrawn)
{
    // Zoom below 1e-4 is raised to exactly that value during the frame, and the centre column's
    // second line reports the raised value.
    viewport.info.zoom = 1e-6;
    drawSceneOnly();
    EXPECT_EQ(viewport.info.zoom, 1e-4);
    EXPECT_DOUBLE_EQ(viewport.info.farPlane, 200 + 1e6 * 2000);
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudCentre][1], "zoom 0.0001");
}

TEST_F(RenderingIntoAFramebufferObject, drawsTheSameGridWithoutAPbuffer)
{
    // The same grid check as the default fixture, done through a framebuffer object; its cleared
    // pixels must read back opaque.
    EXPECT_TRUE(binding->usesFramebufferObject());
    const Image image = drawSceneOnly();
    ScreenPoint at;
    ASSERT_TRUE(findNear(image, {Width / 2 + 30, Height / 2 + 20}, 12, onlyBlue, &at));
    EXPECT_NEAR(unprojectDepth(at).z, -100, 1.0);
    EXPECT_EQ(image.pixel(0, 0).a, 255);
}

namespace {

// A window system that refuses at a chosen step.
struct RefusingBinding : ContextBinding {
    // 0, 1 or 2 names the step that fails: choosing the pixel format, creating the surface, or
    // making it current.
    int refuseAt;
    explicit RefusingBinding(int step) : refuseAt(step) {}
    bool choosePixelFormat(const PixelFormat&) override { return refuseAt != 0; }
    bool create(int, int) override { return refuseAt != 1; }
    bool makeCurrent() override { return refuseAt != 2; }
    void swap() override {}
    int width() const override { return 0; }
    int height() const override { return 0; }
    std::string error() const override { return "refused"; }
};

}  // namespace

TEST(RendererSetUp, failingContextLeavesTheRendererNotReadyAndFramesDoNothing)
{
    // For each failing step, initialise returns false, the renderer stays not ready and beginFrame
    // refuses. swap and release can still be called, and no font is loaded.
    for (int step = 0; step < 3; ++step) {
        RefusingBinding binding(step);
        RendererOGL renderer;
        EXPECT_FALSE(renderer.initialise(binding, 100, 100)) << step;
        EXPECT_FALSE(renderer.ready);
        EXPECT_FALSE(renderer.beginFrame());
        renderer.swap();
        renderer.release();
        EXPECT_TRUE(renderer.fonts.fonts.empty());
    }
}

TEST(RendererSetUp, headlessBindingRefusesUnusableSizesWithAReason)
{
    EglContextBinding binding;
    // create before choosePixelFormat fails, with a reason that mentions the pixel format.
    EXPECT_FALSE(binding.create(10, 10));
    EXPECT_NE(binding.error().find("pixel format"), std::string::npos);
    // Where no pixel format can be chosen, the rest is skipped.
    if (!binding.choosePixelFormat({})) GTEST_SKIP() << binding.error();
    // A negative width and a width of 2^20 are refused as outside the allowed range; after the
    // failed create there is nothing to make current or to read.
    EXPECT_FALSE(binding.create(-1, 10));
    EXPECT_FALSE(binding.create(1 << 20, 10));
    EXPECT_NE(binding.error().find("outside"), std::string::npos);
    EXPECT_FALSE(binding.makeCurrent());
    EXPECT_TRUE(binding.readPixels().empty());
    // A 0 by 0 request is accepted and reads back 4 bytes, one RGBA pixel.
    EXPECT_TRUE(binding.create(0, 0));
    EXPECT_EQ(binding.readPixels().rgba.size(), 4u);
}

TEST_F(Rendering, initialisingAgainKeepsTheContextAndTheFont)
{
    // A second initialise on a ready renderer must keep the single font, with its display list
    // base unchanged and still valid.
    const uint32_t base = renderer->fonts.getFont("Main").listBase;
    EXPECT_TRUE(renderer->initialise(*binding, Width, Height));
    EXPECT_EQ(renderer->fonts.fonts.size(), 1u);
    EXPECT_EQ(renderer->fonts.getFont("Main").listBase, base);
    EXPECT_TRUE(glIsList(base));
}

namespace {

// Lit pixels of one heads-up column alone: the other column is emptied after the scene.
Image hudColumnOnly(RenderViewPort& viewport, RendererOGL& renderer, EglContextBinding& binding,
                    ViewPortInfo::HudColumn keep, const std::vector<std::string>& replacement = {})
{
    // The scene is drawn first because the heads-up lines are filled during updateFrame and
    // drawScene. Replacing or clearing a column afterwards is what drawOverlay then shows.
    renderer.beginFrame();
    viewport.info.frameTime = renderer.frameTime;
    viewport.updateFrame();
    viewport.drawScene();
    const ViewPortInfo::HudColumn other = keep == ViewPortInfo::HudLeft ? ViewPortInfo::HudCentre : ViewPortInfo::HudLeft;
    if (!replacement.empty()) viewport.info.hudLines[keep] = replacement;
    viewport.info.hudLines[other].clear();
    viewport.drawOverlay();
    glFinish();
    return binding.readPixels();
}

struct LitBox {
    // The bounds start inverted so the first lit pixel sets all of them; an image with nothing lit
    // leaves x1 and y1 at -1.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;   // y from the bottom
};

LitBox litBox(const Image& image)
{
    LitBox box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba p = image.pixelFromBottom(x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    return box;
}

}  // namespace

TEST_F(Rendering, headsUpLinesSitWholeBelowTheTopInHalfGreenAndTheColumnsNeverMeet)
{
    viewport.showGrid = false;
    const DisplayFont* font = viewport.getFont("Main");
    ASSERT_NE(font, nullptr);
    // The font height is the line height in which the expectations below are measured.
    const int line = font->height;

    // Capital H has no descender: its lowest row is the baseline. The centre column's first
    // baseline is a full line below the top, the left column's one and a half.
    const Image centre = hudColumnOnly(viewport, *renderer, *binding, ViewPortInfo::HudCentre, {"HHH"});
    const LitBox c = litBox(centre);
    // The lowest lit row of "HHH" is the baseline, one line below the top for the centre column,
    // which starts at half the width.
    EXPECT_NEAR(c.y0, Height - line, 1);
    EXPECT_LT(c.y1, Height - 1) << "the first line is not cut by the top edge";
    EXPECT_NEAR(c.x0, Width / 2, 2);
    const Image left = hudColumnOnly(viewport, *renderer, *binding, ViewPortInfo::HudLeft, {"HHH", "HHH"});
    const LitBox l = litBox(left);
    // The lowest lit row is the second line's baseline, one line under the first at 1.5 lines. The
    // lit span is therefore one line plus the glyph height, and the column starts at 5% of the
    // width.
    EXPECT_NEAR(l.y0, Height - 2.5 * line, 1);
    EXPECT_NEAR(l.y1 - l.y0, 1.0 * line + (c.y1 - c.y0), 1) << "two lines one line height apart";
    EXPECT_NEAR(l.x0, Width * 0.05, 2);

    // Every lit pixel is the heads-up colour, half green at half alpha over black.
    for (const Image* image : {&centre, &left})
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const Rgba p = image->pixelFromBottom(x, y);
                if (p.r == 0 && p.g == 0 && p.b == 0) continue;
                // Half green at half alpha over black gives 63 or 64 in green, with no red or
                // blue; the assert stops at the first wrong pixel.
                ASSERT_TRUE(p.r == 0 && p.b == 0 && p.g >= 63 && p.g <= 64)
                    << int(p.r) << "," << int(p.g) << "," << int(p.b) << " at " << x << "," << y;
            }

    // The camera lines at this narrow width are longer than half the view: the centre
    // column moves right of them instead of running into them.
    viewport.camera.rotateX(0.3);
    viewport.camera.rotateY(0.7);
    viewport.info.lookAt = {-123.456, 789.012, -0.000123};
    const LitBox wideLeft = litBox(hudColumnOnly(viewport, *renderer, *binding, ViewPortInfo::HudLeft));
    ASSERT_GT(wideLeft.x1, Width / 2) << "the test needs left lines reaching past the middle";
    const Image both = drawFrame();
    // centreColumnX gives the centre column's left edge as a fraction of the width, worked out
    // from the left lines and the font. It must clear the left text by more than 2 pixels, with
    // nothing lit in between.
    const double centreX = centreColumnX(*font, viewport.info.hudLines[ViewPortInfo::HudLeft], Width) * Width;
    EXPECT_GT(centreX, wideLeft.x1 + 2);
    EXPECT_EQ(countLit(both, wideLeft.x1 + 1, 0, static_cast<int>(centreX) - 1, Height), 0);
    EXPECT_GT(countLit(both, static_cast<int>(centreX) - 1, 0, Width, Height), 0);
}

TEST_F(Rendering, gridWallsAreHalfRedGreenAndBlueAndTheFineGridIsDrawnWiderThanTheCoarse)
{
    // At zoom 0.5 the fine grid (step 10, half-size 100) covers the middle of the blue wall
    // and the coarse grid (step 100, half-size 1000) reaches past it.
    viewport.info.zoom = 0.5;
    viewport.camera.rotateX(0.5);
    viewport.camera.rotateY(-0.6);
    const Image walls = drawSceneOnly();
    auto wallColourAt = [&](const Vector3& p, auto is) {
        ScreenPoint at;
        // A miss returns Rgba{}, which then fails the colour check.
        if (!findNear(walls, project(p), 2, is, &at)) return Rgba{};
        return walls.pixelFromBottom(at.x, at.y);
    };
    // Half-strength colours at half alpha over black: 64 of 255 in one channel.
    auto halfRed = [](const Rgba& p) { return p.r >= 63 && p.r <= 64 && p.g == 0 && p.b == 0; };
    auto halfGreen = [](const Rgba& p) { return p.g >= 63 && p.g <= 64 && p.r == 0 && p.b == 0; };
    auto halfBlue = [](const Rgba& p) { return p.b >= 63 && p.b <= 64 && p.r == 0 && p.g == 0; };
    auto anyLit = [](const Rgba& p) { return p.r || p.g || p.b; };
    // Row 2 of the camera is its back axis, and each wall is taken on the side away from the eye.
    // For the identity camera, back = (0, 0, 1), which puts the blue wall at z = -100.
    const Vector3 back = viewport.camera.row2();
    const double xWall = back.dot({-1, 0, 0}) > 0 ? 100 : -100;
    const double yWall = back.dot({0, -1, 0}) > 0 ? 100 : -100;
    const double zWall = back.dot({0, 0, -1}) > 0 ? 100 : -100;
    EXPECT_TRUE(halfRed(wallColourAt({xWall, 30, -50}, anyLit)));
    const Rgba g = wallColourAt({30, yWall, -50}, anyLit);
    EXPECT_TRUE(halfGreen(g)) << int(g.r) << "," << int(g.g) << "," << int(g.b) << " wall " << yWall;
    EXPECT_TRUE(halfBlue(wallColourAt({30, 50, zWall}, anyLit)));

    viewport.camera = Matrix44f();
    const Image front = drawSceneOnly();
    // Counts blue pixels in the 13 columns around the vertical centre line.
    auto blueRun = [&](int row) {
        int run = 0;
        for (int x = Width / 2 - 6; x <= Width / 2 + 6; ++x) run += onlyBlue(front.pixelFromBottom(x, row));
        return run;
    };
    // The vertical blue line x = 0: inside the fine grid three pixels wide, above it
    // (y beyond 100) only the coarse grid's one pixel.
    const int fineRow = project({0, 45, -100}).y;
    const int coarseRow = project({0, 110, -100}).y;
    // The coarse row must lie inside the frame for its one-pixel count to mean anything.
    ASSERT_LT(coarseRow, Height);
    EXPECT_EQ(blueRun(fineRow), 3);
    EXPECT_EQ(blueRun(coarseRow), 1);
}
