#pragma once

#include "RenderViewPort.h"
#include "RendererOGL.h"
#include "TimeGraphGeometry.h"
#include "ViewMode.h"

#include <cstddef>
#include <cstdint>
#include <limits>

class CBrennicDoc;
class ContextBinding;
class KeyState;

// The view's behaviour without its window: the shell forwards paint, mouse, wheel and the
// two view commands; everything drawn goes into the context the binding gives.
class BrennicViewLogic {
public:
    static constexpr int32_t IdViewEntityRelationship = 32771;
    static constexpr int32_t IdViewTimeGraph = 32772;

    // keys (not owned) answers Ctrl and Alt for the diagram's navigation; none means up.
    explicit BrennicViewLogic(const KeyState* keys = nullptr);
    BrennicViewLogic(const BrennicViewLogic&) = delete;
    BrennicViewLogic& operator=(const BrennicViewLogic&) = delete;
    virtual ~BrennicViewLogic() = default;

    RendererOGL renderer;
    double graphPanMin[2] = {0, 0};
    double graphPanMax[2] = {100, 100};      // x becomes the document's DataYears at every draw
    uint8_t gridColour[4] = {128, 0, 0, 255};
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    double graphPanX = 0;                    // data point at the window centre
    double graphPanY = 0;
    double graphZoom = 1.0;                  // pixels per data unit, both axes
    bool leftDown = false;
    bool rightDown = false;
    bool middleDown = false;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    // Green lines at the first and last period of the run, set at every draw; both stay
    // undrawn (not a number) while the run has no periods.
    double markerX[2] = {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::quiet_NaN()};
    RenderViewPort viewport;
    // The time graph's series, kept between paints while the document's results stay the
    // same. fastDrawing off draws straight from the document, and what lies off screen too:
    // the same picture, slower.
    TimeGraphGeometry timeGraphGeometry;
    bool fastDrawing = true;
    // Names the last diagram frame printed; fast drawing leaves out those that set no pixel.
    std::size_t diagramNamesPrinted = 0;
    ViewMode viewMode = ViewMode::EntityRelationship;
    // The screen's device pixel ratio: text and line widths are drawn this many times larger.
    double pixelRatio = 1.0;
    // Whether the time graph also shows the 3-D camera's heads-up lines (all but "fps:").
    bool cameraLinesInTimeGraph = true;

    // Window creation: remembers the binding (not owned; must outlive the view) and sets
    // the renderer up at the window's outer size. False when the context could not be
    // made; draw then tries again.
    bool initialise(ContextBinding& binding, int32_t outerWidth, int32_t outerHeight);

    // One paint. No document draws nothing and does not swap. The diagram uses the
    // client size, the time graph the outer size. Returns whether a frame was swapped.
    bool draw(const CBrennicDoc* document, int32_t clientWidth, int32_t clientHeight,
              int32_t outerWidth, int32_t outerHeight);

    // A mouse move to client position (x, y): orbits, pans or zooms the diagram, or drags
    // the time graph. The shell repaints after it.
    void mouseMove(int32_t x, int32_t y, bool left, bool right, bool middle);
    // Zooms the time graph (delta 120 per notch); returns whether to repaint. The zoom is
    // brought within its limits at the next draw.
    bool wheel(int32_t delta);
    // Button presses and releases change nothing but still repaint.
    void onButton();

    void onViewEntityRelationship();
    void onViewTimeGraph();
    bool entityRelationshipChecked() const { return viewMode == ViewMode::EntityRelationship; }
    bool timeGraphChecked() const { return viewMode == ViewMode::TimeGraph; }
    // The check mark of a view command; false for any other id.
    bool isChecked(int32_t commandId) const;

private:
    ContextBinding* binding_ = nullptr;
};

// Gives to what from shows: camera, cursor, zoom, pan, mode and switches; to keeps its
// own renderer, fonts and key source, so it can draw the same picture at another size.
void copyViewState(const BrennicViewLogic& from, BrennicViewLogic& to);
