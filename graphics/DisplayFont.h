#pragma once

#include "GlyphRaster.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ContextBinding;

// One bitmap font held as OpenGL display lists, one list per character 32 to 127:
// list listBase + k draws character 32 + k as a bitmap and advances the raster position.
class DisplayFont {
public:
    static constexpr int FirstChar = 32;
    static constexpr int CharCount = 96;

    DisplayFont() = default;
    DisplayFont(const DisplayFont&) = default;
    DisplayFont& operator=(const DisplayFont&) = default;
    virtual ~DisplayFont() = default;

    std::string name;
    std::string face;
    int32_t height = 0;         // pixels, as asked for; callers use it as the line height
    uint32_t listBase = 0;      // list of character 32; meaningful only once created
    bool created = false;

    // The font file drawn in place of face (the face is matched by fontconfig, which
    // substitutes when it is not installed). Empty until created.
    std::string fontFile;
    // Why glyphs are missing, when they are; the lists then exist but draw nothing.
    std::string problem;
    // The bitmaps the lists draw, character 32 first, for working out where text lands.
    std::vector<GlyphBitmap> glyphs;
    // The same bitmaps side by side in one texture (alpha 1 where a bit is set), which
    // print draws from as one textured square per glyph: on a software renderer a bitmap
    // costs several times a square. 0 when there is none; the lists then draw.
    uint32_t atlasTexture = 0;
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<int> atlasX;    // each glyph's first column in the texture
    int atlasViewport[2] = {};  // the largest viewport GL takes, which text is drawn through

    // Makes the glyph lists in the current context. Called only by the font manager.
    void create(const ContextBinding* deviceContext, const std::string& name,
                const std::string& face, int height, int weight, int italic, int underline);

    // Draws text at the current raster position in the raster colour and moves the
    // position on, pixel for pixel as the lists' bitmaps would; the list base is restored
    // afterwards. Empty text, or a font never created, changes no GL state at all.
    void print(std::string_view text) const;

    // Where a glyph's bitmap starts along one axis, from the raster position and the
    // glyph's origin, in single precision as GL places bitmaps (with Mesa's small nudge
    // that makes a position just under a whole pixel count as that pixel).
    static float bitmapCorner(float raster, float origin) { return std::floor(raster + 0.0001F - origin); }

    // How far print moves the raster position for text, in pixels: where the next text
    // may start. Characters without a glyph move nothing, as print draws them.
    double textWidth(std::string_view text) const;

    // Deletes the display lists and the texture; the context they were made in must be
    // current.
    void release();

private:
    // print through the texture; false when the lists must draw instead.
    bool printFromAtlas(std::string_view text) const;
};
