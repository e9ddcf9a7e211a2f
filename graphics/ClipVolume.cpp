#include "ClipVolume.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Far wider than the difference between this double arithmetic and GL's single precision.
constexpr double Slack = 1e-3;
// Pixels a one-pixel line may reach beyond its geometry, with room to spare.
constexpr double SideMarginPixels = 4;

}  // namespace

ClipVolume ClipVolume::current()
{
    double p[16];
    double mv[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    ClipVolume volume;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // No viewport to speak of: never rule anything out by its sides.
    volume.marginX_ = viewport[2] > 0 ? 2 * SideMarginPixels / viewport[2] : 1e300;
    volume.marginY_ = viewport[3] > 0 ? 2 * SideMarginPixels / viewport[3] : 1e300;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[k * 4 + row] * mv[col * 4 + k];
            volume.m_[col * 4 + row] = sum;
        }
    return volume;
}

void ClipVolume::clip(double x, double y, double z, double c[4]) const
{
    for (int row = 0; row < 4; ++row) c[row] = m_[row] * x + m_[4 + row] * y + m_[8 + row] * z + m_[12 + row];
}

bool ClipVolume::mayHold(double x, double y, double z) const
{
    double c[4];
    clip(x, y, z, c);
    for (double v : c)
        if (!std::isfinite(v)) return true;   // GL's call
    const double w = c[3];
    if (w < -Slack) return false;
    const double limit = std::fabs(w) * (1 + Slack) + Slack;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) > limit) return false;
    return true;
}

// Each face widened by the margin is a plane in clip coordinates, so a strip whose points
// all lie beyond one of them lies beyond it all along.
bool ClipVolume::mayShowAny(const double* xyz, std::size_t points) const
{
    bool beyond[6] = {true, true, true, true, true, true};
    bool any = false;
    for (std::size_t i = 0; i < points; ++i) {
        const double* p = xyz + 3 * i;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        double c[4];
        clip(p[0], p[1], p[2], c);
        for (double v : c)
            if (!std::isfinite(v)) return true;   // GL's call
        any = true;
        const double w = c[3];
        const double sx = w * (1 + marginX_), sy = w * (1 + marginY_);
        // Room for GL's single precision, which only widens what counts as inside.
        const double sxSlack = Slack * (std::fabs(w) + std::fabs(c[0])) + Slack;
        const double sySlack = Slack * (std::fabs(w) + std::fabs(c[1])) + Slack;
        const double szSlack = Slack * (std::fabs(w) + std::fabs(c[2])) + Slack;
        const double inside[6] = {sx - c[0] + sxSlack, sx + c[0] + sxSlack, sy - c[1] + sySlack,
                                  sy + c[1] + sySlack, w - c[2] + szSlack,  w + c[2] + szSlack};
        for (int k = 0; k < 6; ++k) beyond[k] = beyond[k] && inside[k] < 0;
    }
    if (!any) return false;
    for (bool b : beyond)
        if (b) return false;
    return true;
}
