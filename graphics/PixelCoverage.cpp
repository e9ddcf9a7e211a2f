#include "PixelCoverage.h"

#include <algorithm>
#include <cmath>

namespace {

// A fragment of a line no wider than 3 has its centre within 1.5 pixels of the line
// across it and within half a pixel of its ends along it; 2 holds for both directions.
constexpr double LineReach = 2.0;
// Lines spanning more rows than this are drawn without looking: the look would cost more
// than it could save.
constexpr int64_t MaxRowsLookedAt = 1024;

// Far beyond any window, yet exact as an integer: positions are cut to it before they
// become cell numbers.
constexpr double FarCell = 1099511627776.0;  // 2^40

// Windows up to this many pixels remember which point each pixel last took; beyond,
// equal points are told apart by their pixels alone, to keep the memory bounded.
constexpr std::size_t MaxRemembered = std::size_t{1} << 22;

// No vertex: the bits of two single-precision NaNs, which no plotted point has.
constexpr uint64_t NoVertex = ~uint64_t{0};

// floor(v) as a cell number, without the library call that every point would pay.
int64_t floorCell(double v)
{
    if (!(v > -FarCell)) return static_cast<int64_t>(-FarCell);
    if (!(v < FarCell)) return static_cast<int64_t>(FarCell);
    const auto t = static_cast<int64_t>(v);  // toward zero
    return t - (static_cast<double>(t) > v ? 1 : 0);
}

int64_t ceilCell(double v) { return -floorCell(-v); }

// The bits of columns from..to (0 <= from <= to) that lie in the row's word w.
inline uint64_t wordMask(int64_t w, int64_t from, int64_t to)
{
    const int64_t lo = std::max(from, w * 64);
    const int64_t hi = std::min(to, w * 64 + 63);
    return (~uint64_t{0} >> (63 - (hi - lo))) << (lo & 63);
}

}  // namespace

void PixelCoverage::reset(int32_t width, int32_t height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    words_ = (static_cast<std::size_t>(width_) + 63) / 64;
    bits_.assign(words_ * static_cast<std::size_t>(height_), 0);
    // Only the pixels the last frame wrote are emptied: no window-sized fill per frame.
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (pixels > MaxRemembered) {
        lastVertex_ = {};
    } else if (lastVertex_.size() != pixels) {
        lastVertex_.assign(pixels, NoVertex);
    } else {
        for (const std::size_t at : written_) lastVertex_[at] = NoVertex;
    }
    written_.clear();
}

inline PixelCoverage::Span PixelCoverage::cellsNear(double lo, double hi, double reach, double slack)
{
    return {ceilCell(lo - reach - slack - 0.5), floorCell(hi + reach + slack - 0.5)};
}

// f(word, mask) for each word of the row holding some of the columns inside the window,
// until f returns false; returns whether it never did.
template <typename F>
inline bool PixelCoverage::forEachWord(int64_t row, Span columns, F&& f) const
{
    const int64_t from = std::max<int64_t>(columns.from, 0);
    const int64_t to = std::min<int64_t>(columns.to, width_ - 1);
    const std::size_t at = static_cast<std::size_t>(row) * words_;
    for (int64_t w = from / 64; from <= to && w <= to / 64; ++w)
        if (!f(at + static_cast<std::size_t>(w), wordMask(w, from, to))) return false;
    return true;
}

inline bool PixelCoverage::taken(int64_t row, Span columns) const
{
    if (row < 0 || row >= height_) return true;
    return forEachWord(row, columns, [&](std::size_t w, uint64_t want) { return (bits_[w] & want) == want; });
}

inline void PixelCoverage::take(int64_t row, Span columns)
{
    if (row < 0 || row >= height_) return;
    forEachWord(row, columns, [&](std::size_t w, uint64_t want) {
        bits_[w] |= want;
        return true;
    });
}

