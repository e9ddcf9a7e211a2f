/*
 * Provides find-or-create for named series, and the diagram anchor points derived from the
 * entity's position.
 */
#include "TalvorEntityData.h"

TalvorEntityDataTimeSeries& TalvorEntityData::getSeries(const std::string& name)
{
    // lower_bound yields both the hit and the insertion hint, so a missing name costs one search.
    auto it = Series.lower_bound(name);
    if (it == Series.end() || it->first != name) it = Series.emplace_hint(it, name, TalvorEntityDataTimeSeries{});
    return it->second;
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
