#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One named series of doubles, one value per period (period 0 is the initial state).
class TalvorEntityDataTimeSeries {
public:
    TalvorEntityDataTimeSeries() = default;
    TalvorEntityDataTimeSeries(const TalvorEntityDataTimeSeries&) = default;
    TalvorEntityDataTimeSeries(TalvorEntityDataTimeSeries&&) = default;
    TalvorEntityDataTimeSeries& operator=(const TalvorEntityDataTimeSeries&) = default;
    TalvorEntityDataTimeSeries& operator=(TalvorEntityDataTimeSeries&&) = default;
    virtual ~TalvorEntityDataTimeSeries() = default;

    std::string Name;
    uint8_t R = 0, G = 0, B = 0;
    std::vector<double> Values;
    std::vector<double> ScaledValues;
    bool Visible = false;

    // Values as the model file gave them; every run starts again from these.
    std::vector<double> LoadedValues;

    // The slot of period i. A series that is too short grows with zeros first, so a rule
    // that addresses a series the run set-up did not size never reaches outside it.
    // Do not hold the reference across another valueAt on the same series.
    double& valueAt(std::size_t i)
    {
        if (i >= Values.size()) [[unlikely]]
            growTo(i + 1);
        return Values[i];
    }
    // Value of period i, or 0 when the series does not hold it; never grows the series.
    double valueOr0(std::size_t i) const { return i < Values.size() ? Values[i] : 0.0; }

    void resizeValues(std::size_t n);
    // Back to LoadedValues. Scaled values stay until the run's end replaces them, which
    // then needs no fresh memory.
    void restoreLoaded() { Values = LoadedValues; }
    void rescale(double scale);

private:
    void growTo(std::size_t n);
};
