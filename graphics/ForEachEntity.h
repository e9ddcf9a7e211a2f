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
