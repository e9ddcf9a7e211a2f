#include "ModelReader.h"

#include "ModelError.h"
#include "NumberParse.h"
#include "ReaderLimits.h"
#include "ValueCount.h"

#include <cstring>
#include <tinyxml2.h>

namespace {

using tinyxml2::XMLElement;

void readText(const XMLElement& element, const char* name, std::string& field)
{
    if (const char* text = element.Attribute(name)) {
        field = text;
    }
}

// "%lf": a value that does not convert leaves the field as it was.
void readDecimal(const XMLElement& element, const char* name, double& field)
{
    scanDouble(element.Attribute(name), field);
}

// "%d", then the low 8 bits, stored only when the text converts.
void readColourByte(const XMLElement& element, const char* name, uint8_t& field)
{
    int64_t value = 0;
    if (scanInteger(element.Attribute(name), value)) {
        field = static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFFu);
    }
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
        flow.Values.push_back(value);
    }
}

// Numbers with exactly one separator character between them, blanks allowed around each;
// a number that does not convert, and every one after it, gives 0.
void writeDataText(const char* text, int64_t count, TalvorEntityDataTimeSeries& series)
{
    auto n = static_cast<std::size_t>(count);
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
    readDecimal(element, "Profit", economy.Profit);
    int64_t years = 0;
    if (!scanInteger(element.Attribute("DataYears"), years)) {
        years = 0;
    }
    if (years < ReaderLimits::MinDataYears || years > ReaderLimits::MaxDataYears) {
        throw ModelError(element.GetLineNum(), "\"DataYears\" " + std::to_string(years) + " is outside "
                                                   + std::to_string(ReaderLimits::MinDataYears) + ".."
                                                   + std::to_string(ReaderLimits::MaxDataYears));
    }
    economy.DataYears = static_cast<double>(years);
    readDecimal(element, "MaxCash", economy.MaxCash);
}

void readEntity(const XMLElement& element, TalvorEntity& entity)
{
    readText(element, "Name", entity.Name);
    entity.Data.Name = entity.Name;
    readText(element, "GovName", entity.GovName);
    readText(element, "Type", entity.Type);
    entityKindFromType(entity.Type, entity.Kind);
    readText(element, "Description", entity.Description);
    readColourByte(element, "R", entity.R);
    readColourByte(element, "G", entity.G);
    readColourByte(element, "B", entity.B);
    readDecimal(element, "Balance", entity.Balance);
    readDecimal(element, "Count", entity.Count);
    readDecimal(element, "X", entity.Data.X);
    readDecimal(element, "Y", entity.Data.Y);
    readDecimal(element, "Z", entity.Data.Z);
    entity.Data.computeAnchors();

    forEachChild(element, "Link", [&](const XMLElement& child) {
        TalvorEntityLink link;
        link.OwnerKind = entity.Kind;
        readLink(child, link);
        entity.Links.push_back(std::move(link));
    });
    forEachChild(element, "Data", [&](const XMLElement& child) { readData(child, entity.Data); });

    readDecimal(element, "StabilityPercent", entity.StabilityPercent);
    readDecimal(element, "StabilityTaxRate", entity.StabilityTaxRate);
    if (entity.Kind == EntityKind::Consumer || entity.Kind == EntityKind::Producer) {
        readDecimal(element, "TaxRate", entity.TaxRate);
    }
    if (entity.Kind == EntityKind::Producer) {
        readDecimal(element, "ProfitMargin", entity.ProfitMargin);
        readDecimal(element, "InvestmentRate", entity.InvestmentRate);
    }
    if (entity.Kind == EntityKind::Government) {
        readDecimal(element, "MaxCash", entity.MaxCash);
    }

    forEachChild(element, "Product", [&](const XMLElement& child) {
        TalvorProduct product;
        readProduct(child, product);
        entity.Data.Products[product.Name] = product;
    });
}

void readLink(const XMLElement& element, TalvorEntityLink& link)
{
    readText(element, "Name", link.Name);
    link.Flow.Name = link.Name;
    if (const char* type = element.Attribute("Type")) {
        link.setType(type);
    }
    readText(element, "Description", link.Description);
    readText(element, "ProductName", link.ProductName);

    // "Value" wins over "Rate" for the value; a "Rate" also sets the factor to its inverse.
    const char* rate = element.Attribute("Rate");
    const char* value = element.Attribute("Value");
    const char* factor = element.Attribute("Factor");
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

    if (element.Attribute("UseConstant") != nullptr) {
        link.UseConstant = true;
    }
    readText(element, "LinkTo", link.LinkTo);
    readText(element, "LinkToGov", link.LinkToGov);
    if (const char* text = element.GetText()) {
        appendFlowText(text, readValueCount(element, "DataCount"), link.Flow);
    }
}

void readData(const XMLElement& element, TalvorEntityData& data)
{
    const char* name = element.Attribute("Name");
    if (name == nullptr) {
        return;
    }
    TalvorEntityDataTimeSeries& series = data.getSeries(name);
    int64_t count = readValueCount(element, "Count");
    if (const char* text = element.GetText()) {
        writeDataText(text, count, series);
    }
}

void readProduct(const XMLElement& element, TalvorProduct& product)
{
    readText(element, "Name", product.Name);
    readText(element, "Government", product.Government);
    readText(element, "Producer", product.Producer);
    readText(element, "LinkName", product.LinkName);
    // Absent numbers are 0 here, not the constructor's defaults.
    product.UnitPrice = 0;
    product.WageRate = 0;
    product.LabourRate = 0;
    readDecimal(element, "UnitPrice", product.UnitPrice);
    readDecimal(element, "WageRate", product.WageRate);
    readDecimal(element, "LabourRate", product.LabourRate);

    // The first SecondaryProduct element and every element after it, whatever its name.
    for (const XMLElement* child = element.FirstChildElement("SecondaryProduct"); child != nullptr;
         child = child->NextSiblingElement()) {
        TalvorSecondaryProduct input;
        readSecondaryProduct(*child, input);
        product.SecondaryProducts[input.Name] = input;
    }
}

void readSecondaryProduct(const XMLElement& element, TalvorSecondaryProduct& input)
{
    readText(element, "Name", input.Name);
    readText(element, "Government", input.Government);
    readText(element, "Producer", input.Producer);
    readText(element, "ProductName", input.ProductName);
    readDecimal(element, "ProductRatio", input.ProductRatio);
}
