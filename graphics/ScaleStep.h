#pragma once

// The reference grid's steps for a zoom: k = log10(zoom) truncated toward zero, the large
// step 100 × 10^-k and the small one a tenth of it. Zoom 1 gives 100 and 10.
struct ScaleStep {
    double large = 100;
    double small = 10;

    static ScaleStep forZoom(double zoom);
};

// Far enough to hold the coarse grid from any camera distance.
inline double farPlaneFor(double distance, const ScaleStep& step) { return distance * 2 + step.large * 2000; }
