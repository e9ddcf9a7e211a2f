#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BrennicViewLogic;
class DisplayFont;
class TalvorEconomy;
class TalvorEntity;
class TalvorEntityDataTimeSeries;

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

// An axis label: the grid coordinate, printed as 0 when within a tenth of a step of it.
std::string timeGraphLabel(double value, double step);

// The lines that say what the axes mean; no scale line while the run has no largest cash.
std::vector<std::string> timeGraphNotes(const TalvorEconomy& economy);

// How many grid lines apart axis labels go (1, 2, 5, 10, 20, …) so that labels spacing
// pixels apart per line get at least room pixels each.
int timeGraphLabelStride(double spacing, double room);

// A box of window pixels, y up from the bottom row.
struct PixelBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    struct Corner {
        double x = 0, y = 0;   // where the first line's baseline starts
    };
};

// Where the time graph's notes (lines of text, width pixels wide, lineHeight apart) go in
// a w × h window: at preferredTop in the middle if that covers nothing taken, else the
// first free place from the left or right edge, top or bottom; inside the window if
// nothing is free.
PixelBox::Corner placeTimeGraphNotes(int32_t w, int32_t h, double width, double lineHeight,
                                     std::size_t lines, double preferredTop, double fontHeight,
                                     const std::vector<PixelBox>& taken);

// The plotted point nearest to window pixel (x, y) (y up from the bottom row) in a
// width × height time graph, within maxDistance pixels; series drawn first win ties, as
// they are drawn on top.
struct TimeGraphPoint {
    const TalvorEntity* entity = nullptr;
    const TalvorEntityDataTimeSeries* series = nullptr;
    std::size_t period = 0;
    double year = 0;
    double amount = 0;   // the series' value, in currency
};
bool nearestTimeGraphPoint(const BrennicViewLogic& view, const TalvorEconomy& economy, int32_t width,
                           int32_t height, double x, double y, double maxDistance, TimeGraphPoint& found);
