#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// RGBA pixels, 4 bytes each, rows from the top of the picture down (as PNG stores them).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // y counted from the top row.
    Rgba pixel(int x, int y) const
    {
        const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // y counted from the bottom row, as OpenGL window coordinates are.
    Rgba pixelFromBottom(int x, int y) const { return pixel(x, height - 1 - y); }
};
