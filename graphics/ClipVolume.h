#pragma once

#include <cstddef>

// The clip volume of the current projection and modelview, for leaving out text whose raster
// position GL would find invalid: a bitmap at an invalid raster position draws nothing.
class ClipVolume {
public:
    // Reads both matrices from the current context.
    static ClipVolume current();

    // False only when (x, y, z) in object coordinates lies clearly outside the volume or
    // behind the eye; points on or near its faces count as inside, so that GL decides them.
    bool mayHold(double x, double y, double z) const;

    // False only when all the points (x, y, z after one another) lie clearly beyond one
    // face, by several pixels on the sides: a line through them then draws nothing. Points
    // that are not finite, which are never drawn, do not count.
    bool mayShowAny(const double* xyz, std::size_t points) const;

private:
    void clip(double x, double y, double z, double c[4]) const;

    double m_[16] = {};   // projection × modelview, column-major
    double marginX_ = 0;  // the side margin as a share of the half width and height
    double marginY_ = 0;
};
