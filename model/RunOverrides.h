#pragma once

// What one run changes of the model it runs, leaving the model itself as loaded: starting
// values as if the model file gave them, and series held at a value over a window of
// periods. Many runs of one compiled model differ only by these.

#include <cstdint>
#include <string>
#include <vector>

// An entity as the registries key it: a government by its Name alone, a consumer or a
// producer by its GovName and Name.
struct EntityName {
    std::string government;  // empty for a government
    std::string name;
    bool operator==(const EntityName&) const = default;
};

// A starting value: an attribute of a setting, an entity, or one of an entity's links,
// products or products' inputs, as if the model file gave it this value.
struct StartValue {
    enum class Scope { Settings, Entity, Link, Product, Input };
    Scope scope = Scope::Entity;
    EntityName entity;      // not used for Settings
    std::string part;       // the link's or the product's Name, for Link, Product and Input
    std::string attribute;  // the model file's name: "TaxRate", "Rate", "UnitPrice", "DataYears"
    double value = 0;
    std::string input{};    // the input's Name (its SecondaryProduct element's), for Input
};

// A series held at value over periods from to to, both included (to < 0: to the last
// period). An input series (PopulationGrowth, Inflation, WelfareInput) holds what the
// file gave outside the window; a carried rate (TaxRate, StabilityPercent,
// StabilityTaxRate, ProfitMargin, InvestmentRate) goes on after the window from the
// value it held just before it.
struct SeriesShock {
    EntityName entity;
    std::string series;
    int32_t from = 0;
    int32_t to = -1;
    double value = 0;
};

struct RunOverrides {
    std::vector<StartValue> starts;
    std::vector<SeriesShock> shocks;
    bool empty() const { return starts.empty() && shocks.empty(); }
};
