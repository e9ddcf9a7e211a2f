#include "HeadlessContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

namespace {

struct ScreenPoint {
    int x = 0;
    int y = 0;   // from the bottom
};

class Rendering : public HeadlessContext {
protected:
    GLdouble modelView[16], projection[16];
    GLint viewportBox[4];

    // A frame of the scene alone; the matrices drawScene left are kept for projecting.
    Image drawSceneOnly()
    {
        renderer->beginFrame();
        viewport.info.frameTime = renderer->frameTime;
        viewport.updateFrame();
        viewport.drawScene();
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewportBox);
        glFinish();
        return binding->readPixels();
    }

    ScreenPoint project(const Vector3& p) const
    {
        GLdouble x, y, z;
        gluProject(p.x, p.y, p.z, modelView, projection, viewportBox, &x, &y, &z);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    Vector3 unprojectDepth(const ScreenPoint& at) const
    {
        GLfloat depth = 0;
        glReadPixels(at.x, at.y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        Vector3 world;
        gluUnProject(at.x + 0.5, at.y + 0.5, depth, modelView, projection, viewportBox, &world.x, &world.y,
                     &world.z);
        return world;
    }

    static bool isBackground(const Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }
    static bool onlyBlue(const Rgba& p) { return p.b > 0 && p.r == 0 && p.g == 0; }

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
    bool useFramebufferObject() const override { return true; }
};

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
    renderer->clearColour[0] = 1;
    const Image image = drawSceneOnly();
    ASSERT_EQ(image.width, Width);
    ASSERT_EQ(image.height, Height);
    EXPECT_EQ(image.pixel(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(image.pixel(Width - 1, Height - 1), (Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Rendering, blueGridLiesBehindTheLookAtPointFromEitherSide)
{
    const Image front = drawSceneOnly();
    ScreenPoint at;
    ASSERT_TRUE(findNear(front, {Width / 2 + 30, Height / 2 + 20}, 12, onlyBlue, &at));
    EXPECT_NEAR(unprojectDepth(at).z, -100, 1.0);
    int blueLines = 0;
    for (int x = 0; x < Width; ++x) blueLines += onlyBlue(front.pixelFromBottom(x, Height / 2 + 20));
    EXPECT_GT(blueLines, 10);   // a line every 10 units across the view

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
    const double glyph = 1 / viewport.info.zoom;   // one glyph unit in scene units

    viewport.camera.rotateY(-std::numbers::pi / 2);   // eye on +x, looking at the x cap
    Image image = drawSceneOnly();
    const ScreenPoint centre = project({0, 0, 0});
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
    EXPECT_TRUE(findNear(image, project({0.8 + 0.5, 0, 0}), 1, yellow));
    EXPECT_FALSE(findNear(image, project({-0.5, 0, 0}), 1, yellow));
}

TEST_F(Rendering, headsUpTextIsDrawnOnlyWhereItsLinesGo)
{
    viewport.showGrid = false;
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
    const Image image = drawFrame();
    EXPECT_EQ(image.width, Width);
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudLeft].size(), 4u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Rendering, tinyZoomIsRaisedBeforeTheSceneIsDrawn)
{
    viewport.info.zoom = 1e-6;
    drawSceneOnly();
    EXPECT_EQ(viewport.info.zoom, 1e-4);
    EXPECT_DOUBLE_EQ(viewport.info.farPlane, 200 + 1e6 * 2000);
    EXPECT_EQ(viewport.info.hudLines[ViewPortInfo::HudCentre][1], "zoom 0.0001");
}

TEST_F(RenderingIntoAFramebufferObject, drawsTheSameGridWithoutAPbuffer)
{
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
    EXPECT_FALSE(binding.create(10, 10));
    EXPECT_NE(binding.error().find("pixel format"), std::string::npos);
    if (!binding.choosePixelFormat({})) GTEST_SKIP() << binding.error();
    EXPECT_FALSE(binding.create(-1, 10));
    EXPECT_FALSE(binding.create(1 << 20, 10));
    EXPECT_NE(binding.error().find("outside"), std::string::npos);
    EXPECT_FALSE(binding.makeCurrent());
    EXPECT_TRUE(binding.readPixels().empty());
    EXPECT_TRUE(binding.create(0, 0));
    EXPECT_EQ(binding.readPixels().rgba.size(), 4u);
}

TEST_F(Rendering, initialisingAgainKeepsTheContextAndTheFont)
{
    const uint32_t base = renderer->fonts.getFont("Main").listBase;
    EXPECT_TRUE(renderer->initialise(*binding, Width, Height));
    EXPECT_EQ(renderer->fonts.fonts.size(), 1u);
    EXPECT_EQ(renderer->fonts.getFont("Main").listBase, base);
    EXPECT_TRUE(glIsList(base));
}
