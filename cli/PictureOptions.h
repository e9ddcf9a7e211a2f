#pragma once

#include <optional>
#include <string>
#include <vector>

// The pictures brennic-cli draws of the view after loading: one frame in either mode,
// each written as a PNG of the given size.
struct PictureOptions {
    std::optional<std::string> diagram;
    std::optional<std::string> timeGraph;
    int width = 1024;
    int height = 768;
    bool fitTimeGraph = false;   // zoom and pan so that the whole grid fills the picture
    std::optional<std::string> chart;     // PNG or SVG by its extension
    std::vector<std::string> chartSeries; // ENTITY@Series each; none: what the time graph shows
};

// Bounds of --size: enough for any screen, small enough to render in reasonable memory.
inline constexpr int MaxPictureSide = 8192;

// Reads "WxH" into options; the reason when the text is not such a size.
std::optional<std::string> setPictureSize(PictureOptions& options, const std::string& text);

