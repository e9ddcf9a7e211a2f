#include "TimeGraph.h"

#include "BrennicViewLogic.h"
#include "DisplayFont.h"
#include "ForEachEntity.h"
#include "NumberFormat.h"
#include "PixelScale.h"
#include "ShownColour.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <string>

namespace {

constexpr double MinZoom = 0.001;
constexpr double MaxZoom = 1000;
constexpr double GridTop = 100;
// Far beyond any plotted percentage, yet safe to hand to single-precision GL.
constexpr double LargestDrawable = 1e30;
// The heads-up text lies in front of the series, which may lie at any depth below 0.5.
constexpr double HeadsUpZ = 1 - 2 * 1.25 / 65535;

bool drawable(double v) { return timeGraphPlottable(v); }

// The data rectangle the window shows, widened by a grid step so that lines and labels
// just outside still start where they would.
struct VisibleRange {
    double xMin, xMax, yMin, yMax;
};

VisibleRange visibleRange(const BrennicViewLogic& view, int32_t w, int32_t h, double step)
{
    const double halfW = w * 0.5 / view.graphZoom;
    const double halfH = h * 0.5 / view.graphZoom;
    return {view.graphPanX - halfW - step, view.graphPanX + halfW + step,
            view.graphPanY - halfH - step, view.graphPanY + halfH + step};
}

// Multiples of step from the first at or above max(0, from), up to limit (inclusive or
// not). Counting by index keeps the values exact multiples and the count bounded by what
// is on screen.
template <typename Visit>
void forGridMultiples(double step, double from, double to, double limit, bool inclusive,
                      Visit&& visit)
{
    const double first = std::max(0.0, std::ceil(from / step));
    // Where i + 1 == i (pans far beyond any real run) there is no next line to reach.
    for (double i = first; i + 1 != i; i += 1) {
        const double v = i * step;
        if (v > to) break;
        if (inclusive ? !(v <= limit) : !(v < limit)) break;
        visit(v);
    }
}

void print(const DisplayFont* font, const std::string& text)
{
    if (font) font->print(text);
}

// The line the view has always shown at the top of the graph.
void printPosition(const BrennicViewLogic& view, const DisplayFont* font, int32_t w, int32_t h)
{
    const double lineHeight = font ? font->height * 1.5 : 0;
    glColor4d(1, 1, 1, 1);
    glRasterPos3d(w * 0.5, h * 0.9 - lineHeight, HeadsUpZ);
    print(font, "Pos X " + formatGeneral6(view.graphPanX) + " Y " + formatGeneral6(view.graphPanY));
}

// What the axes mean, where it covers no axis label and no other heads-up line.
void printNotes(const TalvorEconomy& economy, const DisplayFont* font, int32_t w, int32_t h,
                const std::vector<PixelBox>& taken)
{
    if (!font) return;
    const std::vector<std::string> lines = timeGraphNotes(economy);
    const double lineHeight = font->height * 1.5;
    double width = 0;
    for (const std::string& line : lines) width = std::max(width, font->textWidth(line));
    const PixelBox::Corner at = placeTimeGraphNotes(w, h, width, lineHeight, lines.size(),
                                                    h * 0.9 - 2 * lineHeight, font->height, taken);
    glColor4d(1, 1, 1, 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        glRasterPos3d(at.x, at.y - static_cast<double>(i) * lineHeight, HeadsUpZ);
        print(font, lines[i]);
    }
}

// The box text printed with its baseline at window pixel (x, y) may set.
PixelBox textBox(const DisplayFont& font, const std::string& text, double x, double y)
{
    return {x, y - font.height * 0.25, x + font.textWidth(text), y + font.height};
}

// The heads-up columns the viewport draws over the graph, as boxes.
void addHeadsUpBoxes(const BrennicViewLogic& view, const DisplayFont& font, int32_t w, int32_t h,
                     std::vector<PixelBox>& taken)
{
    const auto& left = view.viewport.info.hudLines[ViewPortInfo::HudLeft];
    const auto& centre = view.viewport.info.hudLines[ViewPortInfo::HudCentre];
    auto column = [&](const std::vector<std::string>& lines, double x, double firstDrop) {
        double widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, font.textWidth(line));
        if (lines.empty()) return;
        const double lowest = h - (firstDrop + static_cast<double>(lines.size() - 1)) * font.height;
        taken.push_back({x, lowest - font.height * 0.25, x + widest, static_cast<double>(h)});
    };
    column(left, 0.05 * w, 1.5);
    column(centre, centreColumnX(font, left, w) * w, 1.0);
}