bool PixelCoverage::addPoint(double x, double y, double slack, uint64_t vertex)
{
    // An odd-sized point sets the 3 by 3 pixels around the cell its position falls in.
    // Within slack of a cell's edge either cell may be that one: the point may set the
    // pixels around both, and surely sets only those around both.
    const int64_t left = floorCell(x - slack);
    const int64_t right = floorCell(x + slack);
    const int64_t bottom = floorCell(y - slack);
    const int64_t top = floorCell(y + slack);
    const Span mayColumns{left - 1, right + 1};
    if (mayColumns.to < 0 || mayColumns.from >= width_ || top + 1 < 0 || bottom - 1 >= height_) return false;
    if (right - left > 1 || top - bottom > 1) return true;

    bool shows = false;
    for (int64_t r = bottom - 1; r <= top + 1 && !shows; ++r) shows = !taken(r, mayColumns);
    if (shows && (left != right || bottom != top) && !lastVertex_.empty() && left >= 0 && left < width_ &&
        bottom >= 0 && bottom < height_) {
        const std::size_t at = static_cast<std::size_t>(bottom) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(left);
        if (lastVertex_[at] == vertex) shows = false;
        if (lastVertex_[at] == NoVertex) written_.push_back(at);
        lastVertex_[at] = vertex;
    }
    for (int64_t r = top - 1; r <= bottom + 1; ++r) take(r, {right - 1, left + 1});
    return shows;
}

bool PixelCoverage::coversLine(double x0, double y0, double x1, double y1, double slack) const
{
    const Span rows = cellsNear(std::min(y0, y1), std::max(y0, y1), LineReach, slack);
    const int64_t top = std::min<int64_t>(rows.to, height_ - 1);
    const int64_t bottom = std::max<int64_t>(rows.from, 0);
    if (top - bottom >= MaxRowsLookedAt) return false;
    // Row by row, only the columns near the part of the line within reach of the row: a
    // steep line's box would hold many pixels it can never set. The part is worked out in
    // doubles; a margin far above their rounding keeps it from coming out short.
    const double margin = 1e-9 * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1));
    const double reach = LineReach + slack + margin;
    const double dy = y1 - y0;
    for (int64_t r = bottom; r <= top; ++r) {
        double lo = std::min(x0, x1), hi = std::max(x0, x1);
        if (dy != 0) {
            const double centre = static_cast<double>(r) + 0.5;
            const double t0 = std::clamp((centre - reach - y0) / dy, 0.0, 1.0);
            const double t1 = std::clamp((centre + reach - y0) / dy, 0.0, 1.0);
            const double xa = x0 + (x1 - x0) * t0, xb = x0 + (x1 - x0) * t1;
            lo = std::max(lo, std::min(xa, xb) - margin);
            hi = std::min(hi, std::max(xa, xb) + margin);
        }
        if (!taken(r, cellsNear(lo, hi, LineReach, slack + margin))) return false;
    }
    return true;
}

void PixelCoverage::addWideLine(double x0, double y0, double x1, double y1, double slack)
{
    const bool acrossRows = std::abs(x1 - x0) >= std::abs(y1 - y0);  // widened up and down
    const double a0 = acrossRows ? x0 : y0, a1 = acrossRows ? x1 : y1;  // along
    const double b0 = acrossRows ? y0 : x0, b1 = acrossRows ? y1 : x1;  // across
    const int64_t extent = acrossRows ? width_ : height_;
    // Cells whose centre lies more than a pixel inside the ends.
    const Span along = cellsNear(std::min(a0, a1), std::max(a0, a1), -1.0, -slack);
    const int64_t first = std::max<int64_t>(along.from, 0);
    const int64_t last = std::min<int64_t>(along.to, extent - 1);
    const double slope = first <= last ? (b1 - b0) / (a1 - a0) : 0;
    for (int64_t a = first; a <= last; ++a) {
        const double b = b0 + (a + 0.5 - a0) * slope;
        const Span across = cellsNear(b, b, 1.0, -slack);
        if (acrossRows) {
            for (int64_t r = across.from; r <= across.to; ++r) take(r, {a, a});
        } else {
            take(a, across);
        }
    }
}
