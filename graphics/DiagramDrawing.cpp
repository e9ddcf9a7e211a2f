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

}  // namespace

void drawRelationshipDiagram(const RenderViewPort& viewport, const TalvorEconomy& economy,
                             bool skipHiddenNames)
{
    const DisplayFont* font = viewport.getFont(RendererOGL::MainFont);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    const Vector3& lookAt = viewport.info.lookAt;
    glTranslated(-lookAt.x, -lookAt.y, -lookAt.z);
    // Names are by far the dearest part of a large diagram, and most lie off screen.
    const ClipVolume volume = ClipVolume::current();
    forEachEntity(economy, [&](const TalvorEntity& entity) {
        const TalvorEntityData& at = entity.Data;
        const bool shown = !skipHiddenNames || volume.mayHold(at.X, at.Y, at.Z);
        drawEntityNode(viewport, shown ? font : nullptr, entity);
    });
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
        glBegin(GL_LINE_LOOP);
        glVertex3d(-1, -1, 0);
        glVertex3d(-1, 1, 0);
        glVertex3d(1, 1, 0);
        glVertex3d(1, -1, 0);
        glEnd();
        glRasterPos2d(0, 0);
        if (font) font->print(entity.Name);
        glPopMatrix();
    }
    for (const TalvorEntityLink& link : entity.Links) drawRoute(link.Route);
}
