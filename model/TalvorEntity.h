#pragma once

#include "EntityKind.h"
#include "TalvorEntityData.h"
#include "TalvorEntityLink.h"

#include <cstdint>
#include <string>
#include <vector>

// One economic agent: a consumer, a producer or a government. The run reads it through
// the compiled model and writes only its series, link flows and product prices back.
class TalvorEntity {
public:
    TalvorEntity() = default;
    TalvorEntity(const TalvorEntity& other) = default;
    // Copies the loaded fields; keeps this entity's LinkAmounts and Visible.
    TalvorEntity& operator=(const TalvorEntity& other);
    virtual ~TalvorEntity() = default;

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

    // The flow of the first link of that name, else Data.getSeries(name).
    TalvorEntityDataTimeSeries& findSeries(const std::string& name);
};
