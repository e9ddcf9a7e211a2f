/*
 * Reads from the registries, as they are now, the model-file values that an override address would
 * change. find resolves the address's entity: an empty government part means a government, and
 * otherwise the producer of that name is tried before the consumer. startValuesBefore chooses the
 * values by scope, and currentStartValue takes one of them back out by attribute name, so the
 * value a field shows and the values used to undo a change come from one place.
 */
#include "StartValueReading.h"

namespace {

// A producer and a consumer with the same government and name resolve to the producer.
TalvorEntity* find(TalvorEconomy& economy, const EntityName& name)
{
    if (name.government.empty()) return economy.findGovernment(name.name);
    if (TalvorEntity* e = economy.findProducer(name.government, name.name)) return e;
    return economy.findConsumer(name.government, name.name);
}

// Copies the address so that each returned value keeps its scope, entity and part, and only the
// attribute and value change.
StartValue with(const StartValue& address, const char* attribute, double value)
{
    StartValue start = address;
    start.attribute = attribute;
    start.value = value;
    return start;
}

// An attribute name not listed here gives nothing, which startValuesBefore passes on as "no part
// of the model"; the colour channels widen to double.
std::optional<double> entityNumber(const TalvorEntity& e, const std::string& a)
{
    if (a == "Balance") return e.Balance;
    if (a == "Count") return e.Count;
    if (a == "TaxRate") return e.TaxRate;
    if (a == "ProfitMargin") return e.ProfitMargin;
    if (a == "InvestmentRate") return e.InvestmentRate;
    if (a == "StabilityTaxRate") return e.StabilityTaxRate;
    if (a == "StabilityPercent") return e.StabilityPercent;
    if (a == "MaxCash") return e.MaxCash;
    if (a == "X") return e.Data.X;
    if (a == "Y") return e.Data.Y;
    if (a == "Z") return e.Data.Z;
    if (a == "R") return e.R;
    if (a == "G") return e.G;
    if (a == "B") return e.B;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<StartValue>> startValuesBefore(TalvorEconomy& economy, const StartValue& start)
{
    // A settings address gives all three loaded settings, whatever its attribute, and MaxCash is
    // the loaded value, not one a run may have raised.
    if (start.scope == StartValue::Scope::Settings) {
        return std::vector<StartValue>{with(start, "DataYears", economy.DataYears),
                                       with(start, "MaxCash", economy.LoadedMaxCash),
                                       with(start, "Profit", economy.Profit)};
    }
    TalvorEntity* e = find(economy, start.entity);
    if (e == nullptr) return std::nullopt;
    switch (start.scope) {
    case StartValue::Scope::Entity: {
        const std::optional<double> value = entityNumber(*e, start.attribute);
        if (!value) return std::nullopt;
        // For an entity attribute the single value keeps the attribute name it was asked by.
        return std::vector<StartValue>{with(start, start.attribute.c_str(), *value)};
    }
    case StartValue::Scope::Link:
        // The first link with a matching name is used; UseConstant becomes 1 or 0 so it fits the
        // numeric value.
        for (const TalvorEntityLink& link : e->Links) {
            if (link.Name == start.part) {
                return std::vector<StartValue>{with(start, "Value", link.LinkValue),
                                               with(start, "Factor", link.LinkFactor),
                                               with(start, "UseConstant", link.UseConstant ? 1 : 0)};
            }
        }
        return std::nullopt;
    case StartValue::Scope::Product: {
        const auto found = e->Data.Products.find(start.part);
        if (found == e->Data.Products.end()) return std::nullopt;
        const TalvorProduct& p = found->second;
        // The prices are the loaded ones, while the labour rate is taken as the product holds it.
        return std::vector<StartValue>{with(start, "UnitPrice", p.LoadedUnitPrice),
                                       with(start, "WageRate", p.LoadedWageRate),
                                       with(start, "LabourRate", p.LabourRate)};
    }
    case StartValue::Scope::Input: {
        const auto found = e->Data.Products.find(start.part);
        if (found == e->Data.Products.end()) return std::nullopt;
        const auto input = found->second.SecondaryProducts.find(start.input);
        if (input == found->second.SecondaryProducts.end()) return std::nullopt;
        return std::vector<StartValue>{with(start, "ProductRatio", input->second.ProductRatio)};
    }
    // Settings addresses have already returned above, so this case only completes the switch.
    case StartValue::Scope::Settings: break;
    }
    return std::nullopt;
}

std::optional<double> currentStartValue(TalvorEconomy& economy, const StartValue& start)
{
    // Builds the whole list and searches it by attribute: a Product address that asks for
    // "WageRate" gets the second of the three values, while an attribute that is not in the list
    // gives nothing.
    const auto before = startValuesBefore(economy, start);
    if (!before) return std::nullopt;
    // A link's "Rate" is its value, as the reader takes it.
    const std::string& wanted = start.scope == StartValue::Scope::Link && start.attribute == "Rate"
                                    ? std::string("Value")
                                    : start.attribute;
    for (const StartValue& value : *before)
        if (value.attribute == wanted) return value.value;
    return std::nullopt;
}
