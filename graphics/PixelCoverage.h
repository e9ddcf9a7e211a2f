#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The window pixels that the time graph's 3-pixel points and wide lines have surely set so
// far, for leaving out the points and line pieces that would land only on pixels already
// taken at a nearer or the same depth. Positions are window pixels as GL works them out,
// give or take `slack`; a point known only to that precision is drawn but takes nothing.
class PixelCoverage {
public:
    // Empties the coverage for a window of that size.
    void reset(int32_t width, int32_t height);

    // Takes the pixels of a point at (x, y) and returns whether it would set any pixel
    // not taken before. Pixels outside the window count as taken: nothing shows there.
    // `vertex` stands for the point's own coordinates: GL puts equal vertices on the
    // same pixels, so a point equal to one drawn before sets nothing new.
    bool addPoint(double x, double y, double slack, uint64_t vertex);

    // Takes the pixels that a line 3 pixels wide from (x0, y0) to (x1, y1) surely sets,
    // however GL widens it: beyond a pixel from its ends, those within a pixel of it
    // across its longer direction.
    void addWideLine(double x0, double y0, double x1, double y1, double slack);

    // Whether every window pixel that a line of width 3 or less from (x0, y0) to (x1, y1)
    // could set is taken, looked at row by row near the line. A line spanning more rows
    // than a large window has is not looked at and counts as not covered.
    bool coversLine(double x0, double y0, double x1, double y1, double slack) const;

private:
    struct Span {
        int64_t from, to;  // inclusive, may lie outside the window
    };
    // Cells whose centre lies within `reach` of [lo, hi], widened by slack.
    static Span cellsNear(double lo, double hi, double reach, double slack);
    template <typename F>
    bool forEachWord(int64_t row, Span columns, F&& f) const;
    bool taken(int64_t row, Span columns) const;
    void take(int64_t row, Span columns);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t words_ = 0;  // per row
    std::vector<uint64_t> bits_;
    // Per pixel: the last point drawn there whose pixels were not known exactly; and the
    // pixels this frame wrote, to empty them for the next.
    std::vector<uint64_t> lastVertex_;
    std::vector<std::size_t> written_;
};
