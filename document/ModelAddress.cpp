#include "ModelAddress.h"

#include "NumberParse.h"

#include <vector>

namespace {

// Escaped is the set of characters a backslash may precede, and Separators is the subset that
// splits names. '=' and '\' can be escaped but never split a name; an unescaped '=' is refused,
// because it divides assignments.
constexpr std::string_view Escaped = "/:#.@=\\";
constexpr std::string_view Separators = "/:#.@";

// An address cut at its unescaped separators: n + 1 names around n separators.
struct Pieces {
    // Starts with one empty name, so names always holds one more entry than separators.
    std::vector<std::string> names{1};
    std::string separators;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

AddressParse<Pieces> cut(std::string_view text)
{
    Pieces pieces;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') {
            // A trailing backslash, or one before an ordinary character, is refused. Otherwise the
            // escaped character joins the current name as it is, and k steps past it.
            if (k + 1 == text.size() || Escaped.find(text[k + 1]) == std::string_view::npos) {
                return quoted(text) + " is not an address: a backslash must come before one of / : # . @ = \\";
            }
            pieces.names.back() += text[++k];
        } else if (Separators.find(c) != std::string_view::npos) {
            pieces.separators += c;
            pieces.names.emplace_back();
        } else if (c == '=') {
            return quoted(text) + " is not an address: a name holding '=' writes it as \\=";
        } else {
            pieces.names.back() += c;
        }
    }
    // Empty names are refused, so "A//B", a leading or trailing separator and an empty text all
    // fail here.
    for (const std::string& name : pieces.names) {
        if (name.empty()) return quoted(text) + " is not an address: it has an empty name";
    }
    return pieces;
}

// The entity at the start of the pieces: how many separators it takes (0 or 1).
std::size_t entityOf(const Pieces& pieces, EntityName& entity)
{
    // Only a '/' as the first separator makes a two-name entity; otherwise the first name stands
    // alone with an empty government. Example: "Nordia/Farm.TaxRate" returns 1 with {Nordia,
    // Farm}, and "Nordia.TaxRate" returns 0 with {"", Nordia}.
    if (!pieces.separators.empty() && pieces.separators[0] == '/') {
        entity = {pieces.names[0], pieces.names[1]};
        return 1;
    }
    entity = {"", pieces.names[0]};
    return 0;
}

template <typename T>
AddressParse<T> refused(std::string_view text, const char* expected)
{
    return quoted(text) + " is not " + expected;
}

}  // namespace

AddressParse<EntityName> parseEntityAddress(std::string_view text)
{
    auto cutText = cut(text);
    if (auto* reason = std::get_if<std::string>(&cutText)) return *reason;
    const Pieces& pieces = std::get<Pieces>(cutText);
    EntityName entity;
    // The entity must use up every separator: "A" takes 0 and "A/B" takes 1. Anything longer is
    // refused, as is a '/' that is not first, as in "A.B/C".
    if (entityOf(pieces, entity) != pieces.separators.size()) {
        return refused<EntityName>(text, "an entity's address (GOVERNMENT or GOVERNMENT/NAME)");
    }
    return entity;
}

AddressParse<StartValue> parseStartValueAddress(std::string_view text)
{
    auto cutText = cut(text);
    if (auto* reason = std::get_if<std::string>(&cutText)) return *reason;
    const Pieces& pieces = std::get<Pieces>(cutText);
    const char* expected = "a starting value's address (ENTITY.Attribute, ENTITY:Link.Attribute, "
                           "ENTITY#Product.Attribute, ENTITY#Product#Input.Attribute or Settings.Attribute)";
    StartValue start;
    // "Settings" followed by an attribute is always the settings, never a government.
    if (pieces.separators == "." && pieces.names[0] == "Settings") {
        start.scope = StartValue::Scope::Settings;
        start.attribute = pieces.names[1];
        return start;
    }
    const std::size_t at = entityOf(pieces, start.entity);
    // rest holds the separators after the entity, and its shape picks the scope. Example:
    // "Nordia/Bakery#Bread#A.ProductRatio" has the separators "/##.", so at is 1 and rest is
    // "##.". The names Bread, A and ProductRatio then sit at indexes 2, 3 and 4.
    const std::string rest = pieces.separators.substr(at);
    const std::size_t name = at + 1;  // the first name after the entity's
    if (rest == ".") {
        start.scope = StartValue::Scope::Entity;
        start.attribute = pieces.names[name];
    } else if (rest == ":." || rest == "#.") {
        start.scope = rest[0] == ':' ? StartValue::Scope::Link : StartValue::Scope::Product;
        start.part = pieces.names[name];
        start.attribute = pieces.names[name + 1];
    } else if (rest == "##.") {
        start.scope = StartValue::Scope::Input;
        start.part = pieces.names[name];
        start.input = pieces.names[name + 1];
        start.attribute = pieces.names[name + 2];
    } else {
        return refused<StartValue>(text, expected);
    }
    return start;
}

