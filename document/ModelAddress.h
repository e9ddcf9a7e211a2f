#pragma once

// Addresses name a part of a model in one line of text, the same everywhere: experiment
// files, --set, design file headers and result headers.
//
//   Nordia                          a government, by its Name
//   Nordia/Farm                     a consumer or producer, by GovName/Name
//   Nordia/Farm.TaxRate             an entity's starting value
//   Sudmark:WelfareMiners.Rate      a link's, by the link's Name
//   Nordia/Bakery#Bread.UnitPrice   a product's, by the product's Name
//   Nordia/Bakery#Bread#A.ProductRatio  an input's, by its SecondaryProduct's Name
//   Settings.DataYears              a setting
//   Nordia@TotalCash                a series (or a link's flow, by the link's Name)
//
// A name holding one of / : # . @ = \ writes a backslash before that character. Attribute
// names are the model file's; whether the model has them is for the run to check.

#include "RunOverrides.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A series of an entity, or a link's flow by the link's name.
struct SeriesAddress {
    EntityName entity;
    std::string series;
    bool operator==(const SeriesAddress&) const = default;
};

// The text is an address of this kind, or why not (one line, quoting the text).
template <typename T>
using AddressParse = std::variant<T, std::string>;

AddressParse<EntityName> parseEntityAddress(std::string_view text);
// The attribute's address; the value is left 0.
AddressParse<StartValue> parseStartValueAddress(std::string_view text);
AddressParse<SeriesAddress> parseSeriesAddress(std::string_view text);

// A number as the model file gives one: "%lf" syntax, blanks around it allowed, and
// nothing else in the text.
AddressParse<double> parseAddressValue(std::string_view text);

// ADDRESS=VALUE: a starting value with its value; the first unescaped '=' divides them.
AddressParse<StartValue> parseAssignment(std::string_view text);

// The texts back: parsing them gives the same address.
std::string escapeAddressName(std::string_view name);
std::string formatAddress(const EntityName& entity);
std::string formatAddress(const StartValue& start);
std::string formatAddress(const SeriesAddress& series);
