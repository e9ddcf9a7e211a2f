#pragma once

#include "TalvorEconomy.h"

#include <cstdint>
#include <vector>

// What a run changes of an economy (every series and link flow, the products' running
// prices and units, the settings the set-up derives), taken before a run so that a run
// that is cancelled or fails can be undone and the results of the one before it stay.
class RunSnapshot {
public:
    explicit RunSnapshot(TalvorEconomy& economy);
    // Puts everything taken back. The registries must still hold the same entities.
    void restore();

private:
    struct SeriesState {
        TalvorEntityDataTimeSeries* series;
        std::vector<double> values;
        std::vector<double> scaled;
        bool visible;
    };
    struct ProductState {
        TalvorProduct* product;
        double unitPrice, soldUnits, wageRate, labourUnits;
    };

    TalvorEconomy& economy_;
    std::vector<SeriesState> series_;
    std::vector<ProductState> products_;
    int32_t timescale_;
    double dataYears_;
    double maxCash_;
    double maxTotalCash_;
    std::vector<double> timeAxis_;
    int32_t periodCount_;
};
