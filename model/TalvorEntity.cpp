#include "TalvorEntity.h"

#include "PeriodRules.h"

TalvorEntity& TalvorEntity::operator=(const TalvorEntity& other)
{
    if (this == &other) return *this;
    Name = other.Name;
    Type = other.Type;
    Kind = other.Kind;
    GovName = other.GovName;
    Description = other.Description;
    MaxCash = other.MaxCash;
    Balance = other.Balance;
    Count = other.Count;
    ProfitMargin = other.ProfitMargin;
    TaxRate = other.TaxRate;
    InvestmentRate = other.InvestmentRate;
    StabilityTaxRate = other.StabilityTaxRate;
    StabilityPercent = other.StabilityPercent;
    R = other.R;
    G = other.G;
    B = other.B;
    Data = other.Data;
    Links = other.Links;
    // What the last run found pointed into the old links and registries.
    flowOrSeries_.clear();
    RunGovernment.forget();
    noConstantFlows_ = false;
    settledInFullAt_ = 0;
    return *this;
}

TalvorEntityDataTimeSeries& TalvorEntity::findSeries(const std::string& name)
{
    for (TalvorEntityLink& link : Links)
        if (link.Name == name) return link.Flow;
    return Data.getSeries(name);
}

TalvorEntityDataTimeSeries& TalvorEntity::findSeries(SeriesKey key)
{
    if (TalvorEntityDataTimeSeries* known = flowOrSeries_.find(key)) return *known;
    TalvorEntityDataTimeSeries* found = nullptr;
    for (TalvorEntityLink& link : Links)
        if (link.Name == seriesKeyName(key)) {
            found = &link.Flow;
            break;
        }
    if (!found) found = &Data.series(key);
    flowOrSeries_.remember(key, *found);
    return *found;
}

void TalvorEntity::startPeriod(uint32_t i)
{
    switch (Kind) {
    case EntityKind::Consumer: consumerStartPeriod(*this, i); break;
    case EntityKind::Producer: producerStartPeriod(*this, i); break;
    case EntityKind::Government: governmentStartPeriod(*this, i); break;
    }
}

void TalvorEntity::purchasePhase(uint32_t i)
{
    if (Kind == EntityKind::Consumer) consumerPurchases(*this, i);
}

void TalvorEntity::paymentPhase(uint32_t i)
{
    if (Kind == EntityKind::Consumer) consumerPayments(*this, i);
    if (Kind == EntityKind::Producer) producerRatesAndPrices(*this, i);
}

void TalvorEntity::populationPhase(uint32_t i)
{
    switch (Kind) {
    case EntityKind::Consumer: consumerPopulation(*this, i); break;
    case EntityKind::Producer: producerPayments(*this, i); break;
    case EntityKind::Government: governmentCashRelease(*this, i); break;
    }
}
