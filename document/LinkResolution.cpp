/*
 * Resolves every entity's links against an EntityIndex. Each link's target is looked up by
 * government and name; the link's Source is set to its owner's data, and its route is built toward
 * the target's data. A link whose target is missing is reported to the observer, if one is given,
 * and left unresolved while the walk goes on.
 */
#include "LinkResolution.h"

#include "EntityIndex.h"

namespace {

// x, y and z of the seven points of a route: reserved at once, not grown point by point.
constexpr std::size_t RouteValues = 7 * 3;

void resolveEntityLinks(const EntityIndex& index, TalvorEntity& owner, LoadObserver* observer)
{
    for (TalvorEntityLink& link : owner.Links) {
        TalvorEntity* target = index.entity(link.LinkToGov, link.LinkTo);
        if (target == nullptr) {
            if (observer != nullptr) {
                observer->linkNotFound(owner.Name + " " + link.LinkToGov + " " + link.LinkTo);
            }
            continue;
        }
        link.Source = &owner.Data;
        // Reserving the route's full size first keeps buildRoute's appends from reallocating.
        link.Route.reserve(RouteValues);
        link.buildRoute(target->Data);
    }
}

void resolveGroup(const EntityIndex& index, GroupedEntityRegistry& group, LoadObserver* observer)
{
    for (auto& [govName, entities] : group) {
        for (auto& [name, entity] : entities) {
            resolveEntityLinks(index, entity, observer);
        }
    }
}

}  // namespace

void resolveLinks(TalvorEconomy& economy, const EntityIndex& index, LoadObserver* observer)
{
    for (auto& [name, government] : economy.governments) {
        resolveEntityLinks(index, government, observer);
    }
    resolveGroup(index, economy.consumers, observer);
    resolveGroup(index, economy.producers, observer);
}
