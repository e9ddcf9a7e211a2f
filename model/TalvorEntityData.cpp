#include "TalvorEntityData.h"

TalvorEntityDataTimeSeries& TalvorEntityData::getSeries(const std::string& name)
{
    auto it = Series.lower_bound(name);
    if (it == Series.end() || it->first != name) it = Series.emplace_hint(it, name, TalvorEntityDataTimeSeries{});
    return it->second;
}

TalvorEntityDataTimeSeries& TalvorEntityData::lookUpAndRemember(SeriesKey key)
{
    TalvorEntityDataTimeSeries& found = getSeries(std::string(seriesKeyName(key)));
    cache_.remember(key, found);
    return found;
}

void TalvorEntityData::pinRunValues(std::size_t n)
{
    for (std::size_t k = 0; k < SeriesKeyCount; ++k) {
        const SeriesKey key = static_cast<SeriesKey>(k);
        TalvorEntityDataTimeSeries* found = cache_.find(key);
        if (found && found->Values.size() >= n) runValues_.pin(key, found->Values.data());
    }
}

void TalvorEntityData::computeAnchors()
{
    InAnchor = {X + 1, Y + 0.5, Z};
    OutAnchor = {X + 1, Y - 0.5, Z};
    Anchors = {
        {X + 1, Y + 0.5, Z},   {X - 1, Y + 0.5, Z},   {X - 0.5, Y + 1, Z}, {X - 0.5, Y - 1, Z},
        {X + 1, Y - 0.5, Z},   {X - 1, Y - 0.5, Z},   {X + 0.5, Y + 1, Z}, {X + 0.5, Y - 1, Z},
    };
}
