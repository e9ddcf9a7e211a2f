#include "TalvorEntity.h"

#include "SeriesAccess.h"
#include "SeriesNames.h"

#include <algorithm>
#include <map>
#include <optional>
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

using SeriesMap = std::map<std::string, TalvorEntityDataTimeSeries>;

// One walk along the map, which is in name order like the names: getSeries of each name
// and `named` on it, and `each` on every series of the map, those just made included.
template <typename Each, typename Named>
void walkSeries(SeriesMap& series, std::span<const std::string> sortedNames, Each&& each, Named&& named)
{
    auto it = series.begin();
    for (const std::string& name : sortedNames) {
        for (; it != series.end() && it->first < name; ++it) each(it->first, it->second);
        if (it == series.end() || it->first != name) it = series.emplace_hint(it, name, TalvorEntityDataTimeSeries{});
        each(it->first, it->second);
        named(it->first, it->second);
        ++it;
    }
    for (; it != series.end(); ++it) each(it->first, it->second);
}

// The keys of the names met in name order, found by walking the key names alongside.
class KeyWalk {
public:
    // The key of `name`, which must not come before the previous name asked for.
    std::optional<SeriesKey> keyOf(std::string_view name)
    {
        while (next_ < SeriesKeyCount && SeriesKeyNames[next_] < name) ++next_;
        if (next_ < SeriesKeyCount && SeriesKeyNames[next_] == name) return static_cast<SeriesKey>(next_);
        return std::nullopt;
    }

private:
    std::size_t next_ = 0;
};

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

void TalvorEntity::prepareForRun(uint32_t n, bool restoring)
{
    // The series map may have been refilled since the last run.
    Data.forgetCachedSeries();
    flowOrSeries_.clear();
    CountStartedAt = 0;
    settledInFullAt_ = 0;
    noConstantFlows_ = SeriesCache::enabled() &&
                       std::none_of(Links.begin(), Links.end(), [](const TalvorEntityLink& l) { return l.UseConstant; });
    std::span<const std::string> names;
    if (entityKindFromType(Type, Kind)) names = seriesNamesOf(Kind);
    KeyWalk keys;
    auto each = [&](const std::string& name, TalvorEntityDataTimeSeries& s) {
        // A series made by an earlier run keeps its map node (others point at it) and
        // returns to what was loaded for it, which is nothing.
        if (restoring) s.restoreLoaded();
        if (std::optional<SeriesKey> key = keys.keyOf(name)) Data.rememberSeries(*key, s);
    };
    walkSeries(Data.Series, names, each, [&](const std::string& name, TalvorEntityDataTimeSeries& s) {
        s.resizeValues(n);
        s.R = R;
        s.G = G;
        s.B = B;
        s.Name = name;
    });
    if (restoring) restoreLoadedLinksAndProducts();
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
