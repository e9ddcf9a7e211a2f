#include "DisplayFont.h"

#include "GlyphRaster.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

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

// The glyphs side by side, a column apart, rows from the bottom up as the bitmaps run.
// Returns the texture, or 0 when the glyphs would not fit in one.
uint32_t makeAtlas(const std::vector<GlyphBitmap>& glyphs, std::vector<int>& columns, int& width, int& height)
{
    columns.clear();
    width = 0;
    height = 1;
    for (const GlyphBitmap& g : glyphs) {
        columns.push_back(width);
        width += std::max(g.width, 0) + 1;
        height = std::max(height, g.rows);
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (glyphs.empty() || width > largest || height > largest) return 0;
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const GlyphBitmap& g = glyphs[k];
        const size_t rowBytes = (static_cast<size_t>(g.width) + 7) / 8;
        if (g.bits.size() < rowBytes * static_cast<size_t>(g.rows)) continue;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] & (0x80 >> (x % 8)))
                    alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(columns[k] + x)] = 255;
    }
    GLuint texture = 0;
    glPushAttrib(GL_TEXTURE_BIT);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glPopAttrib();
    return texture;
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
    glyphs = raster.glyphs;
    atlasTexture = makeAtlas(glyphs, atlasX, atlasWidth, atlasHeight);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, atlasViewport);
    glPopClientAttrib();
    created = true;
}

void DisplayFont::print(std::string_view text) const
{
    if (text.empty() || !created) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    if (printFromAtlas(text)) return;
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

// A bitmap's fragments are the set bits at floor(raster position - origin), each at the
// raster position's depth and colour, wherever in the window the viewport lies, untouched
// by lighting, polygon state or the matrices. Squares in window coordinates over a
// viewport as large as GL takes, at the raster position's depth, textured so that only
// the set bits pass, give the same fragments.
bool DisplayFont::printFromAtlas(std::string_view text) const
{
    if (!atlasTexture) return false;
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    // At an invalid raster position a bitmap draws nothing and moves nothing.
    if (!valid) return true;
    float position[4], colour[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    // The alpha test would drop fragments of no alpha that a bitmap still writes depth for.
    if (!(colour[3] > 0)) return false;
    const GLint* largest = atlasViewport;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT |
                 GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_FOG);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glViewport(0, 0, largest[0], largest[1]);
    glDepthRange(0, 1);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Window depth z from object z: 2z - 1 in normalised coordinates, as a bitmap's.
    glOrtho(0, largest[0], 0, largest[1], 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4fv(colour);

    float x = position[0];
    const float y = position[1];
    const float w = static_cast<float>(atlasWidth), h = static_cast<float>(atlasHeight);
    glBegin(GL_QUADS);
    for (unsigned char c : text) {
        if (!hasGlyph(c)) continue;
        const std::size_t k = c - FirstChar;
        if (k >= glyphs.size()) continue;
        const GlyphBitmap& g = glyphs[k];
        if (g.width > 0 && g.rows > 0 && !g.bits.empty()) {
            const float x0 = bitmapCorner(x, g.xOrigin), y0 = bitmapCorner(y, g.yOrigin);
            const float x1 = x0 + static_cast<float>(g.width), y1 = y0 + static_cast<float>(g.rows);
            const float s0 = static_cast<float>(atlasX[k]) / w;
            const float s1 = static_cast<float>(atlasX[k] + g.width) / w;
            const float t1 = static_cast<float>(g.rows) / h;
            glTexCoord2f(s0, 0);
            glVertex3f(x0, y0, position[2]);
            glTexCoord2f(s1, 0);
            glVertex3f(x1, y0, position[2]);
            glTexCoord2f(s1, t1);
            glVertex3f(x1, y1, position[2]);
            glTexCoord2f(s0, t1);
            glVertex3f(x0, y1, position[2]);
        }
        x += g.advance;
    }
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    // The raster position moves on glyph by glyph, in single precision, as the lists move it.
    for (unsigned char c : text) {
        const std::size_t k = c - FirstChar;
        if (hasGlyph(c) && k < glyphs.size() && glyphs[k].advance != 0)
            glBitmap(0, 0, 0, 0, glyphs[k].advance, 0, nullptr);
    }
    return true;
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
    if (atlasTexture) {
        const GLuint texture = atlasTexture;
        glDeleteTextures(1, &texture);
    }
    atlasTexture = 0;
    atlasX.clear();
    glyphs.clear();
    created = false;
}
