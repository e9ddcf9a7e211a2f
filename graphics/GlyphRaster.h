#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One character as glBitmap takes it: rows from the bottom up, (width + 7) / 8 bytes each,
// most significant bit leftmost; the origin is the pen position relative to the bitmap's
// lower left corner.
struct GlyphBitmap {
    int width = 0;
    int rows = 0;
    float xOrigin = 0;
    float yOrigin = 0;
    float advance = 0;
    std::vector<uint8_t> bits;
};

struct GlyphRaster {
    std::string fontFile;             // the file fontconfig chose for the face
    std::string error;                // why there are no glyphs; empty on success
    std::vector<GlyphBitmap> glyphs;  // characters first, first + 1, …
};

// Rasterises count characters from first, monochrome, at a character height of
// pixelHeight, with the face fontconfig matches for (face, weight in hundreds, italic).
GlyphRaster rasteriseGlyphs(const std::string& face, int pixelHeight, int weight, bool italic,
                            int first, int count);
