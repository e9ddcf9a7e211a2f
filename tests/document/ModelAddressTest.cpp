/*
 * Tests the text form of model addresses: entity names, starting values, series and ADDRESS=VALUE
 * assignments are parsed into EntityName, StartValue and SeriesAddress and formatted back to the
 * same text. Separators are / between government and entity, : for a link, # for a product (a
 * second # for its input), . for an attribute and @ for a series. A backslash escapes any
 * separator or itself. Each parse returns a variant of the value or a reason string. The two
 * helpers unwrap that variant, so a test reads as a plain comparison.
 */
#include "ModelAddress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns the parsed value. A refusal records a test failure with its reason and yields a default
// T, so the comparison that follows fails too instead of throwing.
template <typename T>
T parsed(const AddressParse<T>& result)
{
    if (auto* reason = std::get_if<std::string>(&result)) ADD_FAILURE() << *reason;
    return std::holds_alternative<T>(result) ? std::get<T>(result) : T{};
}

template <typename T>
std::string refusal(const AddressParse<T>& result)
{
    // Gives "(accepted)" when the parse succeeded, so an expected phrase is not found in it and
    // the EXPECT_NE that uses it fails.
    auto* reason = std::get_if<std::string>(&result);
    return reason ? *reason : "(accepted)";
}

// Compares all six fields, value and input included, so a round trip that loses the input name or
// the value shows up.
bool sameStart(const StartValue& a, const StartValue& b)
{
    return a.scope == b.scope && a.entity == b.entity && a.part == b.part && a.attribute == b.attribute
           && a.value == b.value && a.input == b.input;
}

TEST(ModelAddress, everyKindReadsAndFormatsBackToItsText)
{
    EXPECT_EQ(parsed(parseEntityAddress("Nordia")), (EntityName{"", "Nordia"}));
    EXPECT_EQ(parsed(parseEntityAddress("Nordia/Farm")), (EntityName{"Nordia", "Farm"}));

    using Scope = StartValue::Scope;
    // An entity with no slash has an empty government. Settings takes an empty entity. Only the
    // Input scope fills the trailing input field, here "A" after the second #.
    const std::pair<const char*, StartValue> starts[] = {
        {"Nordia/Farm.TaxRate", {Scope::Entity, {"Nordia", "Farm"}, "", "TaxRate", 0}},
        {"Nordia.MaxCash", {Scope::Entity, {"", "Nordia"}, "", "MaxCash", 0}},
        {"Sudmark:WelfareMiners.Rate", {Scope::Link, {"", "Sudmark"}, "WelfareMiners", "Rate", 0}},
        {"Nordia/Bakery#Bread.UnitPrice", {Scope::Product, {"Nordia", "Bakery"}, "Bread", "UnitPrice", 0}},
        {"Nordia/Farm:Wages.Value", {Scope::Link, {"Nordia", "Farm"}, "Wages", "Value", 0}},
        {"Nordia/Bakery#Bread#A.ProductRatio", {Scope::Input, {"Nordia", "Bakery"}, "Bread", "ProductRatio", 0, "A"}},
        {"Settings.DataYears", {Scope::Settings, {}, "", "DataYears", 0}},
    };
    for (const auto& [text, expected] : starts) {
        StartValue start = parsed(parseStartValueAddress(text));
        EXPECT_TRUE(sameStart(start, expected)) << text;
        // The formatter must give back exactly the text read, with no extra or dropped separators.
        EXPECT_EQ(formatAddress(start), text);
    }

    EXPECT_EQ(parsed(parseSeriesAddress("Nordia@TotalCash")), (SeriesAddress{{"", "Nordia"}, "TotalCash"}));
    SeriesAddress flow = parsed(parseSeriesAddress("Nordia/Farm@FarmWages"));
    EXPECT_EQ(flow, (SeriesAddress{{"Nordia", "Farm"}, "FarmWages"}));
    EXPECT_EQ(formatAddress(flow), "Nordia/Farm@FarmWages");
}

TEST(ModelAddress, namesHoldingTheSeparatorsAreEscapedBothWays)
{
    // Each of the seven separator characters gains one backslash, the backslash itself included,
    // so "\h" becomes "\\h".
    const std::string awkward = "a/b:c#d.e@f=g\\h";
    EXPECT_EQ(escapeAddressName(awkward), "a\\/b\\:c\\#d\\.e\\@f\\=g\\\\h");

    StartValue start;
    start.scope = StartValue::Scope::Link;
    start.entity = {awkward, "x.y"};
    start.part = "p@q";
    start.attribute = "Rate";
    // The escaped names must survive the trip through text unchanged in every field.
    const std::string text = formatAddress(start);
    EXPECT_TRUE(sameStart(parsed(parseStartValueAddress(text)), start)) << text;

    SeriesAddress series{{"", "Gov/One"}, "Total.Cash"};
    EXPECT_EQ(parsed(parseSeriesAddress(formatAddress(series))), series);
    EXPECT_EQ(parsed(parseEntityAddress("Gov\\/One")), (EntityName{"", "Gov/One"}));
}

