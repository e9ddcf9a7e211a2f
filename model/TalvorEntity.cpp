/*
 * Implements copy assignment of an entity and its series look-up by name, which checks link flows
 * before data series.
 */
#include "TalvorEntity.h"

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
    return *this;
}

TalvorEntityDataTimeSeries& TalvorEntity::findSeries(const std::string& name)
{
    // A link whose name matches shadows a data series of that name. Failing any match, getSeries
    // creates the series, so a misspelt name yields a new empty series.
    for (TalvorEntityLink& link : Links)
        if (link.Name == name) return link.Flow;
    return Data.getSeries(name);
}
