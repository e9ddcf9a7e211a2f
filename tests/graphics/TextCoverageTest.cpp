/*
 * Checks TextCoverage, a per-pixel record of the window pixels that earlier text has set, against
 * what OpenGL actually rasterises. The fixture draws a string in white, reads back the raster
 * position GL computed and the whole frame, and each test hands that same position to the coverage
 * so both sides start from identical coordinates. The other tests exercise covers, which asks
 * whether every pixel of a new string is already taken, and the depth-aware addAtDepth and
 * hiddenAtDepth pair, including text that runs off the window.
 */
#include "DisplayFont.h"
#include "HeadlessContext.h"
#include "TextCoverage.h"

#include <GL/glu.h>

#include <limits>
#include <string>

namespace {

class TextCoverageTest : public HeadlessContext {
protected:
    const DisplayFont& font() { return renderer->fonts.getFont("Main"); }

    // Text in white on the cleared frame at a window position, as GL draws it.
    Image drawText(double x, double y, const std::string& text)
    {
        // An orthographic projection of exactly Width by Height maps window coordinates one to one
        // onto pixels. Depth testing is off so every glyph pixel lands, and white makes a set
        // pixel read 255 in red.
        renderer->beginFrame();
        glViewport(0, 0, Width, Height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, Width, 0, Height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        glRasterPos2d(x, y);
        // Stores the raster position after GL's own rounding, so the coverage is computed from the
        // point the bitmap was really drawn at rather than from the requested x and y.
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        font().print(text);
        // Waits for drawing to complete so the readback sees every glyph.
        glFinish();
        return binding->readPixels();
    }

    // Holds x, y, z and w of the last raster position. It is meaningful only after drawText has
    // run.
    float position[4] = {};
};

}  // namespace

TEST_F(TextCoverageTest, takesExactlyThePixelsGlSets)
{
    if (font().glyphs.empty()) GTEST_SKIP() << "no glyphs: " << font().problem;
    const std::string text = "Wg|C3557 jq";
    // Whole pixels, just under and just over them, and halves: where rounding could differ.
    for (const double x : {40.0, 40.99997, 41.00002, 40.5, 41.3}) {
        for (const double y : {100.0, 99.99995, 100.5, 100.7}) {
            const Image image = drawText(x, y, text);
            TextCoverage coverage(Width, Height);
            coverage.add(font(), position, text);
            int lit = 0, wrong = 0;
            for (int py = 0; py < Height; ++py)
                for (int px = 0; px < Width; ++px) {
                    // A pixel counts as set only when red is exactly 255. A mismatch in either
                    // direction, set but not taken or taken but not set, adds to wrong.
                    const bool set = image.pixelFromBottom(px, py).r == 255;
                    lit += set;
                    wrong += set != coverage.taken(px, py);
                }
            // Keeps the test from passing vacuously: more than 20 lit pixels shows the string
            // really drew.
            EXPECT_GT(lit, 20) << x << ", " << y;
            EXPECT_EQ(wrong, 0) << "at " << x << ", " << y;
            EXPECT_TRUE(coverage.covers(font(), position, text));
        }
    }
}

TEST_F(TextCoverageTest, coversOnlyWhatEarlierTextTookAndNeverWhatLiesOutside)
{
    if (font().glyphs.empty()) GTEST_SKIP() << "no glyphs: " << font().problem;
    TextCoverage coverage(Width, Height);
    const float at[2] = {50, 50};
    EXPECT_FALSE(coverage.covers(font(), at, "E")) << "nothing taken yet";
    EXPECT_TRUE(coverage.covers(font(), at, "")) << "no text sets no pixel";
    coverage.add(font(), at, "EEEE");
    EXPECT_TRUE(coverage.covers(font(), at, "E"));
    // The test expects the space and the control character to add no pixels, so only the three
    // letters decide the result.
    EXPECT_TRUE(coverage.covers(font(), at, "EEE \x01"));
    EXPECT_FALSE(coverage.covers(font(), at, "EEEEE")) << "the fifth letter is new";
    const float moved[2] = {51, 50};
    // A one-pixel shift puts part of the letter on pixels nothing has taken.
    EXPECT_FALSE(coverage.covers(font(), moved, "E"));
    const float edge[2] = {Width - 3.0f, 50};
    // Starting three pixels from the right edge, most of these letters fall outside the window,
    // where no pixel is recorded.
    coverage.add(font(), edge, "WWW");
    EXPECT_FALSE(coverage.covers(font(), edge, "WWW")) << "pixels off the window are never taken";
}

TEST_F(TextCoverageTest, withDepthsTextIsHiddenOnlyBehindTextAtTheSameOrANearerDepth)
{
    if (font().glyphs.empty()) GTEST_SKIP() << "no glyphs: " << font().problem;
    TextCoverage coverage(Width, Height);
    const float at[3] = {50, 50, 0.5f};
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), at, "E")) << "nothing taken yet";
    coverage.addAtDepth(font(), at, "EEEE");
    const float same[3] = {50, 50, 0.5f}, farther[3] = {50, 50, 0.6f}, nearer[3] = {50, 50, 0.4f};
    EXPECT_TRUE(coverage.hiddenAtDepth(font(), same, "EEE"));
    // Depth 0.6 lies behind the recorded 0.5, so it counts as hidden; 0.4 lies in front of it, so
    // it does not.
    EXPECT_TRUE(coverage.hiddenAtDepth(font(), farther, "EEEE"));
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), nearer, "E"));
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), farther, "EEEEE")) << "the fifth letter is new";
    // A nearer text brings the pixels it sets nearer, and only those.
    coverage.addAtDepth(font(), nearer, "E");
    EXPECT_TRUE(coverage.hiddenAtDepth(font(), nearer, "E"));
    // Only the first letter's pixels were brought to 0.4. The second letter still finds pixels at
    // 0.5, which is farther than its own depth.
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), nearer, "EE"));
    const float notANumber[3] = {50, 50, std::numeric_limits<float>::quiet_NaN()};
    // The test expects a NaN depth never to count as hidden.
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), notANumber, "E"));
    const float edge[3] = {Width - 3.0f, 50, 0.5f};
    coverage.addAtDepth(font(), edge, "WWW");
    EXPECT_FALSE(coverage.hiddenAtDepth(font(), edge, "WWW")) << "pixels off the window are never taken";
}
