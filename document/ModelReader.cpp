/*
 * Reads one model file's elements into the economy's objects, one reader per element kind. Each
 * reader builds an AttributeValues over its element from a field list, then takes each attribute
 * by its index. Names pass a length check that throws ModelError, and numbers that do not convert
 * leave their fields as they were. readEntity is the entry point for an Entity element: the
 * chooser gives its registry entry or nothing, and then its links, data series and products are
 * read, with each product's secondary products under it. readSettings reads the root on its own,
 * before any entity.
 */
#include "ModelReader.h"

#include "AttributeValues.h"
#include "ModelAttributes.h"
#include "ModelError.h"
#include "NumberParse.h"
#include "ReaderLimits.h"
#include "ValueCount.h"

#include <array>
#include <optional>
#include <cstring>
#include <string_view>
#include <tinyxml2.h>

namespace {

using tinyxml2::XMLElement;

// The attributes each element is read for, and the index of each in its list.
namespace EntityField {
// Each enumerator indexes both the names array below and the AttributeValues built from it, and
// Size is their count, so a new field goes into both at the same position.
enum : std::size_t {
    Name, GovName, Type, Description, R, G, B, Balance, Count, X, Y, Z,
    StabilityPercent, StabilityTaxRate, TaxRate, ProfitMargin, InvestmentRate, MaxCash, Size
};
constexpr std::array<std::string_view, Size> names = {
    "Name", "GovName", "Type", "Description", "R", "G", "B", "Balance", "Count", "X", "Y", "Z",
    "StabilityPercent", "StabilityTaxRate", "TaxRate", "ProfitMargin", "InvestmentRate", "MaxCash",
};
}  // namespace EntityField

namespace LinkField {
enum : std::size_t {
    Name, Type, Description, ProductName, Rate, Value, Factor, UseConstant, LinkTo, LinkToGov, Size
};
constexpr std::array<std::string_view, Size> names = {
    "Name", "Type", "Description", "ProductName", "Rate", "Value", "Factor", "UseConstant", "LinkTo", "LinkToGov",
};
}  // namespace LinkField

namespace ProductField {
enum : std::size_t { Name, Government, Producer, LinkName, UnitPrice, WageRate, LabourRate, Size };
constexpr std::array<std::string_view, Size> names = {
    "Name", "Government", "Producer", "LinkName", "UnitPrice", "WageRate", "LabourRate",
};
}  // namespace ProductField

namespace InputField {
enum : std::size_t { Name, Government, Producer, ProductName, ProductRatio, Size };
constexpr std::array<std::string_view, Size> names = {
    "Name", "Government", "Producer", "ProductName", "ProductRatio",
};
}  // namespace InputField

// An absent attribute leaves the field unchanged, so the value the object was built with stays.
void readText(const char* text, std::string& field)
{
    if (text != nullptr) {
        field = text;
    }
}

// A name, or a reference to one, longer than any a model needs is refused rather than
// carried into every look-up and message about it.
void readName(const XMLElement& element, std::string_view attribute, const char* text, std::string& field)
{
    if (text == nullptr) {
        return;
    }
    const std::size_t length = std::strlen(text);
    // The length is counted in bytes by strlen, so a multibyte character counts once per byte. A
    // name of exactly MaxNameBytes passes; one byte more throws, citing the element's line.
    if (length > ReaderLimits::MaxNameBytes) {
        throw ModelError(element.GetLineNum(),
                         "<" + std::string(element.Name()) + "> \"" + std::string(attribute) + "\" is "
                             + std::to_string(length) + " bytes long; a name may have at most "
                             + std::to_string(ReaderLimits::MaxNameBytes));
    }
    // Assigning with the known length spares a second scan for the terminator.
    field.assign(text, length);
}

template <std::size_t Index, std::size_t N>
void readName(const XMLElement& element, const AttributeValues& values,
              const std::array<std::string_view, N>& names, std::string& field)
{
    // The index is a template argument, so the attribute named in a refusal comes from the same
    // entry of the names array as the value read.
    readName(element, names[Index], values.value(Index), field);
}

// "%lf": a value that does not convert leaves the field as it was.
void readDecimal(const char* text, double& field)
{
    scanDouble(text, field);
}

// "%d", then the low 8 bits, stored only when the text converts.
void readColourByte(const char* text, uint8_t& field)
{
    int64_t value = 0;
    if (scanInteger(text, value)) {
        // Only the low byte is kept: "300" stores 44 (300 & 0xFF), and "-1" stores 255, because
        // the cast to unsigned wraps it.
        field = static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFFu);
    }
}

