#pragma once

// Internal: visit every entity of one registry in key order.

#include "TalvorEconomy.h"

template <typename F>
void forEachIn(EntityRegistry& registry, F&& f)
{
    for (auto& [name, entity] : registry) f(entity);
}

template <typename F>
void forEachIn(GroupedEntityRegistry& registry, F&& f)
{
    for (auto& [govName, group] : registry)
        for (auto& [name, entity] : group) f(entity);
}
