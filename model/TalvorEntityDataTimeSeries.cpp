#include "TalvorEntityDataTimeSeries.h"

void TalvorEntityDataTimeSeries::growTo(std::size_t n)
{
    Values.resize(n, 0.0);
}

void TalvorEntityDataTimeSeries::resizeValues(std::size_t n)
{
    Values.resize(n, 0.0);
}

void TalvorEntityDataTimeSeries::rescale(double scale)
{
    ScaledValues.resize(Values.size());
    for (std::size_t j = 0; j < Values.size(); ++j) ScaledValues[j] = Values[j] / scale;
}