void drawGrid(const BrennicViewLogic& view, double dataYears, double step, const VisibleRange& seen)
{
    setLineWidth(1.0f);
    glColor4ubv(view.gridColour);
    glBegin(GL_LINES);
    forGridMultiples(step, seen.xMin, seen.xMax, dataYears, false, [](double x) {
        glVertex2d(x, 0);
        glVertex2d(x, GridTop);
    });
    if (!std::isnan(dataYears)) {
        // Only the part on screen: the same pixels, without handing GL an infinite end.
        const double left = std::max(std::min(0.0, dataYears), seen.xMin);
        const double right = std::min(std::max(0.0, dataYears), seen.xMax);
        if (left <= right) {
            forGridMultiples(step, seen.yMin, seen.yMax, GridTop, true, [&](double y) {
                glVertex2d(left, y);
                glVertex2d(right, y);
            });
        }
    }
    glEnd();
}

// Labels every stride-th grid line outside the grid, where no series covers them: x labels
// centred under their line, y labels right-aligned left of theirs. Records the window
// boxes they take.
void drawAxisLabels(const BrennicViewLogic& view, const DisplayFont* font, double dataYears,
                    double step, const VisibleRange& seen, int32_t w, int32_t h,
                    std::vector<PixelBox>& taken)
{
    if (!font) return;
    const double lineHeight = font->height;
    auto pixelX = [&](double x) { return w * 0.5 + view.graphZoom * (x - view.graphPanX); };
    auto pixelY = [&](double y) { return h * 0.5 + view.graphZoom * (y - view.graphPanY); };
    // dx, dy: the label's baseline start relative to its grid point, in pixels.
    auto label = [&](const std::string& text, double x, double y, double dx, double dy) {
        glRasterPos2d(x, y);
        glBitmap(0, 0, 0, 0, static_cast<GLfloat>(dx), static_cast<GLfloat>(dy), nullptr);
        font->print(text);
        taken.push_back(textBox(*font, text, pixelX(x) + dx, pixelY(y) + dy));
    };
    glColor4d(0.5, 0.5, 0.5, 0.5);
    const double spacing = step * view.graphZoom;
    if (dataYears >= 0) {
        double widest = 0;
        forGridMultiples(step, seen.xMin, seen.xMax, dataYears, true, [&](double x) {
            widest = std::max(widest, font->textWidth(timeGraphLabel(x, step)));
        });
        const double labelStep = step * timeGraphLabelStride(spacing, widest + lineHeight * 0.5);
        forGridMultiples(labelStep, seen.xMin, seen.xMax, dataYears, true, [&](double x) {
            const std::string text = timeGraphLabel(x, step);
            label(text, x, 0, -std::round(font->textWidth(text) / 2), -lineHeight);
        });
    }
    const double labelStep = step * timeGraphLabelStride(spacing, lineHeight * 1.25);
    forGridMultiples(labelStep, seen.yMin, seen.yMax, GridTop, true, [&](double y) {
        const std::string text = timeGraphLabel(y, step);
        label(text, 0, y, -std::round(font->textWidth(text) + lineHeight * 0.4),
              -std::round(lineHeight * 0.35));
    });
}

void drawMarkers(const BrennicViewLogic& view)
{
    glColor4d(0, 1, 0, 1);
    glBegin(GL_LINES);
    for (double x : view.markerX) {
        if (!drawable(x)) continue;
        glVertex2d(x, 0);
        glVertex2d(x, GridTop);
    }
    glEnd();
}

// The line through the drawable points, broken where a point is not drawable.
void drawSeriesLine(const std::vector<double>& times, const std::vector<double>& values,
                    std::size_t n)
{
    bool open = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!drawable(times[i]) || !drawable(values[i])) {
            if (open) glEnd();
            open = false;
            continue;
        }
        if (!open) glBegin(GL_LINE_STRIP);
        open = true;
        glVertex2d(times[i], values[i]);
    }
    if (open) glEnd();
}

