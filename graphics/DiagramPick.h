#pragma once

class RenderViewPort;
class TalvorEconomy;
class TalvorEntity;

// The entity whose square in the relationship diagram holds window pixel (x, y), y
// counted up from the bottom row, for the camera, zoom and size of the viewport's last
// frame. Where squares overlap there, the one whose centre lies nearest to the pixel on
// screen, then the one nearer the eye. None on empty space, for a square partly behind
// the eye or beyond the far plane, or at a position that is not finite.
const TalvorEntity* entityAtPixel(const RenderViewPort& viewport, const TalvorEconomy& economy, double x, double y);
