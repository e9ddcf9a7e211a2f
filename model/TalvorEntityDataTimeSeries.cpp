#include "TalvorEntityDataTimeSeries.h"

// Value-initialised growth is zeros, and fills as one block.
void TalvorEntityDataTimeSeries::growTo(std::size_t n)
{
    Values.resize(n);
}

void TalvorEntityDataTimeSeries::resizeValues(std::size_t n)
{
    Values.resize(n);
}

void TalvorEntityDataTimeSeries::rescale(double scale)
{
    ScaledValues.resize(Values.size());
    const double* __restrict from = Values.data();
    double* __restrict to = ScaledValues.data();
    for (std::size_t j = 0, n = Values.size(); j < n; ++j) to[j] = from[j] / scale;
}
