#include "TalvorEntity.h"

#include "SeriesAccess.h"
#include "SeriesNames.h"

#include <span>
#include <string_view>

namespace {

std::span<const std::string_view> seriesNamesOf(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return consumerSeriesNames;
    case EntityKind::Producer: return producerSeriesNames;
    case EntityKind::Government: return governmentSeriesNames;
    }
    return {};
}

}  // namespace

void TalvorEntity::prepareForRun(uint32_t n)
{
    std::span<const std::string_view> names;
    if (entityKindFromType(Type, Kind)) names = seriesNamesOf(Kind);
    for (std::string_view name : names) {
        TalvorEntityDataTimeSeries& s = Data.getSeries(std::string(name));
        s.resizeValues(n);
        s.R = R;
        s.G = G;
        s.B = B;
        s.Name = name;
    }
    for (TalvorEntityLink& link : Links) {
        link.Flow.resizeValues(n);
        link.R = R;
        link.G = G;
        link.B = B;
    }

    Data.getSeries("Balance").Visible = true;
    setValue(Data, "Balance", 0, Balance);
    setValue(Data, "Count", 0, Count);
    setValue(Data, "StabilityTaxRate", 0, StabilityTaxRate);
    setValue(Data, "StabilityPercent", 0, StabilityPercent);
    switch (Kind) {
    case EntityKind::Consumer:
        setValue(Data, "Price", 0, 0);
        setValue(Data, "TaxRate", 0, TaxRate);
        break;
    case EntityKind::Producer:
        setValue(Data, "TaxRate", 0, TaxRate);
        setValue(Data, "ProductPrice", 0, 0);
        setValue(Data, "ProfitMargin", 0, ProfitMargin);
        setValue(Data, "InvestmentRate", 0, InvestmentRate);
        break;
    case EntityKind::Government:
        setValue(Data, "TotalCash", 0, MaxCash);
        break;
    }

    for (TalvorEntityLink& link : Links) {
        link.Flow.resizeValues(n);
        if (link.UseConstant) link.Flow.valueAt(0) = link.LinkValue;
    }
}
