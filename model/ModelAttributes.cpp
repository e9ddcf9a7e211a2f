/*
 * Applies one run-level starting value to the economy's registries. It finds the addressed entity,
 * then the link, product or input inside it, and hands the number to the attribute table's setter
 * for that scope. A missing address or a refused attribute comes back as a message naming the
 * entity. Only an accepted change calls modelChanged, so the next run compiles again. Moving an
 * entity reroutes the links that touch it, and product prices change the loaded values as well as
 * the current ones.
 */
#include "ModelAttributes.h"

#include "AttributeTable.h"
#include "TalvorEconomy.h"

namespace {

std::string describe(const EntityName& name)
{
    // An empty government part addresses a government by its own name.
    return name.government.empty() ? "government \"" + name.name + "\""
                                   : "\"" + name.name + "\" of government \"" + name.government + "\"";
}

TalvorEntity* find(TalvorEconomy& economy, const EntityName& name)
{
    if (name.government.empty()) return economy.findGovernment(name.name);
    // Producers are searched before consumers, so a name shared by both under one government
    // resolves to the producer.
    if (TalvorEntity* e = economy.findProducer(name.government, name.name)) return e;
    return economy.findConsumer(name.government, name.name);
}

// A moved entity's anchors, its links' routes and the routes of links that end at it.
void reroute(TalvorEconomy& economy, TalvorEntity& moved)
{
    moved.Data.computeAnchors();
    auto each = [&](TalvorEntity& e) {
        for (TalvorEntityLink& link : e.Links)
            if (link.Target != nullptr && (&e == &moved || link.Target == &moved.Data)) link.buildRoute(*link.Target);
    };
    for (auto& [name, g] : economy.governments) each(g);
    for (GroupedEntityRegistry* registry : {&economy.producers, &economy.consumers})
        for (auto& [gov, group] : *registry)
            for (auto& [name, e] : group) each(e);
}

}  // namespace

std::optional<std::string> applyStartValue(TalvorEconomy& economy, const StartValue& start)
{
    std::optional<std::string> refused;
    if (start.scope == StartValue::Scope::Settings) {
        refused = attributes::setSettingsNumber(economy, start.attribute, start.value);
        // MaxCash also updates its loaded copy, so runs that start from the loaded state see the
        // new value.
        if (!refused && start.attribute == "MaxCash") economy.LoadedMaxCash = start.value;
        if (!refused) economy.modelChanged();
        return refused;
    }
    TalvorEntity* e = find(economy, start.entity);
    if (e == nullptr) return "no entity " + describe(start.entity);
    switch (start.scope) {
    case StartValue::Scope::Entity:
        refused = attributes::setEntityNumber(*e, e->Kind, start.attribute, start.value);
        // Only an accepted change to a coordinate reroutes links.
        if (!refused && (start.attribute == "X" || start.attribute == "Y" || start.attribute == "Z")) reroute(economy, *e);
        break;
    case StartValue::Scope::Link: {
        TalvorEntityLink* link = nullptr;
        for (TalvorEntityLink& l : e->Links)
            if (l.Name == start.part) {
                link = &l;
                break;
            }
        if (link == nullptr) return "no link \"" + start.part + "\" of " + describe(start.entity);
        refused = attributes::setLinkNumber(*link, start.attribute, start.value);
        break;
    }
    case StartValue::Scope::Product: {
        auto it = e->Data.Products.find(start.part);
        if (it == e->Data.Products.end()) return "no product \"" + start.part + "\" of " + describe(start.entity);
        TalvorProduct& product = it->second;
        // Prices compound during a run; the change is to what every run starts from.
        struct {
            double UnitPrice, WageRate, LabourRate;
        } numbers{product.LoadedUnitPrice, product.LoadedWageRate, product.LabourRate};
        refused = attributes::setProductNumber(numbers, start.attribute, start.value);
        if (!refused) {
            // Both copies take the result, so the current state and the next run's start agree.
            product.LoadedUnitPrice = product.UnitPrice = numbers.UnitPrice;
            product.LoadedWageRate = product.WageRate = numbers.WageRate;
            product.LabourRate = numbers.LabourRate;
        }
        break;
    }
    case StartValue::Scope::Input: {
        auto it = e->Data.Products.find(start.part);
        if (it == e->Data.Products.end()) return "no product \"" + start.part + "\" of " + describe(start.entity);
        auto input = it->second.SecondaryProducts.find(start.input);
        if (input == it->second.SecondaryProducts.end())
            return "no input \"" + start.input + "\" of product \"" + start.part + "\" of " + describe(start.entity);
        refused = attributes::setInputNumber(input->second.ProductRatio, start.attribute, start.value);
        break;
    }
    // Settings returned above; this case only completes the switch.
    case StartValue::Scope::Settings: break;
    }
    // The entity is appended to the setter's reason so the message says where the refusal
    // happened.
    if (refused) return *refused + " (" + describe(start.entity) + ")";
    economy.modelChanged();
    return std::nullopt;
}

std::string startValueNames(StartValue::Scope scope)
{
    switch (scope) {
    case StartValue::Scope::Settings: return std::string(attributes::settingsNames);
    case StartValue::Scope::Entity: return std::string(attributes::entityNames);
    case StartValue::Scope::Link: return std::string(attributes::linkNames);
    case StartValue::Scope::Product: return std::string(attributes::productNames);
    case StartValue::Scope::Input: return std::string(attributes::inputNames);
    }
    // A scope outside the enumerators yields an empty list.
    return {};
}
