#include "TalvorEntityDataTimeSeries.h"

#include <cstring>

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
    // Two quotients at a time; each is the same correctly rounded division as alone.
    using Pair = double __attribute__((vector_size(16)));
    const std::size_t n = Values.size();
    ScaledValues.resize(n);
    const double* from = Values.data();
    double* to = ScaledValues.data();
    const Pair divisor = {scale, scale};
    std::size_t j = 0;
    for (; j + 2 <= n; j += 2) {
        Pair v;
        std::memcpy(&v, from + j, sizeof v);
        v /= divisor;
        std::memcpy(to + j, &v, sizeof v);
    }
    for (; j < n; ++j) to[j] = from[j] / scale;
}
