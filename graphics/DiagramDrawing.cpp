#include "DiagramDrawing.h"

#include "ClipVolume.h"
#include "DisplayFont.h"
#include "ForEachEntity.h"
#include "PixelScale.h"
#include "RenderViewPort.h"
#include "RendererOGL.h"
#include "ShownColour.h"
#include "TextCoverage.h"

#include <GL/gl.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

void setEntityColour(const TalvorEntity& entity)
{
    const ShownColour c = shownColour(entity.R, entity.G, entity.B);
    glColor4ub(c.r, c.g, c.b, 255);
}

bool finite3(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// In world coordinates rather than through a translation: a change of matrix would end
// the batch of vertices GL gathers, one draw per entity.
void drawSquare(const TalvorEntityData& at)
{
    glBegin(GL_LINE_LOOP);
    glVertex3d(at.X - 1, at.Y - 1, at.Z);
    glVertex3d(at.X - 1, at.Y + 1, at.Z);
    glVertex3d(at.X + 1, at.Y + 1, at.Z);
    glVertex3d(at.X + 1, at.Y - 1, at.Z);
    glEnd();
}

// A route whose size is not a multiple of three has its incomplete last point dropped;
// a non-finite point ends one strip and the next finite point starts another, so one bad
// value cannot draw a line across the whole scene.
void drawRoute(const std::vector<double>& route)
{
    bool open = false;
    for (std::size_t k = 0; k + 2 < route.size(); k += 3) {
        if (!finite3(route[k], route[k + 1], route[k + 2])) {
            if (open) glEnd();
            open = false;
            continue;
        }
        if (!open) glBegin(GL_LINE_STRIP);
        open = true;
        glVertex3d(route[k], route[k + 1], route[k + 2]);
    }
    if (open) glEnd();
}

// The square's corners about its centre, as drawEntityNode draws them.
bool squareMayShow(const ClipVolume& volume, const TalvorEntityData& at)
{
    const double corners[12] = {at.X - 1, at.Y - 1, at.Z, at.X - 1, at.Y + 1, at.Z,
                                at.X + 1, at.Y + 1, at.Z, at.X + 1, at.Y - 1, at.Z};
    return volume.mayShowAny(corners, 4);
}

bool glFlag(GLenum name)
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(name, &value);
    return value == GL_TRUE;
}

// Coverage of the names drawn so far, when the fragments of a hidden name can only fail:
// a less-than depth test that writes depth, nothing else that discards fragments before
// it, and the viewport at the window's corner so that its size bounds the pixels known.
std::optional<TextCoverage> nameCoverage()
{
    GLint func = 0, bits = 0, viewport[4] = {};
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!glFlag(GL_DEPTH_TEST) || !glFlag(GL_DEPTH_WRITEMASK) || func != GL_LESS || bits <= 0 ||
        glFlag(GL_ALPHA_TEST) || glFlag(GL_STENCIL_TEST) || viewport[0] != 0 || viewport[1] != 0)
        return std::nullopt;
    return TextCoverage(viewport[2], viewport[3]);
}

// Prints the name at the current raster position unless every pixel it would set already
// holds a name at the same or a nearer depth. Returns whether it was printed.
bool printUnlessHidden(const DisplayFont& font, const std::string& text, TextCoverage* names)
{
    if (!names) {
        font.print(text);
        return true;
    }
    // At an invalid raster position a bitmap draws nothing.
    if (!glFlag(GL_CURRENT_RASTER_POSITION_VALID)) return false;
    float position[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    if (names->hiddenAtDepth(font, position, text)) return false;
    font.print(text);
    names->addAtDepth(font, position, text);
    return true;
}

// What drawEntityNode draws of the entity, less the parts that would draw nothing: those
// wholly off screen, and a name wholly behind names drawn before. Counts names printed.
void drawShownParts(const ClipVolume& volume, const DisplayFont* font, TextCoverage* names,
                    const TalvorEntity& entity, std::size_t& namesPrinted)
{
    const TalvorEntityData& at = entity.Data;
    const bool placed = finite3(at.X, at.Y, at.Z);
    const bool square = placed && squareMayShow(volume, at);
    const bool name = placed && font && volume.mayHold(at.X, at.Y, at.Z);
    bool begun = false;
    auto begin = [&] {
        if (begun) return;
        setLineWidth(1.0f);
        setEntityColour(entity);
        begun = true;
    };
    if (square || name) {
        begin();
        if (square) drawSquare(at);
        if (name) {
            glRasterPos3d(at.X, at.Y, at.Z);
            namesPrinted += printUnlessHidden(*font, entity.Name, names);
        }
    }
    for (const TalvorEntityLink& link : entity.Links) {
        if (!volume.mayShowAny(link.Route.data(), link.Route.size() / 3)) continue;
        begin();
        drawRoute(link.Route);
    }
}

}  // namespace

std::size_t drawRelationshipDiagram(const RenderViewPort& viewport, const TalvorEconomy& economy,
                                    bool skipHidden)
{
    const DisplayFont* font = viewport.getFont(RendererOGL::MainFont);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    const Vector3& lookAt = viewport.info.lookAt;
    glTranslated(-lookAt.x, -lookAt.y, -lookAt.z);
    std::size_t namesPrinted = 0;
    if (!skipHidden) {
        forEachEntity(economy, [&](const TalvorEntity& entity) {
            namesPrinted += drawEntityNode(viewport, font, entity);
        });
        glPopMatrix();
        return namesPrinted;
    }
    // In a large diagram most entities lie off screen, and their names cost most; seen
    // edge on, most names lie behind others.
    const ClipVolume volume = ClipVolume::current();
    std::optional<TextCoverage> names = font ? nameCoverage() : std::nullopt;
    const TalvorEntity* last = nullptr;
    forEachEntity(economy, [&](const TalvorEntity& entity) {
        drawShownParts(volume, font, names ? &*names : nullptr, entity, namesPrinted);
        last = &entity;
    });
    // Left as the last entity left them, as if every one had been drawn.
    if (last) {
        setLineWidth(1.0f);
        setEntityColour(*last);
    }
    glPopMatrix();
    return namesPrinted;
}

bool drawEntityNode(const RenderViewPort&, const DisplayFont* font, const TalvorEntity& entity)
{
    const TalvorEntityData& data = entity.Data;
    setLineWidth(1.0f);
    setEntityColour(entity);
    const bool placed = finite3(data.X, data.Y, data.Z);
    if (placed) {
        drawSquare(data);
        glRasterPos3d(data.X, data.Y, data.Z);
        if (font) font->print(entity.Name);
    }
    for (const TalvorEntityLink& link : entity.Links) drawRoute(link.Route);
    return placed && font;
}
