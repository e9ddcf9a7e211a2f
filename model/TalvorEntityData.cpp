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
    // Both the map and the key names are in name order: one walk along each.
    auto it = Series.begin();
    for (std::size_t k = 0; k < SeriesKeyCount && it != Series.end(); ++k) {
        const std::string_view name = SeriesKeyNames[k];
        while (it != Series.end() && std::string_view(it->first) < name) ++it;
        if (it != Series.end() && it->first == name && it->second.Values.size() >= n)
            runValues_.pin(static_cast<SeriesKey>(k), it->second.Values.data());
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
