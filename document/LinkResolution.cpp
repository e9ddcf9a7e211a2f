#include "LinkResolution.h"

namespace {

// x, y and z of the seven points of a route: reserved at once, not grown point by point.
constexpr std::size_t RouteValues = 7 * 3;

void resolveEntityLinks(TalvorEconomy& economy, TalvorEntity& owner, LoadObserver* observer)
{
    for (TalvorEntityLink& link : owner.Links) {
        TalvorEntity* target = economy.findEntity(link.LinkToGov, link.LinkTo);
        if (target == nullptr) {
            if (observer != nullptr) {
                observer->linkNotFound(owner.Name + " " + link.LinkToGov + " " + link.LinkTo);
            }
            continue;
        }
        link.Source = &owner.Data;
        link.Route.reserve(RouteValues);
        link.buildRoute(target->Data);
    }
}

void resolveGroup(TalvorEconomy& economy, GroupedEntityRegistry& group, LoadObserver* observer)
{
    for (auto& [govName, entities] : group) {
        for (auto& [name, entity] : entities) {
            resolveEntityLinks(economy, entity, observer);
        }
    }
}

}  // namespace

void resolveLinks(TalvorEconomy& economy, LoadObserver* observer)
{
    for (auto& [name, government] : economy.governments) {
        resolveEntityLinks(economy, government, observer);
    }
    resolveGroup(economy, economy.consumers, observer);
    resolveGroup(economy, economy.producers, observer);
}
