#include "TimeGraphGeometry.h"

#include "DisplayFont.h"
#include "ForEachEntity.h"
#include "PixelScale.h"
#include "ShownColour.h"
#include "TextCoverage.h"
#include "TimeGraph.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Everything in the graph lies at one depth under a less-than test, so the first fragment
// at a pixel stays. Batched series keep that rule by depth instead: series k lies at
// depth level k + FirstLevel, nearer than every later series, behind the heads-up text
// and in front of the grid at 0.5. A quarter level off the boundary survives rounding.
constexpr double DepthUnit = 1.0 / 65535;
constexpr std::size_t FirstLevel = 2;
constexpr std::size_t MaxBatched = 32760;
// Beyond this many plotted values (ten series of 10,000 entities over 100 years) a copy
// would cost more memory than it saves time: the graph is drawn from the document then.
constexpr std::size_t MaxKeptValues = 10'000'000;

float eyeZ(std::size_t k)
{
    return static_cast<float>(1 - 2 * (static_cast<double>(k + FirstLevel) + 0.25) * DepthUnit);
}

bool sameDoubles(const std::vector<double>& a, const double* b, std::size_t n)
{
    // Bytes, not values: a NaN must compare equal to itself.
    return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(double)) == 0);
}

}  // namespace

// A vertex's x and y as one number: equal numbers, equal places on screen.
uint64_t TimeGraphGeometry::vertexXY(std::size_t vertex) const
{
    uint64_t xy = 0;
    std::memcpy(&xy, &xyz_[vertex * 3], sizeof xy);
    return xy;
}

std::size_t TimeGraphGeometry::linesDrawn() const
{
    std::size_t n = 0;
    for (const auto* counts : {&shown_.wideCount, &shown_.narrowCount})
        for (const int32_t c : *counts) n += static_cast<std::size_t>(c - 1);
    return n;
}

bool TimeGraphGeometry::update(const TalvorEconomy& economy)
{
    const uint64_t changes = economy.changes();
    if (built_ && changes == changes_) return false;
    if (built_ && !tooLarge_ && matches(economy)) {
        changes_ = changes;
        return false;
    }
    build(economy);
    changes_ = changes;
    return true;
}

std::size_t TimeGraphGeometry::plottedValues(const TalvorEconomy& economy)
{
    std::size_t n = 0;
    forEachPlottedSeries(economy, [&](const TalvorEntity&, const TalvorEntityDataTimeSeries& s, bool) {
        n += std::min(s.ScaledValues.size(), economy.TimeAxis.size());
    });
    return n;
}

bool TimeGraphGeometry::matches(const TalvorEconomy& economy) const
{
    const std::vector<double>& times = economy.TimeAxis;
    if (!sameDoubles(timeAxis_, times.data(), times.size())) return false;
    std::size_t k = 0;
    bool same = true;
    forEachPlottedSeries(economy, [&](const TalvorEntity& entity, const TalvorEntityDataTimeSeries& s, bool wide) {
        if (!same) return;
        if (k == series_.size()) {
            same = false;
            return;
        }
        const Series& kept = series_[k++];
        const std::size_t n = std::min(s.ScaledValues.size(), times.size());
        same = kept.wide == wide && kept.r == s.R && kept.g == s.G && kept.b == s.B &&
               kept.entityName == entity.Name && sameDoubles(kept.values, s.ScaledValues.data(), n);
    });
    return same && k == series_.size();
}

void TimeGraphGeometry::build(const TalvorEconomy& economy)
{
    const std::size_t builds = builds_ + 1;
    *this = TimeGraphGeometry{};   // also gives back the memory of a larger model
    builds_ = builds;
    built_ = true;
    tooLarge_ = plottedValues(economy) > MaxKeptValues;
    if (tooLarge_) return;
    timeAxis_ = economy.TimeAxis;
    forEachPlottedSeries(economy, [&](const TalvorEntity& entity, const TalvorEntityDataTimeSeries& s, bool wide) {
        Series kept;
        kept.entityName = entity.Name;
        kept.r = s.R;
        kept.g = s.G;
        kept.b = s.B;
        kept.wide = wide;
        const std::size_t n = std::min(s.ScaledValues.size(), timeAxis_.size());
        kept.values.assign(s.ScaledValues.begin(), s.ScaledValues.begin() + static_cast<std::ptrdiff_t>(n));
        series_.push_back(std::move(kept));
    });

    batched_ = series_.size() <= MaxBatched;
    for (std::size_t k = 0; k < series_.size(); ++k) addVertices(series_[k], batched_ ? eyeZ(k) : 0.0f);
    if (batched_) markRepeats();
}