// The entry of that key made anew, so that a later element of a name replaces an earlier
// one whole, as assigning a freshly read object would.
template <typename Map>
typename Map::mapped_type& freshEntry(Map& map, const char* key)
{
    // A missing key becomes the empty name, so every nameless element of one map shares a single
    // entry, and the last one read is the one kept.
    std::string name = key != nullptr ? key : "";
    auto found = map.find(name);
    // Erasing and then emplacing yields a default-constructed object, so nothing from an earlier
    // element of that name survives, as it could if the fields were only overwritten.
    if (found != map.end()) {
        map.erase(found);
    }
    return map.try_emplace(std::move(name)).first->second;
}

std::size_t childCount(const XMLElement& parent, const char* name)
{
    // childCount walks the children exactly as forEachChild does, so the reserve made from it in
    // readEntity covers every link appended.
    std::size_t count = 0;
    for (const XMLElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        ++count;
    }
    return count;
}

template <typename Read>
void forEachChild(const XMLElement& parent, const char* name, Read read)
{
    for (const XMLElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        read(*child);
    }
}

// Blank-separated numbers, as a stream reads them: once the text runs out the last
// number repeats; once a piece does not convert, it and every later entry are 0.
void appendFlowText(const char* text, int64_t count, TalvorEntityDataTimeSeries& flow)
{
    const char* end = text + std::strlen(text);
    const char* p = text;
    double value = 0.0;
    bool broken = false;
    flow.Values.reserve(flow.Values.size() + static_cast<std::size_t>(count));
    // Example: "1 2" with a count of 4 gives 1, 2, 2, 2, because value keeps its last number once
    // the text runs out. "1 x 3" with a count of 3 gives 1, 0, 0. Empty text gives all zeros.
    for (int64_t k = 0; k < count; ++k) {
        if (!broken) {
            while (p != end && isBlank(*p)) {
                ++p;
            }
            if (p != end) {
                const char* after = scanDouble(p, end, value);
                if (after == nullptr) {
                    broken = true;
                    value = 0.0;
                } else {
                    p = after;
                }
            }
        }
        // Values are appended after any the flow already holds, never written over them.
        flow.Values.push_back(value);
    }
}

// Numbers with exactly one separator character between them, blanks allowed around each;
// a number that does not convert, and every one after it, gives 0.
void writeDataText(const char* text, int64_t count, TalvorEntityDataTimeSeries& series)
{
    auto n = static_cast<std::size_t>(count);
    // A series shorter than the count grows with zeros; one already longer keeps its values past
    // the count untouched.
    if (series.Values.size() < n) {
        series.Values.resize(n, 0.0);
    }
    const char* end = text + std::strlen(text);
    const char* p = text;
    bool broken = false;
    for (std::size_t k = 0; k < n; ++k) {
        double value = 0.0;
        if (!broken) {
            const char* after = scanDouble(p, end, value);
            if (after == nullptr) {
                broken = true;
                value = 0.0;
            } else {
                p = after;
                // After each number, the blanks are skipped and then exactly one character is
                // stepped over, whatever it is. So "1,2,3" reads 1, 2, 3.
                while (p != end && isBlank(*p)) {
                    ++p;
                }
                if (p != end) {
                    ++p;
                }
            }
        }
        series.Values[k] = value;
    }
}

}  // namespace

