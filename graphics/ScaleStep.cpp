/*
 * Derives grid steps from a zoom; zoom 0.05 gives k = -1, steps 1000 and 100.
 */
#include "ScaleStep.h"

#include <cmath>

ScaleStep ScaleStep::forZoom(double zoom)
{
    const double k = std::trunc(std::log10(zoom));
    ScaleStep step;
    step.large = 100 * std::pow(10.0, -k);
    step.small = step.large / 10;
    return step;
}