// GL puts equal vertices, and lines between equal vertices, on the same pixels whatever
// the view: a point or a line of a width that an earlier series (nearer, in a batch) or
// the same series already drew sets nothing new. Found once per copy, not per frame.
void TimeGraphGeometry::markRepeats()
{
    const std::size_t vertices = xyz_.size() / 3;
    repeat_.assign(vertices, 0);
    std::size_t slots = 1024;
    while (slots < vertices * 2) slots *= 2;
    // Open addressing over vertex numbers + 1; 0 marks an empty slot.
    std::vector<uint32_t> table(slots);
    auto mix = [](uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    };
    // Marks `bit` on every vertex whose key an earlier one in the order given had.
    auto mark = [&](auto&& forEachVertex, auto&& key, auto&& same, uint8_t bit) {
        std::fill(table.begin(), table.end(), 0);
        forEachVertex([&](std::size_t v) {
            for (std::size_t at = mix(key(v)) & (slots - 1);; at = (at + 1) & (slots - 1)) {
                if (table[at] == 0) {
                    table[at] = static_cast<uint32_t>(v + 1);
                    return;
                }
                if (same(table[at] - 1, v)) {
                    repeat_[v] |= bit;
                    return;
                }
            }
        });
    };
    auto everyVertex = [&](auto&& visit) {
        for (std::size_t v = 0; v < vertices; ++v) visit(v);
    };
    mark(everyVertex, [&](std::size_t v) { return vertexXY(v); },
         [&](std::size_t a, std::size_t b) { return vertexXY(a) == vertexXY(b); }, RepeatPoint);
    // A line is named by its first vertex; wide and narrow lines set different pixels.
    for (const bool wide : {true, false}) {
        auto everyLine = [&](auto&& visit) {
            for (const Series& s : series_) {
                if (s.wide != wide) continue;
                for (std::size_t r = s.firstRun; r < s.firstRun + s.runCount; ++r)
                    for (int32_t j = 0; j + 1 < runCount_[r]; ++j) visit(static_cast<std::size_t>(runFirst_[r] + j));
            }
        };
        mark(everyLine, [&](std::size_t v) { return vertexXY(v) * 31 + vertexXY(v + 1); },
             [&](std::size_t a, std::size_t b) {
                 return vertexXY(a) == vertexXY(b) && vertexXY(a + 1) == vertexXY(b + 1);
             },
             RepeatLine);
    }
}

// The plottable points become vertices; a point that is not plottable ends a line strip.
void TimeGraphGeometry::addVertices(Series& series, float z)
{
    const ShownColour shown = shownColour(series.r, series.g, series.b);
    series.firstVertex = xyz_.size() / 3;
    series.firstRun = runFirst_.size();
    bool open = false;
    for (std::size_t i = 0; i < series.values.size(); ++i) {
        const double t = timeAxis_[i];
        const double v = series.values[i];
        if (!timeGraphPlottable(t) || !timeGraphPlottable(v)) {
            open = false;
            continue;
        }
        const auto vertex = static_cast<int32_t>(xyz_.size() / 3);
        if (!open) {
            runFirst_.push_back(vertex);
            runCount_.push_back(0);
            open = true;
        }
        ++runCount_.back();
        xyz_.insert(xyz_.end(), {static_cast<float>(t), static_cast<float>(v), z});
        rgba_.insert(rgba_.end(), {shown.r, shown.g, shown.b, 255});
    }
    series.vertexCount = xyz_.size() / 3 - series.firstVertex;
    series.runCount = runFirst_.size() - series.firstRun;
}

void TimeGraphGeometry::draw(const DisplayFont* font, const Window& window) const
{
    if (series_.empty()) return;
    glPushMatrix();
    // The arrays' z is their place in the drawing order, not data: undo the zoom on it.
    glScaled(1, 1, 1 / window.zoom);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz_.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba_.data());
    // Depth levels that only rise keep the first-drawn-wins rule when drawn in order, at
    // any depth precision; batches need every level to stay apart.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (batched_ && depthBits >= 16) drawBatched(font, window);
    else drawInOrder(font, window);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