void readSettings(const XMLElement& element, TalvorEconomy& economy)
{
    readDecimal(element.Attribute("Profit"), economy.Profit);
    int64_t years = 0;
    // An absent or unconvertible DataYears counts as 0 and then meets the same range check as any
    // written value.
    if (!scanInteger(element.Attribute("DataYears"), years)) {
        years = 0;
    }
    // The check comes before the store, so a refused file leaves economy.DataYears as it was.
    if (years < MinDataYears || years > MaxDataYears) {
        throw ModelError(element.GetLineNum(), "\"DataYears\" " + asWritten(element.Attribute("DataYears")) + " is outside "
                                                   + std::to_string(MinDataYears) + ".."
                                                   + std::to_string(MaxDataYears));
    }
    economy.DataYears = static_cast<double>(years);
    readDecimal(element.Attribute("MaxCash"), economy.MaxCash);
}

void readEntity(const XMLElement& element, const EntityEntryChooser& entryFor)
{
    using namespace EntityField;
    const AttributeValues values(element, names);
    std::optional<TalvorEntity> scratch;
    // The chooser runs before any attribute is checked, so a registry entry exists even when a
    // later readName throws; the whole file is refused in that case.
    TalvorEntity* entry = entryFor(values.value(Name), values.value(Type), values.value(GovName));
    // A dropped entity is still read in full into scratch, so its faults refuse the file just as a
    // kept entity's would.
    TalvorEntity& entity = entry != nullptr ? *entry : scratch.emplace();
    readName<Name>(element, values, names, entity.Name);
    entity.Data.Name = entity.Name;
    readName<GovName>(element, values, names, entity.GovName);
    readText(values.value(Type), entity.Type);
    // The kind is settled before the links, because each link records it as OwnerKind and the
    // entityReads checks below depend on it.
    entityKindFromType(entity.Type, entity.Kind);
    readText(values.value(Description), entity.Description);
    readColourByte(values.value(R), entity.R);
    readColourByte(values.value(G), entity.G);
    readColourByte(values.value(B), entity.B);
    readDecimal(values.value(Balance), entity.Balance);
    readDecimal(values.value(Count), entity.Count);
    readDecimal(values.value(X), entity.Data.X);
    readDecimal(values.value(Y), entity.Data.Y);
    readDecimal(values.value(Z), entity.Data.Z);
    // Anchors are computed only after X, Y and Z, so they reflect this element's coordinates.
    entity.Data.computeAnchors();

    // Links are read in place: a link copied when the vector grows would lose nothing but
    // time, yet that is most of the reader's.
    entity.Links.reserve(entity.Links.size() + childCount(element, "Link"));
    forEachChild(element, "Link", [&](const XMLElement& child) {
        TalvorEntityLink& link = entity.Links.emplace_back();
        link.OwnerKind = entity.Kind;
        readLink(child, link);
    });
    forEachChild(element, "Data", [&](const XMLElement& child) { readData(child, entity.Data); });

    readDecimal(values.value(StabilityPercent), entity.StabilityPercent);
    readDecimal(values.value(StabilityTaxRate), entity.StabilityTaxRate);
    // entityReads lets each kind decide which of these attributes it takes; the rest keep their
    // existing values.
    if (entityReads(entity.Kind, "TaxRate")) readDecimal(values.value(TaxRate), entity.TaxRate);
    if (entityReads(entity.Kind, "ProfitMargin")) readDecimal(values.value(ProfitMargin), entity.ProfitMargin);
    if (entityReads(entity.Kind, "InvestmentRate")) readDecimal(values.value(InvestmentRate), entity.InvestmentRate);
    if (entityReads(entity.Kind, "MaxCash")) readDecimal(values.value(MaxCash), entity.MaxCash);

    forEachChild(element, "Product", [&](const XMLElement& child) {
        // The map key is the raw Name attribute; its length is checked only afterwards, when
        // readProduct reads that Name into the product.
        readProduct(child, freshEntry(entity.Data.Products, child.Attribute("Name")));
    });
}

