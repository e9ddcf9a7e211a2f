#pragma once

#include "CBrennicDoc.h"
#include "Image.h"
#include "TalvorEntity.h"

#include <cmath>
#include <string>

// Helpers for tests that look at the pixels the view draws.
namespace viewtest {

struct Rgb {
    int r, g, b;
};

inline bool sameColour(const Rgba& p, Rgb c) { return p.r == c.r && p.g == c.g && p.b == c.b; }

// Pixels of colour in the box [x0, x1] × [y0, y1], y counted from the bottom row.
inline int countColour(const Image& image, Rgb c, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(image.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(image.width - 1, x1); ++x)
            if (sameColour(image.pixelFromBottom(x, y), c)) ++n;
    return n;
}

inline int countColour(const Image& image, Rgb c)
{
    return countColour(image, c, 0, 0, image.width - 1, image.height - 1);
}

// Rasterisation may put a line on either side of a pixel boundary: allow one pixel.
inline bool colourNear(const Image& image, Rgb c, double x, double y, int radius = 1)
{
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    return countColour(image, c, cx - radius, cy - radius, cx + radius, cy + radius) > 0;
}

inline TalvorEntity entityAt(const std::string& name, Rgb c, double x, double y, double z = 0)
{
    TalvorEntity e;
    e.Name = name;
    e.Data.Name = name;
    e.R = static_cast<uint8_t>(c.r);
    e.G = static_cast<uint8_t>(c.g);
    e.B = static_cast<uint8_t>(c.b);
    e.Data.X = x;
    e.Data.Y = y;
    e.Data.Z = z;
    return e;
}

// Pixels per world unit at the look-at point for the view as it starts: camera 100 away,
// 45 degrees vertical field of view, zoom 1.
inline double pixelsPerUnit(int height)
{
    return height * 0.5 / (100.0 * std::tan(22.5 * 3.14159265358979323846 / 180.0));
}

}  // namespace viewtest