void drawSeriesPoints(const std::vector<double>& times, const std::vector<double>& values,
                      std::size_t n)
{
    setPointSize(3.0f);
    glBegin(GL_POINTS);
    for (std::size_t i = 0; i < n; ++i)
        if (drawable(times[i]) && drawable(values[i])) glVertex2d(times[i], values[i]);
    glEnd();
}

}  // namespace

bool timeGraphPlottable(double v) { return std::isfinite(v) && std::fabs(v) <= LargestDrawable; }

std::string timeGraphLabel(double value, double step)
{
    return formatGeneral6(std::fabs(value) < step / 10 ? 0.0 : value);
}

std::vector<std::string> timeGraphNotes(const TalvorEconomy& economy)
{
    std::vector<std::string> lines;
    // An empty run has no largest total cash: "100 = 0" would say nothing true.
    if (economy.MaxTotalCash != 0)
        lines.push_back("100 = " + formatAmount(economy.MaxTotalCash) + " (largest total cash)");
    lines.push_back("x axis: years");
    return lines;
}

int timeGraphLabelStride(double spacing, double room)
{
    if (!(room > 0)) return 1;
    // 1, 2, 5, 10, 20, 50, … grid lines per label, so labels stay on round numbers.
    for (int decade = 1; decade <= 100000000; decade *= 10)
        for (int n : {1, 2, 5})
            if (n * decade * spacing >= room) return n * decade;
    return 1000000000;
}

PixelBox::Corner placeTimeGraphNotes(int32_t w, int32_t h, double width, double lineHeight,
                                     std::size_t lines, double preferredTop, double fontHeight,
                                     const std::vector<PixelBox>& taken)
{
    const double margin = 4;
    const double descent = fontHeight * 0.25;
    const double below = static_cast<double>(lines > 0 ? lines - 1 : 0) * lineHeight + descent;
    const double bottomTop = margin + below;
    const double tops[] = {preferredTop, bottomTop};
    const double lefts[] = {w * 0.5, margin, w - margin - width};
    auto box = [&](double x, double top) {
        return PixelBox{x, top - below, x + width, top + fontHeight};
    };
    auto fits = [&](const PixelBox& b) { return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= w && b.y1 <= h; };
    auto clear = [&](const PixelBox& b) {
        return std::none_of(taken.begin(), taken.end(), [&](const PixelBox& t) { return t.overlaps(b); });
    };
    for (double top : tops)
        for (double left : lefts)
            if (fits(box(left, top)) && clear(box(left, top))) return {left, top};
    // Nowhere free: at least within the window, from the left.
    return {margin, preferredTop};
}

double timeGraphGridStep(double zoom)
{
    const double k = std::trunc(std::log10(zoom));
    return std::pow(10.0, 1 - k);
}

void fitTimeGraph(BrennicViewLogic& view, double dataYears, int32_t width, int32_t height)
{
    // Three quarters of the width leaves room for the names after the last points; 60 % of
    // the height keeps the grid below the heads-up text in the top fifth.
    double zoom = 0.6 * height / GridTop;
    const bool hasYears = std::isfinite(dataYears) && dataYears > 0;
    if (hasYears) zoom = std::min(zoom, 0.75 * width / dataYears);
    if (!(zoom > 0)) zoom = 1;
    view.graphZoom = std::clamp(zoom, MinZoom, MaxZoom);
    view.graphPanX = hasYears ? dataYears / 2 : 0;
    view.graphPanY = GridTop / 2;
}

