/*
 * Finds which entity's diagram square lies under a window pixel by repeating the scene's
 * transforms on the CPU instead of asking GL. Projection turns a world point into window pixels
 * and eye depth. entityAtPixel projects each entity's four corners and rejects a square with any
 * corner outside the near-to-far range. It then tests the pixel against the projected
 * quadrilateral with inside, and keeps the match whose centre is nearest on screen, then nearest
 * in depth.
 */
#include "DiagramPick.h"

#include "ForEachEntity.h"
#include "RenderViewPort.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Window position and eye distance of world points, through the transforms drawScene and
// the diagram apply: camera, the step back, the zoom, then the look-at point to the origin.
class Projection {
public:
    explicit Projection(const RenderViewPort& viewport) : v_(viewport)
    {
        const ViewPortInfo& info = viewport.info;
        // fovY is in degrees, so this is the cotangent of half the vertical field: fovY 90 gives
        // tan 45° = 1, so focal is 1.
        focal_ = 1.0 / std::tan(info.fovY * Pi / 360.0);
        back_ = viewport.camera.row2();
    }

    struct Point {
        double x = 0, y = 0;  // window pixels, y up
        double depth = 0;     // distance in front of the eye
        bool visible = false;
    };

    Point operator()(double wx, double wy, double wz) const
    {
        const ViewPortInfo& info = v_.info;
        const double z = info.zoom;
        const double q[3] = {(wx - info.lookAt.x) * z - back_.x * info.distance,
                             (wy - info.lookAt.y) * z - back_.y * info.distance,
                             (wz - info.lookAt.z) * z - back_.z * info.distance};
        double eye[3];
        const Matrix44f& c = v_.camera;
        for (int row = 0; row < 3; ++row)
            eye[row] = c.at(row, 0) * q[0] + c.at(row, 1) * q[1] + c.at(row, 2) * q[2] + c.at(row, 3);
        Point p;
        // The camera looks down negative eye z, so points in front of it get a positive depth.
        p.depth = -eye[2];
        p.visible = std::isfinite(p.depth) && p.depth >= info.nearPlane && p.depth <= info.farPlane;
        if (!p.visible) return p;
        // A non-positive aspect is taken as 1, so the divide below can neither flip sides nor blow
        // up.
        const double aspect = info.aspect > 0 ? info.aspect : 1.0;
        // Perspective divide to the -1..1 range, then to pixels: a point whose eye x equals depth
        // × aspect / focal lands at 1, which gives x = width.
        p.x = (focal_ / aspect * eye[0] / p.depth + 1) * info.width / 2;
        p.y = (focal_ * eye[1] / p.depth + 1) * info.height / 2;
        p.visible = std::isfinite(p.x) && std::isfinite(p.y);
        return p;
    }

private:
    const RenderViewPort& v_;
    double focal_ = 1;
    Vector3 back_;
};

// Whether (x, y) lies in the convex quadrilateral, its edges included.
bool inside(const std::array<Projection::Point, 4>& corners, double x, double y)
{
    bool anyPositive = false, anyNegative = false;
    for (std::size_t k = 0; k < 4; ++k) {
        const Projection::Point& a = corners[k];
        const Projection::Point& b = corners[(k + 1) % 4];
        // The sign of this cross product says which side of edge a→b the pixel lies on. A pixel on
        // an edge gives zero and counts for neither side, so only mixed signs mean outside.
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        anyPositive = anyPositive || cross > 0;
        anyNegative = anyNegative || cross < 0;
    }
    return !(anyPositive && anyNegative);
}

}  // namespace

const TalvorEntity* entityAtPixel(const RenderViewPort& viewport, const TalvorEconomy& economy, double x, double y)
{
    const Projection project(viewport);
    const TalvorEntity* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    double bestDepth = std::numeric_limits<double>::infinity();
    forEachEntity(economy, [&](const TalvorEntity& entity) {
        const TalvorEntityData& at = entity.Data;
        if (!std::isfinite(at.X) || !std::isfinite(at.Y) || !std::isfinite(at.Z)) return;
        // The corners in drawing order, so the quadrilateral's edges are the square's.
        const std::array<Projection::Point, 4> corners{project(at.X - 1, at.Y - 1, at.Z), project(at.X - 1, at.Y + 1, at.Z),
                                                       project(at.X + 1, at.Y + 1, at.Z), project(at.X + 1, at.Y - 1, at.Z)};
        // A square with a corner behind the eye or past a plane cannot be projected as a whole, so
        // one invisible corner drops the entity.
        for (const Projection::Point& corner : corners)
            if (!corner.visible) return;
        if (!inside(corners, x, y)) return;
        const Projection::Point centre = project(at.X, at.Y, at.Z);
        const double distance = std::hypot(centre.x - x, centre.y - y);
        // The comparison is strict, so when two entities tie on both distance and depth, the one
        // met first is kept.
        if (distance < bestDistance || (distance == bestDistance && centre.depth < bestDepth)) {
            best = &entity;
            bestDistance = distance;
            bestDepth = centre.depth;
        }
    });
    return best;
}
