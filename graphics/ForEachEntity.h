#pragma once

#include "TalvorEconomy.h"

// Every entity in drawing order: governments, then consumers by government and name,
// then producers the same way. Later entities are drawn over earlier ones.
template <typename Economy, typename Visit>
void forEachEntity(Economy& economy, Visit&& visit)
{
    for (auto& [name, entity] : economy.governments) visit(entity);
    for (auto& [gov, group] : economy.consumers)
        for (auto& [name, entity] : group) visit(entity);
    for (auto& [gov, group] : economy.producers)
        for (auto& [name, entity] : group) visit(entity);
}

// The series the time graph plots, in drawing order: each visible series with values of
// each visible entity; wide marks each entity's first.
template <typename Economy, typename Visit>
void forEachPlottedSeries(const Economy& economy, Visit&& visit)
{
    forEachEntity(economy, [&](const TalvorEntity& entity) {
        if (!entity.Visible) return;
        bool wide = true;
        for (const auto& [name, series] : entity.Data.Series) {
            if (!series.Visible || series.ScaledValues.empty()) continue;
            visit(entity, series, wide);
            wide = false;
        }
    });
}