void drawTimeGraph(BrennicViewLogic& view, const TalvorEconomy& economy, int32_t outerWidth,
                   int32_t outerHeight)
{
    if (std::isnan(view.graphZoom)) view.graphZoom = 1.0;
    view.graphZoom = std::clamp(view.graphZoom, MinZoom, MaxZoom);
    if (!std::isfinite(view.graphPanX)) view.graphPanX = view.graphPanMin[0];
    if (!std::isfinite(view.graphPanY)) view.graphPanY = view.graphPanMin[1];
    const double step = timeGraphGridStep(view.graphZoom);
    const double dataYears = economy.DataYears;

    const int32_t w = outerWidth;
    const int32_t h = outerHeight;
    view.windowWidth = w;
    view.windowHeight = h;
    if (w <= 0 || h <= 0) return;   // a minimised window has nothing to show
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glClearColor(0, 0, 0, 0.5f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    const DisplayFont* font = view.viewport.getFont(RendererOGL::MainFont);
    printPosition(view, font, w, h);

    glTranslated(w * 0.5, h * 0.5, 0);
    glTranslated(-view.graphZoom * view.graphPanX, -view.graphZoom * view.graphPanY, 0);
    glScaled(view.graphZoom, view.graphZoom, view.graphZoom);

    // Everything lies at z = 0 under a less-than depth test, so what is drawn first stays
    // on top: series and their names over the grid, the grid over the axis labels. The
    // cached series keep that order by depth, nearer than 0.5, and may be drawn in batches.
    if (view.fastDrawing) view.timeGraphGeometry.update(economy);
    if (view.fastDrawing && view.timeGraphGeometry.usable()) {
        view.timeGraphGeometry.draw(font, {w, h, view.graphZoom, view.graphPanX, view.graphPanY, pixelRatio()});
    } else {
        forEachEntity(economy, [&](const TalvorEntity& entity) {
            drawEntitySeries(entity, economy.TimeAxis, font);
        });
    }
    const VisibleRange seen = visibleRange(view, w, h, step);
    drawGrid(view, dataYears, step, seen);
    std::vector<PixelBox> taken;
    drawAxisLabels(view, font, dataYears, step, seen, w, h, taken);
    drawMarkers(view);

    if (font) {
        const std::string position = "Pos X " + formatGeneral6(view.graphPanX) + " Y " + formatGeneral6(view.graphPanY);
        taken.push_back(textBox(*font, position, w * 0.5, h * 0.9 - font->height * 1.5));
        addHeadsUpBoxes(view, *font, w, h, taken);
    }
    glPushMatrix();
    glLoadIdentity();
    printNotes(economy, font, w, h, taken);
    glPopMatrix();
}

void drawEntitySeries(const TalvorEntity& entity, const std::vector<double>& timeAxis,
                      const DisplayFont* font)
{
    if (!entity.Visible) return;
    float width = 3.0f;
    for (const auto& [name, series] : entity.Data.Series) {
        const std::vector<double>& values = series.ScaledValues;
        if (!series.Visible || values.empty()) continue;
        const std::size_t n = std::min(values.size(), timeAxis.size());
        setLineWidth(width);
        const ShownColour shown = shownColour(series.R, series.G, series.B);
        glColor4ub(shown.r, shown.g, shown.b, 255);
        drawSeriesLine(timeAxis, values, n);
        drawSeriesPoints(timeAxis, values, n);

        // The name goes after the last point actually drawn.
        std::size_t last = n;
        while (last > 0 && !(drawable(timeAxis[last - 1]) && drawable(values[last - 1]))) --last;
        if (last > 0) {
            glPushMatrix();
            glColor4d(0, 1, 0, 1);
            glTranslated(timeAxis[last - 1], values[last - 1], 0);
            glRasterPos2d(0, 0);
            print(font, entity.Name);
            glPopMatrix();
        }
        width = 1.0f;
    }
}

bool nearestTimeGraphPoint(const BrennicViewLogic& view, const TalvorEconomy& economy, int32_t width,
                           int32_t height, double x, double y, double maxDistance, TimeGraphPoint& found)
{
    const double zoom = std::clamp(std::isnan(view.graphZoom) ? 1.0 : view.graphZoom, MinZoom, MaxZoom);
    // The data rectangle within reach, so distant points cost one comparison each.
    const double reach = maxDistance / zoom;
    const double dataX = view.graphPanX + (x - width * 0.5) / zoom;
    const double dataY = view.graphPanY + (y - height * 0.5) / zoom;
    double best = maxDistance * maxDistance;
    bool any = false;
    const std::vector<double>& times = economy.TimeAxis;
    forEachPlottedSeries(economy, [&](const TalvorEntity& entity, const TalvorEntityDataTimeSeries& series, bool) {
        const std::vector<double>& values = series.ScaledValues;
        const std::size_t n = std::min(values.size(), times.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = times[i] - dataX;
            const double dy = values[i] - dataY;
            if (!(std::fabs(dx) <= reach && std::fabs(dy) <= reach)) continue;
            const double d2 = (dx * dx + dy * dy) * zoom * zoom;
            if (d2 < best || (!any && d2 <= best)) {
                best = d2;
                any = true;
                found = {&entity, &series, i, times[i], series.valueOr0(i)};
            }
        }
    });
    return any;
}
