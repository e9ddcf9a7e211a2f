#include "TalvorEntity.h"

#include "SeriesAccess.h"
#include "SeriesNames.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The names as keys of the series map, in its order, made once rather than for every
// entity of every run.
std::vector<std::string> keysOf(std::span<const std::string_view> names)
{
    std::vector<std::string> keys(names.begin(), names.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// getSeries of each name, in one walk along the map since both are in the same order.
template <typename F>
void forEachSeriesNamed(std::map<std::string, TalvorEntityDataTimeSeries>& series,
                        std::span<const std::string> sortedNames, F&& f)
{
    auto it = series.begin();
    for (const std::string& name : sortedNames) {
        while (it != series.end() && it->first < name) ++it;
        if (it == series.end() || it->first != name) it = series.emplace_hint(it, name, TalvorEntityDataTimeSeries{});
        f(it->first, it->second);
    }
}

std::span<const std::string> seriesNamesOf(EntityKind kind)
{
    static const std::vector<std::string> consumer = keysOf(consumerSeriesNames);
    static const std::vector<std::string> producer = keysOf(producerSeriesNames);
    static const std::vector<std::string> government = keysOf(governmentSeriesNames);
    switch (kind) {
    case EntityKind::Consumer: return consumer;
    case EntityKind::Producer: return producer;
    case EntityKind::Government: return government;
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
    noConstantFlows_ = SeriesCache::enabled() &&
                       std::none_of(Links.begin(), Links.end(), [](const TalvorEntityLink& l) { return l.UseConstant; });
    std::span<const std::string> names;
    if (entityKindFromType(Type, Kind)) names = seriesNamesOf(Kind);
    forEachSeriesNamed(Data.Series, names, [&](const std::string& name, TalvorEntityDataTimeSeries& s) {
        s.resizeValues(n);
        s.R = R;
        s.G = G;
        s.B = B;
        s.Name = name;
    });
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
