#include "ClipVolume.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Far wider than the difference between this double arithmetic and GL's single precision.
constexpr double Slack = 1e-3;

}  // namespace

ClipVolume ClipVolume::current()
{
    double p[16];
    double mv[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    ClipVolume volume;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[k * 4 + row] * mv[col * 4 + k];
            volume.m_[col * 4 + row] = sum;
        }
    return volume;
}

bool ClipVolume::mayHold(double x, double y, double z) const
{
    double c[4];
    for (int row = 0; row < 4; ++row) c[row] = m_[row] * x + m_[4 + row] * y + m_[8 + row] * z + m_[12 + row];
    for (double v : c)
        if (!std::isfinite(v)) return true;   // GL's call
    const double w = c[3];
    if (w < -Slack) return false;
    const double limit = std::fabs(w) * (1 + Slack) + Slack;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) > limit) return false;
    return true;
}
