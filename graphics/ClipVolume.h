#pragma once

// The clip volume of the current projection and modelview, for leaving out text whose raster
// position GL would find invalid: a bitmap at an invalid raster position draws nothing.
class ClipVolume {
public:
    // Reads both matrices from the current context.
    static ClipVolume current();

    // False only when (x, y, z) in object coordinates lies clearly outside the volume or
    // behind the eye; points on or near its faces count as inside, so that GL decides them.
    bool mayHold(double x, double y, double z) const;

private:
    double m_[16] = {};   // projection × modelview, column-major
};
