#pragma once

#include "EntityKind.h"
#include "RunReference.h"
#include "TalvorEntityData.h"
#include "TalvorEntityLink.h"

#include <cstdint>
#include <string>
#include <vector>

// One economic agent: a consumer, a producer or a government.
class TalvorEntity {
    // Read by every settlement, so it shares the first cache line with Kind and Links.
    // Set by the run set-up when no link holds a constant flow, so settling skips them.
    bool noConstantFlows_ = false;
    // The period whose settlement found the money enough for every expense; see settleAgain.
    uint32_t settledInFullAt_ = 0;

public:
    TalvorEntity() = default;
    TalvorEntity(const TalvorEntity& other) = default;
    // Copies the loaded fields; keeps this entity's LinkAmounts and Visible.
    TalvorEntity& operator=(const TalvorEntity& other);
    virtual ~TalvorEntity() = default;

    // What every period reads comes first, near the entity's series values below.
    EntityKind Kind = EntityKind::Producer;
    std::vector<TalvorEntityLink> Links;
    std::vector<double> LinkAmounts;
    TalvorEntityData Data;
    std::string Name;
    std::string GovName;
    std::string Type;
    std::string Description;
    uint8_t R = 0, G = 0, B = 0;
    double MaxCash = 0;
    double Balance = 0;
    double Count = 0;
    double ProfitMargin = 0;
    double TaxRate = 0;
    double InvestmentRate = 0;
    double StabilityTaxRate = 0;
    double StabilityPercent = 0;
    bool Visible = true;

    // Found by the run set-up: the government a consumer counts towards (not owned), and
    // the last period in which this government's count was started afresh.
    RunReference<TalvorEntity> RunGovernment;
    uint32_t CountStartedAt = 0;

    // The flow of the first link of that name, else Data.getSeries(name).
    TalvorEntityDataTimeSeries& findSeries(const std::string& name);
    TalvorEntityDataTimeSeries& findSeries(SeriesKey key);

    // Per-entity run set-up for n periods: the kind's series, colours, period 0. Restoring,
    // every series, link flow and product first returns to what was loaded.
    void prepareForRun(uint32_t n, bool restoring = false);
    // Asks for what a period reads first of this entity, ahead of its use; changes nothing.
    void prefetchRunState() const
    {
        __builtin_prefetch(this);
        Data.prefetchRunValues();
    }
    // Period settlement: balance from inflows and expenses, short entities' flows scaled.
    void settle(uint32_t i);
    // settle(i) once more in the same period, after other entities' settlements, which
    // change nothing it reads. Repeating one that found the money enough changes nothing.
    void settleAgain(uint32_t i);

    // The four phases of a period; each branches on Kind.
    void startPeriod(uint32_t i);
    void purchasePhase(uint32_t i);
    void paymentPhase(uint32_t i);
    void populationPhase(uint32_t i);

private:
    void restoreLoadedLinksAndProducts();
    SeriesCache flowOrSeries_;  // what findSeries(key) found this run
};