// Series lie in drawing order, nearer first, so a piece whose every pixel an earlier
// series' point or wide line holds fails the depth test; one that only the same series'
// pieces hold would set the colour and depth they set. Neither changes the picture when
// left out.
void TimeGraphGeometry::findShown(const Window& window) const
{
    // The pixels taken are those of 3-pixel points and lines; on a screen at another pixel
    // ratio they are drawn wider, and only equal ones are left out.
    const bool cover = window.pixelRatio == 1;
    Shown& shown = shown_;
    shown.found = true;
    shown.window = window;
    shown.coverage.reset(window.width, window.height);
    shown.points.clear();
    shown.wideFirst.clear();
    shown.wideCount.clear();
    shown.narrowFirst.clear();
    shown.narrowCount.clear();
    // Where GL puts a vertex, give or take its single precision and its sub-pixel grid.
    const double offsetX = window.width * 0.5 - window.zoom * window.panX;
    const double offsetY = window.height * 0.5 - window.zoom * window.panY;
    const double baseSlack =
        1.0 / 32 + 1e-6 * (std::fabs(offsetX) + std::fabs(offsetY) + window.width + window.height);
    for (const Series& s : series_) {
        shown.at.resize(s.vertexCount * 3);
        for (std::size_t j = 0; j < s.vertexCount; ++j) {
            const float* v = &xyz_[(s.firstVertex + j) * 3];
            const double x = window.zoom * v[0];
            const double y = window.zoom * v[1];
            double* at = &shown.at[j * 3];
            at[0] = offsetX + x;
            at[1] = offsetY + y;
            at[2] = baseSlack + 1e-6 * (std::fabs(x) + std::fabs(y));
            if (!(repeat_[s.firstVertex + j] & RepeatPoint) &&
                (!cover || shown.coverage.addPoint(at[0], at[1], at[2], vertexXY(s.firstVertex + j))))
                shown.points.push_back(static_cast<uint32_t>(s.firstVertex + j));
        }
        addShownPieces(s, cover);
    }
    packShown();
}

// The shown vertices side by side, wide pieces, narrow pieces and points in their order:
// GL copies the whole span of client array vertices a draw reaches at every frame, and
// most vertices of a crowded graph are left out.
void TimeGraphGeometry::packShown() const
{
    Shown& shown = shown_;
    std::size_t vertices = shown.points.size();
    for (const auto* counts : {&shown.wideCount, &shown.narrowCount})
        for (const int32_t c : *counts) vertices += static_cast<std::size_t>(c);
    shown.xyz.clear();
    shown.rgba.clear();
    shown.xyz.reserve(vertices * 3);
    shown.rgba.reserve(vertices * 4);
    auto copy = [&](std::size_t from, std::size_t n) {
        const auto at = static_cast<std::ptrdiff_t>(from);
        const auto end = static_cast<std::ptrdiff_t>(from + n);
        shown.xyz.insert(shown.xyz.end(), xyz_.begin() + at * 3, xyz_.begin() + end * 3);
        shown.rgba.insert(shown.rgba.end(), rgba_.begin() + at * 4, rgba_.begin() + end * 4);
    };
    for (const auto& [firsts, counts] : {std::pair{&shown.wideFirst, &shown.wideCount}, {&shown.narrowFirst, &shown.narrowCount}}) {
        for (std::size_t i = 0; i < firsts->size(); ++i) {
            const auto packed = static_cast<int32_t>(shown.xyz.size() / 3);
            copy(static_cast<std::size_t>((*firsts)[i]), static_cast<std::size_t>((*counts)[i]));
            (*firsts)[i] = packed;
        }
    }
    shown.firstPoint = static_cast<int32_t>(shown.xyz.size() / 3);
    for (const uint32_t v : shown.points) copy(v, 1);
}

