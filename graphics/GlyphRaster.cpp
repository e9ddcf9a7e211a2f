/*
 * Turns characters of a face into monochrome bitmaps ready for glBitmap. fontconfig picks the font
 * file and face index, FreeType opens it at the pixel height, and each rendered glyph is repacked
 * with its bottom row first. rasteriseGlyphs puts the first failure into the result's error and
 * returns with no glyphs. The unique_ptr closers free the FreeType face and library on every
 * return.
 */
#include "GlyphRaster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace {

// Heights above this are refused before any font is looked up.
constexpr int MaxPixelHeight = 1000;

struct FontFile {
    std::string path;
    int index = 0;
};

// fontconfig always answers with some installed face; a face that is not installed gets
// its nearest substitute, with the weight and slant asked for where available.
bool matchFont(const std::string& face, int weight, bool italic, FontFile& found, std::string& error)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // weight comes in hundreds, so 7 becomes OpenType weight 700, which fontconfig converts to its
    // own scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight * 100));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution fills in the pattern's defaults, which FcFontMatch expects to be done first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    const bool ok = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        found.path = reinterpret_cast<const char*>(file);
        // A match without an index leaves found.index at 0, the file's first face.
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    } else {
        error = "no font file matches the face \"" + face + "\"";
    }
    if (match) FcPatternDestroy(match);
    return ok;
}

GlyphBitmap bitmapOf(FT_GlyphSlot slot)
{
    GlyphBitmap glyph;
    const FT_Bitmap& source = slot->bitmap;
    // advance.x is in 26.6 fixed point, so 640 becomes 10 pixels.
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    glyph.width = static_cast<int>(source.width);
    glyph.rows = static_cast<int>(source.rows);
    // bitmap_top counts up from the baseline, so rows − bitmap_top is the baseline's height above
    // the bottom row: 12 rows with a top of 10 gives 2.
    glyph.xOrigin = static_cast<float>(-slot->bitmap_left);
    glyph.yOrigin = static_cast<float>(glyph.rows - slot->bitmap_top);
    const int rowBytes = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<size_t>(rowBytes) * glyph.rows, 0);
    const bool mono = source.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int r = 0; r < glyph.rows; ++r) {
        const unsigned char* in = source.buffer + static_cast<ptrdiff_t>(r) * source.pitch;
        // FreeType rows run from the top down, so source row r lands at row rows − 1 − r.
        uint8_t* out = &glyph.bits[static_cast<size_t>(glyph.rows - 1 - r) * rowBytes];
        for (int x = 0; x < glyph.width; ++x) {
            // Monochrome sources are read bit by bit, most significant bit first; grey ones are
            // lit at 128 and above.
            const bool on = mono ? (in[x / 8] >> (7 - x % 8)) & 1 : in[x] >= 128;
            if (on) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return glyph;
}

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

}  // namespace

GlyphRaster rasteriseGlyphs(const std::string& face, int pixelHeight, int weight, bool italic,
                            int first, int count)
{
    GlyphRaster raster;
    if (pixelHeight <= 0 || pixelHeight > MaxPixelHeight) {
        raster.error = "font height " + std::to_string(pixelHeight) + " is outside 1 to "
                       + std::to_string(MaxPixelHeight) + " pixels";
        return raster;
    }
    FontFile file;
    if (!matchFont(face, weight, italic, file, raster.error)) return raster;
    raster.fontFile = file.path;

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        raster.error = "FreeType could not start";
        return raster;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file.path.c_str(), file.index, &rawFace) != 0) {
        raster.error = "FreeType could not open " + file.path;
        return raster;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> ftFace(rawFace);
    if (FT_Set_Pixel_Sizes(ftFace.get(), 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        raster.error = "FreeType could not size " + file.path;
        return raster;
    }

    raster.glyphs.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // A character the face lacks stays an empty glyph that does not move the pen.
        const FT_UInt index = FT_Get_Char_Index(ftFace.get(), static_cast<FT_ULong>(first + k));
        // Index 0 means the face has no glyph; a failed load likewise leaves the default empty
        // glyph.
        if (index == 0) continue;
        if (FT_Load_Glyph(ftFace.get(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        raster.glyphs[static_cast<size_t>(k)] = bitmapOf(ftFace->glyph);
    }
    return raster;
}
