/*
 * Exercises FontManager and DisplayFont on a headless GL context. Fonts are found by name, and
 * each created font owns a block of 96 display lists that print text at the current raster
 * position. The Fonts fixture sets a one-unit-per-pixel projection, measures text by reading the
 * raster position after printing, and scans read-back pictures for lit columns. Each name, whether
 * created or only looked up, takes the next block of 100 list numbers starting at 1000. The tests
 * also check the GL state print leaves behind, per-byte advance, identical pixels from the glyph
 * texture and from the lists, and fonts that draw nothing.
 */
#include "HeadlessContext.h"

#include "DisplayFont.h"
#include "FontManager.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

namespace {

class Fonts : public HeadlessContext {
protected:
    // Pixel-exact 2-D drawing: one unit per pixel, text in white.
    void pixelProjection()
    {
        renderer->beginFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Puts the origin at the bottom-left, so one unit is one window pixel.
        gluOrtho2D(0, Width, 0, Height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // White text lights all three channels of every glyph pixel.
        glColor4f(1, 1, 1, 1);
    }

    // Printing moves the raster position, so its x after printing, minus the x before, is the
    // width of the text drawn.
    static double rasterX()
    {
        GLdouble position[4];
        glGetDoublev(GL_CURRENT_RASTER_POSITION, position);
        return position[0];
    }

    // Columns holding lit pixels, from the picture read back.
    static std::pair<int, int> litColumns(const Image& image)
    {
        // Both values stay -1 when nothing in the picture is lit.
        int first = -1, last = -1;
        for (int x = 0; x < image.width; ++x)
            for (int y = 0; y < image.height; ++y) {
                const Rgba p = image.pixel(x, y);
                if (p.r || p.g || p.b) {
                    if (first < 0) first = x;
                    last = x;
                    // One lit pixel is enough for a column, so the scan moves on to the next one.
                    break;
                }
            }
        return {first, last};
    }
};

}  // namespace

TEST_F(Fonts, mainFontTakesTheFirstRangeOfNinetySixLists)
{
    const DisplayFont& main = renderer->fonts.getFont("Main");
    EXPECT_TRUE(main.created);
    // Lists 1000 to 1095 are the 96 that Main owns; 999 and 1096 are outside its block.
    EXPECT_EQ(main.listBase, 1000u);
    EXPECT_EQ(main.height, 12);
    EXPECT_EQ(main.face, "Square721 BT");
    EXPECT_FALSE(main.fontFile.empty());
    EXPECT_EQ(main.problem, "");
    EXPECT_TRUE(glIsList(1000));
    EXPECT_TRUE(glIsList(1095));
    EXPECT_FALSE(glIsList(1096));
    EXPECT_FALSE(glIsList(999));
}

TEST_F(Fonts, lookedUpNamesCountWhenTheNextFontIsNumbered)
{
    FontManager manager;
    // A name only looked up gives a font that is not created and has height 0, yet it takes block
    // 1000, so Main here gets 1100.
    DisplayFont& unknown = manager.getFont("Unknown");
    EXPECT_FALSE(unknown.created);
    EXPECT_EQ(unknown.height, 0);
    EXPECT_EQ(manager.createFont("Main", "Square721 BT", 12, 7, 0, 0).listBase, 1100u);

    FontManager& fonts = renderer->fonts;
    // In the renderer's manager Main has 1000 and this lookup takes 1100, so Third gets 1200.
    fonts.getFont("Other");
    const DisplayFont& third = fonts.createFont("Third", "Square721 BT", 20, 4, 0, 0);
    EXPECT_EQ(third.listBase, 1200u);
    EXPECT_TRUE(glIsList(1200));
    manager.releaseAll();
}

TEST_F(Fonts, creatingAnExistingNameReturnsItUnchanged)
{
    // The new face and height are ignored; the font already stored under the name comes back, and
    // no second entry is made.
    const DisplayFont& again = renderer->fonts.createFont("Main", "Other Face", 30, 4, 1, 1);
    EXPECT_EQ(&again, &renderer->fonts.getFont("Main"));
    EXPECT_EQ(again.height, 12);
    EXPECT_EQ(again.face, "Square721 BT");
    EXPECT_EQ(renderer->fonts.fonts.size(), 1u);
}

TEST_F(Fonts, printRestoresTheListBaseAndEmptyTextChangesNoState)
{
    pixelProjection();
    const DisplayFont& main = renderer->fonts.getFont("Main");
    // A foreign list base and two enabled states show what print restores and what it changes.
    glListBase(7);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glRasterPos2i(10, 100);
    const double start = rasterX();

    // Empty text and a font never created must leave list base, enables and raster position
    // untouched.
    main.print("");
    renderer->fonts.getFont("NeverCreated").print("abc");
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(rasterX(), start);

    // Real text restores the caller's list base but leaves texturing and alpha testing turned off.
    main.print("abc");
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_GT(rasterX(), start + 10);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Fonts, textRunsRightFromTheRasterPositionOneGlyphPerByte)
{
    pixelProjection();
    const DisplayFont& main = renderer->fonts.getFont("Main");
    glRasterPos2i(40, 100);
    main.print("W");
    const double afterOne = rasterX();
    glFinish();
    const auto one = litColumns(binding->readPixels());

    pixelProjection();
    glRasterPos2i(40, 100);
    main.print("WWW");
    const double afterThree = rasterX();
    glFinish();
    const auto three = litColumns(binding->readPixels());

    // The first lit column falls within a few pixels of raster x 40, where the glyph starts.
    EXPECT_GE(one.first, 39);
    EXPECT_LE(one.first, 44);
    EXPECT_EQ(three.first, one.first);
    // The advance of one W, read from how far the raster position moved.
    const double advance = afterOne - 40;
    EXPECT_GT(advance, 5);
    // Three W bytes advance exactly three times one; for an advance of 8, the raster ends at 64.
    EXPECT_NEAR(afterThree - 40, 3 * advance, 0.01);
    // The last lit column moves by two advances, within one pixel for rounding.
    EXPECT_NEAR(three.second - one.second, 2 * advance, 1.01);
}

TEST_F(Fonts, textFromTheGlyphTextureSetsThePixelsAndPositionTheBitmapListsWould)
{
    DisplayFont& main = renderer->fonts.getFont("Main");
    // Without glyphs there is no texture path to compare, and problem says why.
    if (main.glyphs.empty()) GTEST_SKIP() << "no glyphs: " << main.problem;
    ASSERT_NE(main.atlasTexture, 0u);
    // Texts in a perspective scene that overlap at various depths, in several colours,
    // one half transparent over the others, at positions just either side of whole
    // pixels, one partly outside a viewport smaller than the window; each side of the
    // window drawn with the renderer's wire-frame polygon mode in force.
    auto scene = [&](bool fromTexture, std::vector<double>& rasterXs) {
        // Setting atlasTexture to 0 makes print use the lists; the id is put back before the scene
        // returns, so the font keeps its texture.
        const uint32_t texture = main.atlasTexture;
        if (!fromTexture) main.atlasTexture = 0;
        renderer->beginFrame();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // A viewport smaller than the window lets "Over the edge" run past the viewport's border.
        glViewport(20, 10, Width - 60, Height - 40);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1.3, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0, 0, -20);
        const struct {
            double x, y, z;
            float r, g, b, a;
            const char* text;
        } texts[] = {{-6, 0, 0, 1, 0.2f, 0.2f, 1, "Wg|C3557 jq"},   {-5.9, 0.1, 3, 0.2f, 1, 0.2f, 1, "Nearer text"},
                     {-5.7, -0.2, -4, 0.2f, 0.2f, 1, 1, "Farther away"}, {-6.1, 0.05, 0, 1, 1, 0, 1, "Same depth"},
                     {-5.95, 0, 1, 0, 0.5f, 0, 0.5f, "Half seen over"}, {7.5, 3, 0, 1, 1, 1, 1, "Over the edge"},
                     {0.30001, 1.99999, 2, 0.7f, 0.4f, 0.9f, 1, "Whole pixel?"}};
        // Raster x after each text is recorded, so both paths must also leave identical raster
        // positions.
        rasterXs.clear();
        for (const auto& t : texts) {
            glColor4f(t.r, t.g, t.b, t.a);
            glRasterPos3d(t.x, t.y, t.z);
            main.print(t.text);
            rasterXs.push_back(rasterX());
        }
        glFinish();
        main.atlasTexture = texture;
        return binding->readPixels();
    };
    std::vector<double> fromTexture, fromLists;
    const Image textured = scene(true, fromTexture);
    const Image listed = scene(false, fromLists);
    EXPECT_EQ(fromTexture, fromLists);
    ASSERT_EQ(textured.rgba.size(), listed.rgba.size());
    std::size_t differing = 0, lit = 0;
    for (std::size_t i = 0; i < listed.rgba.size(); i += 4) {
        // Only red, green and blue are compared; alpha is left out.
        differing += !std::equal(&listed.rgba[i], &listed.rgba[i] + 3, &textured.rgba[i]);
        lit += listed.rgba[i] || listed.rgba[i + 1] || listed.rgba[i + 2];
    }
    // More than 300 lit pixels shows that the scene really drew text.
    EXPECT_GT(lit, 300u);
    EXPECT_EQ(differing, 0u);
    // Left as the lists leave it.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLint mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    // Print leaves the polygon mode in force as GL_LINE.
    EXPECT_EQ(mode[0], GL_LINE);
    GLint viewportNow[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewportNow);
    // The viewport stays the smaller one the scene set, 260 pixels wide.
    EXPECT_EQ(viewportNow[2], Width - 60);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Fonts, bytesOutsideTheFontsRangeDrawNothing)
{
    pixelProjection();
    // A second font sits where bytes above 127 would otherwise land.
    renderer->fonts.createFont("Second", "Square721 BT", 12, 7, 0, 0);
    glRasterPos2i(40, 100);
    // Bytes below 32 and from 128 upward; none of them advances or lights anything.
    renderer->fonts.getFont("Main").print("\x01\x1f\x80\xc8\xff");
    EXPECT_EQ(rasterX(), 40);
    glFinish();
    EXPECT_EQ(litColumns(binding->readPixels()).first, -1);

    glRasterPos2i(40, 100);
    // The literal is split because a hex escape takes every following hex digit, and A is one.
    renderer->fonts.getFont("Main").print("A\x80" "A");
    const double withGap = rasterX();
    glRasterPos2i(40, 100);
    renderer->fonts.getFont("Main").print("AA");
    // The 0x80 byte between the two A bytes adds no width.
    EXPECT_EQ(withGap, rasterX());
}

TEST_F(Fonts, heightOutsideTheUsableRangeLeavesAFontThatDrawsNothingAndSaysWhy)
{
    // An unusable height still yields a font marked created, with problem naming the height.
    DisplayFont& bad = renderer->fonts.createFont("Huge", "Square721 BT", 100000, 7, 0, 0);
    EXPECT_TRUE(bad.created);
    EXPECT_NE(bad.problem.find("100000"), std::string::npos);
    pixelProjection();
    glRasterPos2i(40, 100);
    bad.print("ABC");
    // The raster position does not move, and nothing is lit.
    EXPECT_EQ(rasterX(), 40);
    glFinish();
    EXPECT_EQ(litColumns(binding->readPixels()).first, -1);
}
