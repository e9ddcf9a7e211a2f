/*
 * Draws one viewport frame with fixed-function GL: the perspective camera, two reference grids,
 * the axis triad and 3-D cursor, then heads-up text in two columns. updateFrame empties the
 * heads-up lists in info and bounds the zoom. drawScene raises the zoom further, sets the far
 * plane and matrices, fills the lists and draws. drawOverlay prints the lists in a unit
 * orthographic projection. All three share info, so they run in that order.
 */
#include "RenderViewPort.h"

#include "AxisTriad.h"
#include "CursorGlyph.h"
#include "DisplayFont.h"
#include "NumberFormat.h"
#include "PixelScale.h"
#include "ReferenceGrid.h"
#include "ScaleStep.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double MinDrawZoom = 1e-4;
// Where the heads-up columns start, as fractions of the viewport's width.
constexpr double LeftColumnX = 0.05;
constexpr double CentreColumnX = 0.5;

std::string coordinates(const char* label, double x, double y, double z, const char* ySep, const char* zSep)
{
    return label + formatGeneral6(x) + ySep + formatGeneral6(y) + zSep + formatGeneral6(z);
}

std::string axisLine(const char* label, const Matrix44f& m, int first)
{
    return coordinates(label, m[first], m[first + 4], m[first + 8], " y: ", " z: ");
}

// Pixel sizes arrive as doubles; anything outside what GL takes becomes 0 or INT_MAX.
GLsizei pixelCount(double v)
{
    // NaN fails the comparison and gives 0, as do zero and negatives; 3e9 gives INT_MAX.
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<GLsizei>(v);
}

void drawGrid(const Vector3& lookAt, const Vector3& back, double halfSize, double step, double wall)
{
    glBegin(GL_LINES);
    for (const GridLine& line : referenceGridLines(lookAt, back, halfSize, step, wall)) {
        glColor4fv(line.colour);
        glVertex3d(line.from.x, line.from.y, line.from.z);
        glVertex3d(line.to.x, line.to.y, line.to.z);
    }
    glEnd();
}

}  // namespace

// Example: a widest line of 300 pixels, font height 20 and width 1000 give 0.05 + 320 / 1000 =
// 0.37, so the result is 0.5; a widest line of 600 gives 0.67.
double centreColumnX(const DisplayFont& font, const std::vector<std::string>& leftLines, double width)
{
    double widest = 0;
    for (const std::string& line : leftLines) widest = std::max(widest, font.textWidth(line));
    // An empty list, or a zero or NaN width, leaves the column half way across.
    if (!(width > 0) || widest == 0) return CentreColumnX;
    // A gap of one line height between the columns.
    return std::max(CentreColumnX, LeftColumnX + (widest + font.height) / width);
}

void RenderViewPort::updateFrame()
{
    for (auto& lines : info.hudLines) lines.clear();
    if (std::isnan(info.zoom)) info.zoom = 1.0;
    // k is the power of ten truncated toward zero, so only zooms at or below 1e-11 or at or above
    // 1e11 are moved: 5e-11 gives k = −10 and stays. Zero gives −infinity and becomes 1e-10; a
    // negative zoom gives NaN and is left for drawScene.
    const double k = std::trunc(std::log10(info.zoom));
    if (k < -10) info.zoom = 1e-10;
    if (k > 10) info.zoom = 1e10;
}

void RenderViewPort::collectHudLines()
{
    auto& centre = info.hudLines[ViewPortInfo::HudCentre];
    auto& left = info.hudLines[ViewPortInfo::HudLeft];
    centre.push_back("fps:" + formatGeneral6(1 / info.frameTime));
    centre.push_back("zoom " + formatGeneral6(info.zoom));
    centre.push_back("MaxDist " + formatGeneral6(info.farPlane));
    left.push_back(coordinates("P x: ", info.lookAt.x, info.lookAt.y, info.lookAt.z, " y: ", " z: "));
    left.push_back(axisLine("Rit x: ", camera, 0));
    left.push_back(axisLine("Up  x: ", camera, 1));
    left.push_back(axisLine("Dir x: ", camera, 2));
    if (showCursor) {
        // The cursor's coordinates take the place of the zoom line.
        if (centre.size() < 2) centre.resize(2);
        const Vector3& c = cursor.position;
        centre[1] = coordinates("Cursor X: ", c.x, c.y, c.z, " Y: ", " Z: ");
    }
}

