#pragma once

#include <cstdint>
#include <vector>

class BrennicViewLogic;
class DisplayFont;
class TalvorEconomy;
class TalvorEntity;

// The time graph: every visible entity's visible series against time in years, over a
// grid of 0 .. DataYears by 0 .. 100 (percent of the run's largest total cash), panned and
// zoomed by the view's graph fields. Replaces whatever the frame held, in a 2-D projection
// over the whole outerWidth × outerHeight window. The series come from the view's
// geometry cache unless its fastDrawing is off. Brings the view's zoom and pan back
// within their limits and records the window size.
void drawTimeGraph(BrennicViewLogic& view, const TalvorEconomy& economy, int32_t outerWidth,
                   int32_t outerHeight);

// One entity's visible series, each as a line with a dot per period and the entity's name
// in green after its last point; the first plotted series is drawn wider. Nothing for an
// entity whose Visible is false. Non-finite values are skipped and break the line.
void drawEntitySeries(const TalvorEntity& entity, const std::vector<double>& timeAxis,
                      const DisplayFont* font);

// Zooms and pans the view's time graph so that the whole grid, with room for the names
// after the series and the heads-up text above, fills a width × height window.
void fitTimeGraph(BrennicViewLogic& view, double dataYears, int32_t width, int32_t height);

// Whether a time or value is plotted: finite and small enough for single-precision GL.
bool timeGraphPlottable(double v);

// The grid spacing for a zoom: 10^(1-k), k = log10(zoom) truncated toward zero, so the
// lines stay 10 to 100 pixels apart.
double timeGraphGridStep(double zoom);
