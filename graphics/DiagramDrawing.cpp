#include "DiagramDrawing.h"

#include "ClipVolume.h"
#include "DisplayFont.h"
#include "ForEachEntity.h"
#include "RenderViewPort.h"
#include "RendererOGL.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

bool finite3(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// A route whose size is not a multiple of three has its incomplete last point dropped;
// a non-finite point ends one strip and the next finite point starts another, so one bad
// value cannot draw a line across the whole scene.
void drawSquare()
{
    glBegin(GL_LINE_LOOP);
    glVertex3d(-1, -1, 0);
    glVertex3d(-1, 1, 0);
    glVertex3d(1, 1, 0);
    glVertex3d(1, -1, 0);
    glEnd();
}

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

// What drawEntityNode draws of the entity, less the parts that lie wholly off screen and
// so would draw nothing. Returns whether anything was drawn.
bool drawShownParts(const ClipVolume& volume, const DisplayFont* font, const TalvorEntity& entity)
{
    const TalvorEntityData& at = entity.Data;
    const bool placed = finite3(at.X, at.Y, at.Z);
    const bool square = placed && squareMayShow(volume, at);
    const bool name = placed && font && volume.mayHold(at.X, at.Y, at.Z);
    bool begun = false;
    auto begin = [&] {
        if (begun) return;
        glLineWidth(1.0f);
        glColor4ub(entity.R, entity.G, entity.B, 255);
        begun = true;
    };
    if (square || name) {
        begin();
        glPushMatrix();
        glTranslated(at.X, at.Y, at.Z);
        if (square) drawSquare();
        if (name) {
            glRasterPos2d(0, 0);
            font->print(entity.Name);
        }
        glPopMatrix();
    }
    for (const TalvorEntityLink& link : entity.Links) {
        if (!volume.mayShowAny(link.Route.data(), link.Route.size() / 3)) continue;
        begin();
        drawRoute(link.Route);
    }
    return begun;
}

}  // namespace

void drawRelationshipDiagram(const RenderViewPort& viewport, const TalvorEconomy& economy,
                             bool skipHidden)
{
    const DisplayFont* font = viewport.getFont(RendererOGL::MainFont);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    const Vector3& lookAt = viewport.info.lookAt;
    glTranslated(-lookAt.x, -lookAt.y, -lookAt.z);
    if (!skipHidden) {
        forEachEntity(economy, [&](const TalvorEntity& entity) { drawEntityNode(viewport, font, entity); });
        glPopMatrix();
        return;
    }
    // In a large diagram most entities lie off screen, and their names cost most.
    const ClipVolume volume = ClipVolume::current();
    const TalvorEntity* last = nullptr;
    forEachEntity(economy, [&](const TalvorEntity& entity) {
        drawShownParts(volume, font, entity);
        last = &entity;
    });
    // Left as the last entity left them, as if every one had been drawn.
    if (last) {
        glLineWidth(1.0f);
        glColor4ub(last->R, last->G, last->B, 255);
    }
    glPopMatrix();
}

void drawEntityNode(const RenderViewPort&, const DisplayFont* font, const TalvorEntity& entity)
{
    const TalvorEntityData& data = entity.Data;
    glLineWidth(1.0f);
    glColor4ub(entity.R, entity.G, entity.B, 255);
    if (finite3(data.X, data.Y, data.Z)) {
        glPushMatrix();
        glTranslated(data.X, data.Y, data.Z);
        drawSquare();
        glRasterPos2d(0, 0);
        if (font) font->print(entity.Name);
        glPopMatrix();
    }
    for (const TalvorEntityLink& link : entity.Links) drawRoute(link.Route);
}
