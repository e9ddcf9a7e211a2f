#include "DisplayFont.h"

#include "GlyphRaster.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

bool hasGlyph(unsigned char c)
{
    return c >= DisplayFont::FirstChar && c < DisplayFont::FirstChar + DisplayFont::CharCount;
}

void callLists(const unsigned char* bytes, size_t count)
{
    // glCallLists takes a signed count; long texts go in pieces.
    constexpr size_t Piece = 1 << 20;
    while (count > 0) {
        const size_t n = std::min(count, Piece);
        glCallLists(static_cast<GLsizei>(n), GL_UNSIGNED_BYTE, bytes);
        bytes += n;
        count -= n;
    }
}

// A character the face lacks draws and moves nothing, so its list stays empty (Mesa also
// refuses a bitmap of no pixels and no advance with an out-of-memory error).
void compileGlyph(const GlyphBitmap& g)
{
    if (g.bits.empty() && g.advance == 0) return;
    glBitmap(g.width, g.rows, g.xOrigin, g.yOrigin, g.advance, 0, g.bits.empty() ? nullptr : g.bits.data());
}

}  // namespace

void DisplayFont::create(const ContextBinding* /*deviceContext*/, const std::string& fontName,
                         const std::string& fontFace, int fontHeight, int weight, int italic,
                         int /*underline*/)
{
    name = fontName;
    face = fontFace;
    height = fontHeight;
    const GlyphRaster raster = rasteriseGlyphs(face, height, weight, (italic & 0xff) != 0,
                                               FirstChar, CharCount);
    fontFile = raster.fontFile;
    problem = raster.error;

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (int k = 0; k < CharCount; ++k) {
        // Every list is made even without a glyph, so the whole range belongs to this font.
        glNewList(listBase + static_cast<GLuint>(k), GL_COMPILE);
        if (static_cast<size_t>(k) < raster.glyphs.size()) compileGlyph(raster.glyphs[static_cast<size_t>(k)]);
        glEndList();
    }
    glPopClientAttrib();
    glyphs = raster.glyphs;
    created = true;
}

void DisplayFont::print(std::string_view text) const
{
    if (text.empty() || !created) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase - FirstChar);
    // Bytes outside the font's range are skipped rather than called, so they can never
    // reach a neighbouring font's lists.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && hasGlyph(bytes[i])) continue;
        if (i > start) callLists(bytes + start, i - start);
        start = i + 1;
    }
    glPopAttrib();
}

double DisplayFont::textWidth(std::string_view text) const
{
    double width = 0;
    for (unsigned char c : text) {
        if (!hasGlyph(c)) continue;
        const std::size_t k = c - FirstChar;
        if (k < glyphs.size()) width += glyphs[k].advance;
    }
    return width;
}

void DisplayFont::release()
{
    if (created) glDeleteLists(listBase, CharCount);
    glyphs.clear();
    created = false;
}
