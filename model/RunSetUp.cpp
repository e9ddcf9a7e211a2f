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
    // The series map may have been refilled since the last run.
    Data.forgetCachedSeries();
    flowOrSeries_.clear();
    CountStartedAt = 0;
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
        link.RunProduct.set(link.findProduct());
        link.R = R;
        link.G = G;
        link.B = B;
    }

    Data.series(SeriesKey::Balance).Visible = true;
    setValue(Data, SeriesKey::Balance, 0, Balance);
    setValue(Data, SeriesKey::Count, 0, Count);
    setValue(Data, SeriesKey::StabilityTaxRate, 0, StabilityTaxRate);
    setValue(Data, SeriesKey::StabilityPercent, 0, StabilityPercent);
    switch (Kind) {
    case EntityKind::Consumer:
        setValue(Data, SeriesKey::Price, 0, 0);
        setValue(Data, SeriesKey::TaxRate, 0, TaxRate);
        break;
    case EntityKind::Producer:
        setValue(Data, SeriesKey::TaxRate, 0, TaxRate);
        setValue(Data, SeriesKey::ProductPrice, 0, 0);
        setValue(Data, SeriesKey::ProfitMargin, 0, ProfitMargin);
        setValue(Data, SeriesKey::InvestmentRate, 0, InvestmentRate);
        break;
    case EntityKind::Government:
        setValue(Data, SeriesKey::TotalCash, 0, MaxCash);
        break;
    }

    for (TalvorEntityLink& link : Links) {
        link.Flow.resizeValues(n);
        if (link.UseConstant) link.Flow.valueAt(0) = link.LinkValue;
    }
}