AddressParse<SeriesAddress> parseSeriesAddress(std::string_view text)
{
    auto cutText = cut(text);
    if (auto* reason = std::get_if<std::string>(&cutText)) return *reason;
    const Pieces& pieces = std::get<Pieces>(cutText);
    SeriesAddress series;
    const std::size_t at = entityOf(pieces, series.entity);
    // Exactly one '@' must follow the entity: "Nordia@TotalCash" and "Nordia/Farm@Cash" pass,
    // while "Nordia@A@B" does not.
    if (pieces.separators.substr(at) != "@") {
        return refused<SeriesAddress>(text, "a series' address (ENTITY@Series)");
    }
    series.series = pieces.names[at + 1];
    return series;
}

AddressParse<double> parseAddressValue(std::string_view text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    double value = 0;
    // scanDouble returns where the number ended, or nullptr; an empty text is refused without a
    // scan. Only trailing blanks are skipped here, before the end check.
    const char* end = text.empty() ? nullptr : scanDouble(first, last, value);
    while (end != nullptr && end != last && isBlank(*end)) ++end;
    if (end == nullptr || end != last) return quoted(text) + " is not a number";
    return value;
}

AddressParse<StartValue> parseAssignment(std::string_view text)
{
    std::size_t equals = std::string_view::npos;
    // A backslash skips the next character, so an escaped '=' in the address does not divide it.
    // The first bare '=' divides; any later one belongs to the value text.
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '=') {
            equals = k;
            break;
        }
    }
    if (equals == std::string_view::npos) return quoted(text) + " is not ADDRESS=VALUE";
    auto start = parseStartValueAddress(text.substr(0, equals));
    // An address refusal is returned as it is; a value refusal is prefixed with the address part,
    // so the message names the assignment that failed.
    if (std::holds_alternative<std::string>(start)) return start;
    auto value = parseAddressValue(text.substr(equals + 1));
    if (auto* reason = std::get_if<std::string>(&value)) {
        return "the value of " + quoted(text.substr(0, equals)) + ": " + *reason;
    }
    std::get<StartValue>(start).value = std::get<double>(value);
    return start;
}

std::string escapeAddressName(std::string_view name)
{
    std::string text;
    text.reserve(name.size());
    for (char c : name) {
        // Every character of Escaped, '=' and the backslash included, gets a backslash in front.
        // Example: "a.b" becomes "a\.b".
        if (Escaped.find(c) != std::string_view::npos) text += '\\';
        text += c;
    }
    return text;
}

std::string formatAddress(const EntityName& entity)
{
    // An entity with no government is written as its name alone, with no '/'.
    if (entity.government.empty()) return escapeAddressName(entity.name);
    return escapeAddressName(entity.government) + "/" + escapeAddressName(entity.name);
}

std::string formatAddress(const StartValue& start)
{
    switch (start.scope) {
    case StartValue::Scope::Settings:
        return "Settings." + escapeAddressName(start.attribute);
    case StartValue::Scope::Entity:
        return formatAddress(start.entity) + "." + escapeAddressName(start.attribute);
    case StartValue::Scope::Link:
        return formatAddress(start.entity) + ":" + escapeAddressName(start.part) + "."
               + escapeAddressName(start.attribute);
    case StartValue::Scope::Product:
        return formatAddress(start.entity) + "#" + escapeAddressName(start.part) + "."
               + escapeAddressName(start.attribute);
    case StartValue::Scope::Input:
        return formatAddress(start.entity) + "#" + escapeAddressName(start.part) + "#" + escapeAddressName(start.input)
               + "." + escapeAddressName(start.attribute);
    }
    // Reached only for a scope value outside the listed enumerators.
    return {};
}

std::string formatAddress(const SeriesAddress& series)
{
    return formatAddress(series.entity) + "@" + escapeAddressName(series.series);
}
