#pragma once

#include "TalvorEconomy.h"

#include <cstdint>
#include <vector>

// What a stopped run changes of an economy's results: a run puts its values into the
// series only when it ends, but one that stops clears every scaled series. Taken before a
// run, so that a run that is cancelled or fails leaves the results of the one before.
class RunSnapshot {
public:
    explicit RunSnapshot(TalvorEconomy& economy);
    // Puts everything taken back. The registries must still hold the same entities.
    void restore();

private:
    struct Scaled {
        TalvorEntityDataTimeSeries* series;
        std::vector<double> values;
    };

    TalvorEconomy& economy_;
    std::vector<Scaled> scaled_;
    double maxCash_;
    double maxTotalCash_;
};
