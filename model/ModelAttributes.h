#pragma once

// The numbers a model file gives entities, links, products and the settings, by their
// attribute names: one table that the run-level starting values and the changes made to
// the registries themselves both go through.

#include "EntityKind.h"
#include "RunOverrides.h"

#include <optional>
#include <string>
#include <string_view>

class TalvorEconomy;

// "DataYears": a whole number of yearly periods within these bounds.
inline constexpr long long MinDataYears = 0;
inline constexpr long long MaxDataYears = 100000;

// Whether an entity of this kind carries the attribute in a model file: "TaxRate" only
// consumers and producers, "ProfitMargin" and "InvestmentRate" only producers, "MaxCash"
// only governments; every other entity attribute belongs to every kind.
constexpr bool entityReads(EntityKind kind, std::string_view attribute)
{
    if (attribute == "TaxRate") return kind == EntityKind::Consumer || kind == EntityKind::Producer;
    if (attribute == "ProfitMargin" || attribute == "InvestmentRate") return kind == EntityKind::Producer;
    if (attribute == "MaxCash") return kind == EntityKind::Government;
    return true;
}

// Sets the attribute in the registries as if the model file gave this value, including
// what the reader derives from it (a link's "Rate" also sets its factor to 1 / rate). The
// economy's compiled model is dropped, so the next run compiles again. Returns why not for
// an unknown address or attribute, or one that is not a number of the model file.
std::optional<std::string> applyStartValue(TalvorEconomy& economy, const StartValue& start);

// The attribute names a StartValue of this scope may give, for messages and completion.
std::string startValueNames(StartValue::Scope scope);