void RenderViewPort::drawScene()
{
    // Catches NaN and negative zooms as well as tiny ones, before 1 / zoom scales the cursor.
    if (!(info.zoom >= MinDrawZoom)) info.zoom = MinDrawZoom;
    const ScaleStep step = ScaleStep::forZoom(info.zoom);
    // Set before collectHudLines, so the MaxDist line shows this frame's far plane.
    info.farPlane = farPlaneFor(info.distance, step);

    glViewport(0, 0, pixelCount(info.width), pixelCount(info.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(info.fovY, info.aspect, info.nearPlane, info.farPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMultMatrixf(camera.data());
    const Vector3 back = camera.row2();
    glTranslated(-back.x * info.distance, -back.y * info.distance, -back.z * info.distance);
    glScaled(info.zoom, info.zoom, info.zoom);

    if (showHudText) collectHudLines();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    info.lookAtCopy = info.lookAt;

    if (showGrid) {
        glDepthMask(GL_TRUE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        drawAxisTriad();
        setLineWidth(3.0f);
        // Fine grid: half-size one large step, lines every small step, 3 pixels wide. The coarse
        // grid below spans ten large steps with lines every large step.
        drawGrid(info.lookAt, back, step.large, step.small, step.large);
        setLineWidth(1.0f);
        drawGrid(info.lookAt, back, step.large * 10, step.large, step.large);
    }

    if (showCursor) {
        glPushMatrix();
        // Positions are drawn relative to lookAt, as the grid is.
        const Vector3 p = cursor.position - info.lookAt;
        glDepthMask(GL_TRUE);
        glTranslated(p.x, p.y, p.z);
        glMultMatrixd(cursor.worldMatrix.data());
        // Undo the scene zoom so the cursor keeps its size on screen.
        glScaled(1 / info.zoom, 1 / info.zoom, 1 / info.zoom);
        drawAxisTriad();
        CursorGlyph::draw();
        glPopMatrix();
    }
}

void RenderViewPort::drawOverlay()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glDisable(GL_ALPHA_TEST);

    const DisplayFont* font = getFont("Main");
    if (!font || !font->created) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // b is one text line as a fraction of the viewport height: a font height of 20 in 800 pixels
    // gives b = 0.025 and c = 0.9875, so the first left line sits at 0.9625.
    const double b = font->height / info.height;
    const double c = 1 - b * 0.5;
    const std::vector<std::string>& left = info.hudLines[ViewPortInfo::HudLeft];
    const std::vector<std::string>& centre = info.hudLines[ViewPortInfo::HudCentre];

    // A zero-height viewport makes b infinite: each list then stops after its first line,
    // which lands nowhere and is not drawn.
    glColor4f(0, 0.5f, 0, 0.5f);
    double y = c;
    for (const std::string& line : left) {
        y -= b;
        if (std::isfinite(y)) {
            glRasterPos2d(LeftColumnX, y);
            font->print(line);
        }
        // The line at or below the bottom edge is the last one tried.
        if (!(y >= 0)) break;
    }

    // The centre column starts a full line down, so its first line is not cut by the top
    // edge, and right of the longest left line, so the columns never run together.
    glColor4f(0, 0.5f, 0, 0.5f);
    const double x = centreColumnX(*font, left, info.width);
    y = 1 - b;
    for (const std::string& line : centre) {
        if (std::isfinite(y)) {
            glRasterPos2d(x, y);
            font->print(line);
        }
        y -= b;
        if (!(y >= 0)) break;
    }
}
