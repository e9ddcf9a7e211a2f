#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class DisplayFont;

// The window pixels that text drawn so far has set, worked out as glBitmap places each
// character: for leaving out text that would land only on pixels already taken at a
// nearer or the same depth, which a less-than depth test would keep.
class TextCoverage {
public:
    TextCoverage(int32_t width, int32_t height);

    // Whether every pixel text would set, from the raster position GL reports, is taken.
    // Pixels outside the window never count as taken.
    bool covers(const DisplayFont& font, const float rasterPosition[2], std::string_view text) const;
    void add(const DisplayFont& font, const float rasterPosition[2], std::string_view text);
    bool taken(int64_t x, int64_t y) const { return inside(x, y) && taken_[index(x, y)]; }

    // The same with depths, for text drawn in any depth order under a less-than depth test
    // that writes depth: text at window depth rasterPosition[2] sets no pixel when each
    // pixel it would set holds text added at the same or a nearer depth. GL maps equal raster
    // depths to equal stored depths, and nearer ones to no farther ones.
    bool hiddenAtDepth(const DisplayFont& font, const float rasterPosition[3], std::string_view text) const;
    void addAtDepth(const DisplayFont& font, const float rasterPosition[3], std::string_view text);

private:
    template <typename Visit>
    bool everyPixel(const DisplayFont& font, const float rasterPosition[2], std::string_view text,
                    Visit&& visit) const;
    bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::size_t index(int64_t x, int64_t y) const { return static_cast<std::size_t>(y * width_ + x); }

    int32_t width_;
    int32_t height_;
    std::vector<bool> taken_;
    std::vector<float> nearest_;  // per pixel, the nearest depth added; made on first use

};