void readLink(const XMLElement& element, TalvorEntityLink& link)
{
    using namespace LinkField;
    const AttributeValues values(element, names);
    readName<Name>(element, values, names, link.Name);
    link.Flow.Name = link.Name;
    // An absent Type leaves the link's type as constructed rather than calling setType.
    if (const char* type = values.value(Type)) {
        link.setType(type);
    }
    readText(values.value(Description), link.Description);
    readName<ProductName>(element, values, names, link.ProductName);

    // "Value" wins over "Rate" for the value; a "Rate" also sets the factor to its inverse.
    const char* rate = values.value(Rate);
    const char* value = values.value(Value);
    const char* factor = values.value(Factor);
    // Example: Rate="4" with Value="10" and Factor="2" gives LinkValue 10 and LinkFactor 0.25,
    // because Value is read after Rate and the Rate's inverse is applied after Factor.
    if (rate != nullptr) {
        link.LinkValue = atofLike(rate);
    }
    if (value != nullptr) {
        link.LinkValue = atofLike(value);
    }
    if (factor != nullptr) {
        link.LinkFactor = atofLike(factor);
    }
    if (rate != nullptr) {
        link.LinkFactor = 1.0 / atofLike(rate);
    }

    // Presence alone sets it, so UseConstant="false" still yields true.
    if (values.value(UseConstant) != nullptr) {
        link.UseConstant = true;
    }
    readName<LinkTo>(element, values, names, link.LinkTo);
    readName<LinkToGov>(element, values, names, link.LinkToGov);
    // A link without text leaves its flow as it was, and its DataCount is never read.
    if (const char* text = element.GetText()) {
        appendFlowText(text, readValueCount(element, "DataCount"), link.Flow);
    }
}

void readData(const XMLElement& element, TalvorEntityData& data)
{
    const char* name = element.Attribute("Name");
    // A Data element without a Name is skipped entirely, its count included.
    if (name == nullptr) {
        return;
    }
    std::string seriesName;
    readName(element, "Name", name, seriesName);
    TalvorEntityDataTimeSeries& series = data.getSeries(seriesName);
    // The count is read before the text is checked, so an out-of-range Count refuses the file even
    // when the element has no text.
    int64_t count = readValueCount(element, "Count");
    if (const char* text = element.GetText()) {
        writeDataText(text, count, series);
    }
}

void readProduct(const XMLElement& element, TalvorProduct& product)
{
    using namespace ProductField;
    const AttributeValues values(element, names);
    readName<Name>(element, values, names, product.Name);
    readName<Government>(element, values, names, product.Government);
    readName<Producer>(element, values, names, product.Producer);
    readName<LinkName>(element, values, names, product.LinkName);
    // Absent numbers are 0 here, not the constructor's defaults.
    product.UnitPrice = 0;
    product.WageRate = 0;
    product.LabourRate = 0;
    readDecimal(values.value(UnitPrice), product.UnitPrice);
    readDecimal(values.value(WageRate), product.WageRate);
    readDecimal(values.value(LabourRate), product.LabourRate);

    // The first SecondaryProduct element and every element after it, whatever its name.
    for (const XMLElement* child = element.FirstChildElement("SecondaryProduct"); child != nullptr;
         child = child->NextSiblingElement()) {
        readSecondaryProduct(*child, freshEntry(product.SecondaryProducts, child->Attribute("Name")));
    }
}

void readSecondaryProduct(const XMLElement& element, TalvorSecondaryProduct& input)
{
    using namespace InputField;
    const AttributeValues values(element, names);
    readName<Name>(element, values, names, input.Name);
    readName<Government>(element, values, names, input.Government);
    readName<Producer>(element, values, names, input.Producer);
    readName<ProductName>(element, values, names, input.ProductName);
    // A ProductRatio that does not convert keeps the value of the freshly made entry.
    readDecimal(values.value(ProductRatio), input.ProductRatio);
}