TEST(ModelAddress, malformedTextIsRefusedWithItsReason)
{
    EXPECT_NE(refusal(parseEntityAddress("")).find("empty name"), std::string::npos);
    EXPECT_NE(refusal(parseEntityAddress("Nordia/")).find("empty name"), std::string::npos);
    EXPECT_NE(refusal(parseEntityAddress("/Farm")).find("empty name"), std::string::npos);
    EXPECT_NE(refusal(parseEntityAddress("a/b/c")).find("\"a/b/c\" is not an entity's address"), std::string::npos);
    EXPECT_NE(refusal(parseEntityAddress("Nordia.TaxRate")).find("not an entity's address"), std::string::npos);
    // A backslash before a character that is not a separator, or one at the very end, is refused
    // rather than dropped.
    EXPECT_NE(refusal(parseEntityAddress("Nor\\dia")).find("a backslash must come before"), std::string::npos);
    EXPECT_NE(refusal(parseEntityAddress("Nordia\\")).find("a backslash must come before"), std::string::npos);
    // An unescaped = inside a name is refused, and the reason points to the \= escape.
    EXPECT_NE(refusal(parseEntityAddress("a=b")).find("\\="), std::string::npos);

    // Each of these names no attribute, names two, or mixes kinds (a series @, or a link then a
    // product), so none fits any starting-value form.
    for (const char* bad : {"Nordia", "Nordia/Farm", "Nordia:Wages", "Nordia.Tax.Rate", "Nordia#Bread",
                            "Nordia/Farm@Balance", "Nordia:Wages#Bread.Rate", "Settings.Data.Years"}) {
        EXPECT_NE(refusal(parseStartValueAddress(bad)).find("is not a starting value's address"), std::string::npos)
            << bad;
    }
    for (const char* bad : {"Nordia", "Nordia.TaxRate", "Nordia@A@B", "Nordia:Wages@Flow"}) {
        EXPECT_NE(refusal(parseSeriesAddress(bad)).find("is not a series' address"), std::string::npos) << bad;
    }
}

TEST(ModelAddress, valuesReadAsTheModelFileReadsNumbersButNothingMayFollow)
{
    // Numbers are read as the model file reads them: surrounding blanks are trimmed, hex and inf
    // are accepted, and an overflowing 1e999 becomes infinity. Any text left over, as in "0.2abc"
    // or "1 2", is refused.
    EXPECT_EQ(parsed(parseAddressValue("0.25")), 0.25);
    EXPECT_EQ(parsed(parseAddressValue(" -1e3 ")), -1000);
    EXPECT_EQ(parsed(parseAddressValue("0x10")), 16);
    EXPECT_TRUE(std::isinf(parsed(parseAddressValue("inf"))));
    EXPECT_EQ(parsed(parseAddressValue("1e999")), INFINITY);
    for (const char* bad : {"", " ", "abc", "0.2abc", "1,5", "0x", "1 2"}) {
        EXPECT_NE(refusal(parseAddressValue(bad)).find("is not a number"), std::string::npos) << bad;
    }
}

TEST(ModelAddress, anAssignmentDividesAtTheFirstUnescapedEquals)
{
    StartValue start = parsed(parseAssignment("Nordia/Farm.TaxRate=0.3"));
    EXPECT_EQ(formatAddress(start), "Nordia/Farm.TaxRate");
    EXPECT_EQ(start.value, 0.3);

    // The escaped = signs inside "A\=B" and "W\=1" do not divide the text. The first unescaped one
    // is the = before 2.
    start = parsed(parseAssignment("A\\=B:W\\=1.Rate=2"));
    EXPECT_EQ(start.entity.name, "A=B");
    EXPECT_EQ(start.part, "W=1");
    EXPECT_EQ(start.value, 2);

    EXPECT_NE(refusal(parseAssignment("Nordia/Farm.TaxRate")).find("is not ADDRESS=VALUE"), std::string::npos);
    EXPECT_NE(refusal(parseAssignment("Nordia/Farm.TaxRate=x")).find("\"x\" is not a number"), std::string::npos);
    // The address half must itself be a starting value's address. An entity alone is refused even
    // though the value is a number.
    EXPECT_NE(refusal(parseAssignment("Nordia/Farm=1")).find("not a starting value's address"), std::string::npos);
}

}  // namespace
