/*
 * Tests BrennicViewLogic mostly without rendering. They cover its initial mode and menu checks,
 * mode switching, wheel zoom and left-drag panning in the time graph against camera moves in the
 * diagram, and what draw does without a document or a context. sameCamera compares the camera as
 * raw bytes plus the look-at point, zoom, cursor x and the viewport's last mouse position. The
 * last test uses a binding that refuses its first pixel format, to show that draw repeats the
 * set-up that initialise could not finish.
 */
#include "BrennicViewLogic.h"
#include "CBrennicDoc.h"
#include "EglContextBinding.h"
#include "FrameRenderer.h"
#include "KeyState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool sameCamera(const RenderViewPort& a, const RenderViewPort& b)
{
    return std::memcmp(&a.camera, &b.camera, sizeof a.camera) == 0 &&
           a.info.lookAt.x == b.info.lookAt.x && a.info.lookAt.y == b.info.lookAt.y &&
           a.info.lookAt.z == b.info.lookAt.z && a.info.zoom == b.info.zoom &&
           a.cursor.position.x == b.cursor.position.x && a.lastMouseX == b.lastMouseX &&
           a.lastMouseY == b.lastMouseY;
}

}  // namespace

TEST(ViewLogic, freshViewShowsTheDiagramWithItsCheckMark)
{
    BrennicViewLogic view;
    EXPECT_EQ(view.viewMode, ViewMode::EntityRelationship);
    EXPECT_TRUE(view.isChecked(BrennicViewLogic::IdViewEntityRelationship));
    EXPECT_FALSE(view.isChecked(BrennicViewLogic::IdViewTimeGraph));
    EXPECT_TRUE(view.viewport.showCursor);
    EXPECT_EQ(view.viewport.info.fontManager, &view.renderer.fonts);
}

TEST(ViewLogic, viewCommandsSwitchTheModeAndMoveTheCheckMark)
{
    BrennicViewLogic view;
    view.onViewTimeGraph();
    EXPECT_EQ(view.viewMode, ViewMode::TimeGraph);
    EXPECT_TRUE(view.isChecked(32772));
    EXPECT_FALSE(view.isChecked(32771));
    view.onViewEntityRelationship();
    EXPECT_TRUE(view.isChecked(32771));
    EXPECT_FALSE(view.isChecked(32772));
    EXPECT_FALSE(view.isChecked(32773));
}

TEST(ViewLogic, wheelZoomsTheTimeGraphByNotchesAndDoesNothingInTheDiagram)
{
    BrennicViewLogic view;
    EXPECT_FALSE(view.wheel(120));
    EXPECT_DOUBLE_EQ(view.graphZoom, 1.0);

    view.onViewTimeGraph();
    EXPECT_TRUE(view.wheel(120));
    // One notch of 120 multiplies the zoom by 1.4 and one notch down by 0.6, so up then down
    // leaves 0.84 rather than 1.
    EXPECT_DOUBLE_EQ(view.graphZoom, 1.4);
    view.wheel(-120);
    EXPECT_DOUBLE_EQ(view.graphZoom, 1.4 * 0.6);
}

TEST(ViewLogic, draggingInTheTimeGraphPansWithThePointerAndLeavesTheCameraAlone)
{
    BrennicViewLogic view;
    view.onViewTimeGraph();
    view.graphPanX = 50;
    view.graphPanY = 50;
    view.graphZoom = 2;
    const RenderViewPort before = view.viewport;
    view.mouseMove(100, 100, false, false, false);
    // At zoom 2, moving 20 pixels right lowers pan X by 10 to 40, and moving from row 100 to 90
    // lowers pan Y by 5 to 45.
    view.mouseMove(120, 90, true, false, false);
    // Content follows the pointer: moving right shows earlier years.
    EXPECT_DOUBLE_EQ(view.graphPanX, 40);
    EXPECT_DOUBLE_EQ(view.graphPanY, 45);
    EXPECT_TRUE(view.leftDown);
    // Without the left button, only the button flags change.
    view.mouseMove(200, 200, false, true, true);
    EXPECT_DOUBLE_EQ(view.graphPanX, 40) << "only the left button pans";
    EXPECT_TRUE(view.rightDown && view.middleDown && !view.leftDown);
    EXPECT_TRUE(sameCamera(before, view.viewport));
}