// Each line strip of the series, less the segments covered: what remains of a strip is
// drawn as shorter strips, as GL draws every segment of a strip on its own.
void TimeGraphGeometry::addShownPieces(const Series& s, bool cover) const
{
    Shown& shown = shown_;
    auto& first = s.wide ? shown.wideFirst : shown.narrowFirst;
    auto& count = s.wide ? shown.wideCount : shown.narrowCount;
    auto piece = [&](std::size_t from, std::size_t to) {
        first.push_back(static_cast<int32_t>(s.firstVertex + from));
        count.push_back(static_cast<int32_t>(to - from + 1));
    };
    for (std::size_t r = s.firstRun; r < s.firstRun + s.runCount; ++r) {
        const std::size_t begin = static_cast<std::size_t>(runFirst_[r]) - s.firstVertex;
        const std::size_t end = begin + static_cast<std::size_t>(runCount_[r]);
        std::size_t start = end;  // none open
        for (std::size_t j = begin; j + 1 < end; ++j) {
            const double* a = &shown.at[j * 3];
            const double* b = &shown.at[(j + 1) * 3];
            const double slack = std::max(a[2], b[2]);
            if (!(repeat_[s.firstVertex + j] & RepeatLine) &&
                !(cover && shown.coverage.coversLine(a[0], a[1], b[0], b[1], slack))) {
                if (cover && s.wide) shown.coverage.addWideLine(a[0], a[1], b[0], b[1], slack);
                if (start == end) start = j;
                continue;
            }
            if (start != end) piece(start, j);
            start = end;
        }
        if (start != end) piece(start, end - 1);
    }
}

void TimeGraphGeometry::drawBatched(const DisplayFont* font, const Window& window) const
{
    // A repaint of an unchanged view (an expose, a status line, a menu closing) reuses
    // what the last frame found; the copy itself is new after every change of results.
    if (!shown_.found || !(shown_.window == window)) findShown(window);
    const Shown& shown = shown_;
    glVertexPointer(3, GL_FLOAT, 0, shown.xyz.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, shown.rgba.data());
    setLineWidth(3.0f);
    if (!shown.wideFirst.empty())
        glMultiDrawArrays(GL_LINE_STRIP, shown.wideFirst.data(), shown.wideCount.data(),
                          static_cast<GLsizei>(shown.wideFirst.size()));
    setLineWidth(1.0f);
    if (!shown.narrowFirst.empty())
        glMultiDrawArrays(GL_LINE_STRIP, shown.narrowFirst.data(), shown.narrowCount.data(),
                          static_cast<GLsizei>(shown.narrowFirst.size()));
    setPointSize(3.0f);
    if (!shown.points.empty())
        glDrawArrays(GL_POINTS, shown.firstPoint, static_cast<GLsizei>(shown.points.size()));
    // A series' name comes after its own line and points, which share its depth: names
    // go last so that those stay on top, as they did when drawn first.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4d(0, 1, 0, 1);
    TextCoverage names(window.width, window.height);
    for (const Series& s : series_) drawName(font, window, s, names);
}

void TimeGraphGeometry::drawInOrder(const DisplayFont* font, const Window& window) const
{
    TextCoverage names(window.width, window.height);
    for (const Series& s : series_) {
        glEnableClientState(GL_COLOR_ARRAY);
        setLineWidth(s.wide ? 3.0f : 1.0f);
        glMultiDrawArrays(GL_LINE_STRIP, runFirst_.data() + s.firstRun, runCount_.data() + s.firstRun,
                          static_cast<GLsizei>(s.runCount));
        setPointSize(3.0f);
        glDrawArrays(GL_POINTS, static_cast<GLint>(s.firstVertex), static_cast<GLsizei>(s.vertexCount));
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4d(0, 1, 0, 1);
        drawName(font, window, s, names);
    }
}

// After the last point drawn. Left out, as they would draw nothing: a name whose start lies
// off screen, as its raster position would be invalid; and a name whose every pixel an
// earlier name has taken, as earlier series lie nearer or, in order, at the same depth.
void TimeGraphGeometry::drawName(const DisplayFont* font, const Window& window, const Series& s,
                                 TextCoverage& names) const
{
    if (!font || s.vertexCount == 0) return;
    const float* last = &xyz_[(s.firstVertex + s.vertexCount - 1) * 3];
    const double x = window.width * 0.5 + window.zoom * (static_cast<double>(last[0]) - window.panX);
    const double y = window.height * 0.5 + window.zoom * (static_cast<double>(last[1]) - window.panY);
    if (x < -1 || x > window.width + 1 || y < -1 || y > window.height + 1) return;
    glRasterPos3f(last[0], last[1], last[2]);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return;
    float position[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    if (names.covers(*font, position, s.entityName)) return;
    font->print(s.entityName);
    names.add(*font, position, s.entityName);
}
