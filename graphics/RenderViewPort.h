#pragma once

#include "Matrix44f.h"
#include "ReferenceFrame.h"
#include "ViewPortInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayFont;
class KeyState;

// The camera and its scene: perspective projection, reference grid, axis triad, 3-D
// cursor and heads-up text, and the mouse navigation that moves camera and cursor.
// One frame: updateFrame, drawScene, (the caller draws its content), drawOverlay.
class RenderViewPort {
public:
    RenderViewPort() = default;
    RenderViewPort(const RenderViewPort&) = default;
    RenderViewPort& operator=(const RenderViewPort&) = default;
    virtual ~RenderViewPort() = default;
    virtual void hook() {}
    virtual std::string description() const { return "RenderViewPort CompleteSimulate"; }

    ViewPortInfo info;
    Matrix44f camera;
    bool showCursor = false;
    bool showGrid = true;
    ReferenceFrame cursor;
    bool axisLocks[3] = {false, false, false};   // world x, y, z kept by cursor moves
    int32_t lastMouseY = 0;
    int32_t lastMouseX = 0;
    double mouseDx = 0;
    double mouseDy = 0;
    bool showHudText = true;
    // Modifier keys for navigate; not owned. None means neither Ctrl nor Alt is down.
    const KeyState* keys = nullptr;

    // Empties the heads-up lists and brings the zoom back within 1e-10 .. 1e10.
    void updateFrame();
    // Projection, camera, grid, triad, cursor, and this frame's heads-up lines.
    void drawScene();
    // The heads-up lines over everything else.
    void drawOverlay();

    // A mouse move to client position (x, y) with the given buttons down; see the
    // gesture table in the source. Always returns true; middle is ignored.
    bool navigate(int32_t x, int32_t y, bool left, bool right, bool middle);
    // Button presses and releases move nothing.
    bool onButton() { return false; }

    DisplayFont* getFont(const std::string& name) const { return info.getFont(name); }

    // The heads-up lines drawScene collects for this state (exposed for testing).
    void collectHudLines();

private:
    void rotateCursor(double dx, double dy, bool alt);
};

// Where the centre column of heads-up text starts, as a fraction of a viewport width
// pixels wide: half way across, or further right when the widest left line would reach it.
double centreColumnX(const DisplayFont& font, const std::vector<std::string>& leftLines, double width);
