#pragma once

// Internal: the model file's numeric attributes by name, applied alike to the registries'
// records (as a load would read them) and to a run's starting values. One text for both:
// each setter is a template over the record it writes.

#include "EntityKind.h"
#include "ModelAttributes.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace attributes {

inline bool isStructural(std::string_view a)
{
    for (std::string_view s : {"Name", "GovName", "Type", "Description", "LinkTo", "LinkToGov", "ProductName",
                               "LinkName", "Government", "Producer"})
        if (a == s) return true;
    return false;
}

inline std::string refusedStructural(std::string_view a)
{
    return "\"" + std::string(a) + "\" names or places part of the model; only its numbers can be changed";
}

inline constexpr std::string_view entityNames =
    "Balance, Count, TaxRate, ProfitMargin, InvestmentRate, StabilityTaxRate, StabilityPercent, MaxCash, X, Y, Z, R, G, B";
inline constexpr std::string_view linkNames = "Rate, Value, Factor, UseConstant";
inline constexpr std::string_view productNames = "UnitPrice, WageRate, LabourRate";
inline constexpr std::string_view inputNames = "ProductRatio";
inline constexpr std::string_view settingsNames = "DataYears, MaxCash, Profit";

inline std::string kindName(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return "a consumer";
    case EntityKind::Producer: return "a producer";
    case EntityKind::Government: return "a government";
    }
    return "an entity";
}

// Sets an entity's attribute. One the reader does not read for the entity's kind
// (entityReads) is refused rather than silently dropped. The drawing's attributes (X, Y,
// Z, R, G, B) are set where the record has them and change no number of a run.
template <typename Entity>
std::optional<std::string> setEntityNumber(Entity& e, EntityKind kind, std::string_view a, double v)
{
    auto set = [&](double& field) -> std::optional<std::string> {
        if (!entityReads(kind, a)) return "\"" + std::string(a) + "\" is not read for " + kindName(kind);
        field = v;
        return std::nullopt;
    };
    if (a == "Balance") return set(e.Balance);
    if (a == "Count") return set(e.Count);
    if (a == "StabilityTaxRate") return set(e.StabilityTaxRate);
    if (a == "StabilityPercent") return set(e.StabilityPercent);
    if (a == "TaxRate") return set(e.TaxRate);
    if (a == "ProfitMargin") return set(e.ProfitMargin);
    if (a == "InvestmentRate") return set(e.InvestmentRate);
    if (a == "MaxCash") return set(e.MaxCash);
    for (std::string_view drawing : {"X", "Y", "Z", "R", "G", "B"}) {
        if (a != drawing) continue;
        if (a.size() == 1 && (a[0] == 'R' || a[0] == 'G' || a[0] == 'B') && !(v >= 0 && v <= 255 && v == std::floor(v)))
            return "\"" + std::string(a) + "\" is a colour byte, a whole number from 0 to 255";
        if constexpr (requires { e.Data.X; }) {
            if (a == "X") e.Data.X = v;
            if (a == "Y") e.Data.Y = v;
            if (a == "Z") e.Data.Z = v;
            if (a == "R") e.R = static_cast<uint8_t>(v);
            if (a == "G") e.G = static_cast<uint8_t>(v);
            if (a == "B") e.B = static_cast<uint8_t>(v);
        }
        return std::nullopt;
    }
    if (isStructural(a)) return refusedStructural(a);
    return "no entity attribute \"" + std::string(a) + "\" (numbers: " + std::string(entityNames) + ")";
}

// A link's "Rate" sets its value and its factor to 1 / rate, as the reader does; "Value"
// the value alone; "UseConstant" is present (any value but 0) or absent (0).
template <typename Link>
std::optional<std::string> setLinkNumber(Link& link, std::string_view a, double v)
{
    if (a == "Rate") {
        link.LinkValue = v;
        link.LinkFactor = 1.0 / v;
    } else if (a == "Value") {
        link.LinkValue = v;
    } else if (a == "Factor") {
        link.LinkFactor = v;
    } else if (a == "UseConstant") {
        link.UseConstant = v != 0;
    } else if (isStructural(a)) {
        return refusedStructural(a);
    } else {
        return "no link attribute \"" + std::string(a) + "\" (numbers: " + std::string(linkNames) + ")";
    }
    return std::nullopt;
}

template <typename Product>
std::optional<std::string> setProductNumber(Product& product, std::string_view a, double v)
{
    if (a == "UnitPrice") {
        product.UnitPrice = v;
    } else if (a == "WageRate") {
        product.WageRate = v;
    } else if (a == "LabourRate") {
        product.LabourRate = v;
    } else if (isStructural(a)) {
        return refusedStructural(a);
    } else {
        return "no product attribute \"" + std::string(a) + "\" (numbers: " + std::string(productNames) + ")";
    }
    return std::nullopt;
}

// An input of a product: the money spent on it per unit of money spent on the product.
inline std::optional<std::string> setInputNumber(double& productRatio, std::string_view a, double v)
{
    if (a == "ProductRatio") {
        productRatio = v;
        return std::nullopt;
    }
    if (isStructural(a)) return refusedStructural(a);
    return "no input attribute \"" + std::string(a) + "\" (numbers: " + std::string(inputNames) + ")";
}

// The settings: "DataYears" is a whole number of years, as the reader reads it.
template <typename Settings>
std::optional<std::string> setSettingsNumber(Settings& s, std::string_view a, double v)
{
    if (a == "DataYears") {
        if (!(v >= MinDataYears && v <= MaxDataYears && v == std::floor(v)))
            return "\"DataYears\" must be a whole number from " + std::to_string(MinDataYears) + " to "
                   + std::to_string(MaxDataYears);
        s.DataYears = v;
    } else if (a == "MaxCash") {
        s.MaxCash = v;
    } else if (a == "Profit") {
        s.Profit = v;
    } else {
        return "no setting \"" + std::string(a) + "\" (numbers: " + std::string(settingsNames) + ")";
    }
    return std::nullopt;
}

}  // namespace attributes
