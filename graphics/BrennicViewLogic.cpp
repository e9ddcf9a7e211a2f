/*
 * Implements the view's behaviour apart from its window. Each paint takes the pan limit and
 * markers from the document, starts the renderer's frame, and lets the viewport update and draw
 * its scene. It then draws either the relationship diagram or the time graph, followed by the
 * overlay and the swap. Mouse moves go to the viewport in diagram mode and pan the time graph
 * otherwise, while the wheel only scales graphZoom. copyViewState carries display state from one
 * instance to another.
 */
#include "BrennicViewLogic.h"

#include "CBrennicDoc.h"
#include "DiagramDrawing.h"
#include "PixelScale.h"
#include "TimeGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One notch (delta 120) zooms in by 1.4, one back out by 0.6.
constexpr double WheelNotchScale = 300;
constexpr double MinZoom = 0.001;
constexpr double MaxZoom = 1000;

}  // namespace

BrennicViewLogic::BrennicViewLogic(const KeyState* keys)
{
    viewport.info.fontManager = &renderer.fonts;
    viewport.showCursor = true;
    viewport.keys = keys;
}

bool BrennicViewLogic::initialise(ContextBinding& binding, int32_t outerWidth, int32_t outerHeight)
{
    binding_ = &binding;
    return renderer.initialise(binding, outerWidth, outerHeight);
}

bool BrennicViewLogic::draw(const CBrennicDoc* document, int32_t clientWidth, int32_t clientHeight,
                            int32_t outerWidth, int32_t outerHeight)
{
    if (!document) return false;
    // A failed initialise is tried again at every paint, as long as initialise has stored a
    // binding.
    if (!renderer.ready && binding_) renderer.initialise(*binding_, outerWidth, outerHeight);
    graphPanMax[0] = document->DataYears;
    const std::vector<double>& times = document->TimeAxis;
    // The markers sit at the first and last entries of the time axis; an empty axis leaves them as
    // not a number.
    markerX[0] = times.empty() ? std::numeric_limits<double>::quiet_NaN() : times.front();
    markerX[1] = times.empty() ? std::numeric_limits<double>::quiet_NaN() : times.back();

    viewport.info.width = clientWidth;
    viewport.info.height = clientHeight;
    viewport.info.aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    // Without a current context every GL call below would go nowhere, or somewhere else.
    if (!renderer.beginFrame()) return false;
    setPixelRatio(pixelRatio);
    renderer.setTextScale(pixelRatio);
    viewport.info.frameTime = renderer.frameTime;
    viewport.info.elapsedTime = renderer.elapsedTime;
    viewport.updateFrame();
    viewport.drawScene();
    // Trimmed after drawScene has filled the heads-up lines and before drawOverlay shows them: the
    // left lines are cleared and the centre ones are cut to the first.
    if (viewMode == ViewMode::TimeGraph && !cameraLinesInTimeGraph) {
        viewport.info.hudLines[ViewPortInfo::HudLeft].clear();
        auto& centre = viewport.info.hudLines[ViewPortInfo::HudCentre];
        if (centre.size() > 1) centre.resize(1);
    }
    windowWidth = static_cast<int32_t>(viewport.info.width);
    windowHeight = static_cast<int32_t>(viewport.info.height);
    if (viewMode == ViewMode::EntityRelationship)
        diagramNamesPrinted = drawRelationshipDiagram(viewport, *document, fastDrawing);
    else drawTimeGraph(*this, *document, outerWidth, outerHeight);
    viewport.drawOverlay();
    renderer.swap();
    return true;
}

void BrennicViewLogic::mouseMove(int32_t x, int32_t y, bool left, bool right, bool middle)
{
    leftDown = left;
    rightDown = right;
    middleDown = middle;
    if (viewMode == ViewMode::EntityRelationship) {
        viewport.navigate(x, y, left, right, middle);
        return;
    }
    if (left) {
        // The zoom is clamped only at the next draw; a wheel turned far enough in between
        // would otherwise divide by zero or by a negative zoom here.
        const double zoom = std::isnan(graphZoom) ? 1.0 : std::clamp(graphZoom, MinZoom, MaxZoom);
        // The centre point moves against the mouse in x and with it in y, because screen y grows
        // downward. For example, a drag of 50 pixels to the right at zoom 2 lowers graphPanX by
        // 25.
        graphPanX += (static_cast<double>(lastMouseX) - x) / zoom;
        graphPanY += (static_cast<double>(y) - lastMouseY) / zoom;
        // Pan stays within graphPanMin and graphPanMax; the x maximum is the DataYears of the last
        // draw.
        if (graphPanX < graphPanMin[0]) graphPanX = graphPanMin[0];
        if (graphPanY < graphPanMin[1]) graphPanY = graphPanMin[1];
        if (graphPanX > graphPanMax[0]) graphPanX = graphPanMax[0];
        if (graphPanY > graphPanMax[1]) graphPanY = graphPanMax[1];
    }
    // Recorded only in time-graph mode, also while no button is held, so a drag's first step
    // measures from the previous move.
    lastMouseX = x;
    lastMouseY = y;
}

bool BrennicViewLogic::wheel(int32_t delta)
{
    if (viewMode != ViewMode::TimeGraph) return false;
    // A notch of +120 multiplies by 120/300 + 1 = 1.4 and one of −120 by 0.6; a delta of −300
    // gives a factor of zero.
    graphZoom *= delta / WheelNotchScale + 1;
    return true;
}

void BrennicViewLogic::onButton() { viewport.onButton(); }

void BrennicViewLogic::onViewEntityRelationship() { viewMode = ViewMode::EntityRelationship; }

void BrennicViewLogic::onViewTimeGraph() { viewMode = ViewMode::TimeGraph; }

bool BrennicViewLogic::isChecked(int32_t commandId) const
{
    if (commandId == IdViewEntityRelationship) return entityRelationshipChecked();
    if (commandId == IdViewTimeGraph) return timeGraphChecked();
    return false;
}

void copyViewState(const BrennicViewLogic& from, BrennicViewLogic& to)
{
    // The target's font manager and key source are saved before the whole viewport is assigned
    // over them, then put back.
    FontManager* fonts = to.viewport.info.fontManager;
    const KeyState* keys = to.viewport.keys;
    to.viewport = from.viewport;
    to.viewport.info.fontManager = fonts;
    to.viewport.keys = keys;
    std::copy(std::begin(from.gridColour), std::end(from.gridColour), std::begin(to.gridColour));
    to.graphPanX = from.graphPanX;
    to.graphPanY = from.graphPanY;
    to.graphZoom = from.graphZoom;
    to.fastDrawing = from.fastDrawing;
    to.cameraLinesInTimeGraph = from.cameraLinesInTimeGraph;
    to.pixelRatio = from.pixelRatio;
    to.viewMode = from.viewMode;
}