TEST(ViewLogic, movesInTheDiagramGoToTheCameraAndLeaveTheGraphAlone)
{
    BrennicViewLogic view;
    // The view's own last mouse position gets values that the diagram moves below must leave
    // untouched.
    view.lastMouseX = 7;
    view.lastMouseY = 9;
    const RenderViewPort before = view.viewport;
    view.mouseMove(100, 100, false, false, false);
    view.mouseMove(140, 130, true, false, false);
    EXPECT_FALSE(sameCamera(before, view.viewport)) << "a left drag orbits the camera";
    EXPECT_EQ(view.lastMouseX, 7);
    EXPECT_EQ(view.lastMouseY, 9);
    EXPECT_DOUBLE_EQ(view.graphPanX, 0);
}

TEST(ViewLogic, dragAfterTheWheelTurnedTheZoomToNothingKeepsThePanFinite)
{
    BrennicViewLogic view;
    view.onViewTimeGraph();
    // Drives the zoom to 0. The drag that follows must still leave both pans finite.
    view.wheel(-600);
    view.mouseMove(0, 0, true, false, false);
    view.mouseMove(0, 0, true, false, false);
    view.mouseMove(10, 5, true, false, false);
    EXPECT_TRUE(std::isfinite(view.graphPanX));
    EXPECT_TRUE(std::isfinite(view.graphPanY));
}

TEST(ViewLogic, noDocumentDrawsNothingAndDoesNotSwap)
{
    FrameRenderer frames;
    if (auto problem = frames.open(64, 48)) FAIL() << *problem;
    // A null document gives no image and no swap. An empty document gives one of each.
    EXPECT_FALSE(frames.render(nullptr).has_value());
    EXPECT_EQ(frames.framesSwapped(), 0);
    CBrennicDoc doc;
    EXPECT_TRUE(frames.render(&doc).has_value());
    EXPECT_EQ(frames.framesSwapped(), 1);
}

TEST(ViewLogic, drawBeforeAnyContextDoesNothing)
{
    BrennicViewLogic view;
    CBrennicDoc doc;
    doc.DataYears = 30;
    // draw fails before initialise, yet it still updates the pan limit from DataYears.
    EXPECT_FALSE(view.draw(&doc, 64, 48, 64, 48));
    EXPECT_DOUBLE_EQ(view.graphPanMax[0], 30) << "the pan limit still follows the run";
}

namespace {

// A headless context whose first pixel-format request is refused, as a window that is not
// ready yet refuses it.
class RefusesFirstFormat : public ContextBinding {
public:
    bool choosePixelFormat(const PixelFormat& format) override
    {
        // The post-increment means the first call sees 0 and is refused; every later call goes
        // through to EGL.
        if (refusals++ == 0) return false;
        return egl.choosePixelFormat(format);
    }
    bool create(int width, int height) override { return egl.create(width, height); }
    bool makeCurrent() override { return egl.makeCurrent(); }
    void swap() override { egl.swap(); }
    int width() const override { return egl.width(); }
    int height() const override { return egl.height(); }
    std::string error() const override { return egl.error(); }

    EglContextBinding egl;
    int refusals = 0;
};

}  // namespace

TEST(ViewLogic, paintRetriesTheSetUpThatFailedAtCreation)
{
    RefusesFirstFormat binding;
    BrennicViewLogic view;
    // initialise fails because of the refused format.
    EXPECT_FALSE(view.initialise(binding, 64, 48));
    CBrennicDoc doc;
    // The next draw retries the set-up, and the second format request succeeds.
    EXPECT_TRUE(view.draw(&doc, 64, 48, 64, 48));
    EXPECT_TRUE(view.renderer.ready);
    // Makes the context current again before release, so the renderer's GL calls have a context to
    // act on.
    binding.makeCurrent();
    view.renderer.release();
}
