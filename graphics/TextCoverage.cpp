/*
 * Records which window pixels bitmap text has set, so that later text landing only on set pixels
 * can be left out. everyPixel walks each glyph's set bits where glBitmap would place them. covers
 * and add share a per-pixel flag grid, and hiddenAtDepth and addAtDepth share a per-pixel
 * nearest-depth grid. Callers test each string before drawing it and add it after. Pixels outside
 * the window are never recorded.
 */
#include "TextCoverage.h"

#include "DisplayFont.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// A negative size becomes 0, leaving an empty grid in which no pixel is inside.
TextCoverage::TextCoverage(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      taken_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), false)
{
}

// Visits every pixel the characters set, stopping when visit returns false. Placement
// follows GL in single precision: each bitmap's corner is floor(position + 0.0001 - origin)
// and the position moves on by the advance; bytes print skips are skipped here too.
template <typename Visit>
bool TextCoverage::everyPixel(const DisplayFont& font, const float rasterPosition[2], std::string_view text,
                              Visit&& visit) const
{
    float x = rasterPosition[0];
    const float y = rasterPosition[1];
    for (const char ch : text) {
        const int k = static_cast<unsigned char>(ch) - DisplayFont::FirstChar;
        // Characters outside the font's range are skipped without moving the position on.
        if (k < 0 || k >= DisplayFont::CharCount || static_cast<std::size_t>(k) >= font.glyphs.size()) continue;
        const GlyphBitmap& g = font.glyphs[static_cast<std::size_t>(k)];
        const auto x0 = static_cast<int64_t>(DisplayFont::bitmapCorner(x, g.xOrigin));
        const auto y0 = static_cast<int64_t>(DisplayFont::bitmapCorner(y, g.yOrigin));
        // Bitmap rows are padded to whole bytes: a width of 10 takes 2 bytes per row.
        const std::size_t rowBytes = (static_cast<std::size_t>(g.width) + 7) / 8;
        for (int row = 0; row < g.rows && !g.bits.empty(); ++row)
            for (std::size_t b = 0; b < rowBytes; ++b) {
                // Only the set bits, leftmost first, and none past the width, which glBitmap ignores.
                unsigned byte = g.bits[static_cast<std::size_t>(row) * rowBytes + b];
                while (byte != 0) {
                    // Finds the leftmost set bit and clears it. For byte 0x28 this gives bit 2,
                    // leaving 0x08, then bit 4.
                    const int bit = std::countl_zero(static_cast<uint8_t>(byte));
                    byte &= ~(0x80U >> bit);
                    const int col = static_cast<int>(b) * 8 + bit;
                    // A false answer from visit ends the whole walk, and everyPixel returns false.
                    if (col < g.width && !visit(x0 + col, y0 + row)) return false;
                }
            }
        x += g.advance;
    }
    return true;
}

bool TextCoverage::covers(const DisplayFont& font, const float rasterPosition[2], std::string_view text) const
{
    // Text that sets no pixel counts as covered.
    return everyPixel(font, rasterPosition, text,
                      [&](int64_t x, int64_t y) { return taken(x, y); });
}

void TextCoverage::add(const DisplayFont& font, const float rasterPosition[2], std::string_view text)
{
    everyPixel(font, rasterPosition, text, [&](int64_t x, int64_t y) {
        if (inside(x, y)) taken_[index(x, y)] = true;
        return true;
    });
}

bool TextCoverage::hiddenAtDepth(const DisplayFont& font, const float rasterPosition[3], std::string_view text) const
{
    const float z = rasterPosition[2];
    return everyPixel(font, rasterPosition, text, [&](int64_t x, int64_t y) {
        // With no depths recorded yet, any pixel the text sets makes it not hidden.
        return inside(x, y) && !nearest_.empty() && nearest_[index(x, y)] <= z;
    });
}

void TextCoverage::addAtDepth(const DisplayFont& font, const float rasterPosition[3], std::string_view text)
{
    // Starting every pixel at infinity lets the first depth added win the min.
    if (nearest_.empty()) nearest_.assign(taken_.size(), std::numeric_limits<float>::infinity());
    const float z = rasterPosition[2];
    everyPixel(font, rasterPosition, text, [&](int64_t x, int64_t y) {
        // The smaller z, the nearer one, is kept.
        if (inside(x, y)) nearest_[index(x, y)] = std::min(nearest_[index(x, y)], z);
        return true;
    });
}
