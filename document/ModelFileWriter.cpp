/*
 * Turns a loaded economy back into model-file XML, and separately finds the first text in it that
 * XML cannot hold. writeModelFile builds a tinyxml2 tree whose Settings root carries the
 * economy-wide numbers. It then appends one Entity element per government, consumer and producer,
 * in that order, each with its links, data series and products as children, and prints the tree to
 * a string. unwritableText visits the same entities in the same order through a TextCheck that
 * keeps only the first reason. shown masks bytes so that the message itself carries no control
 * bytes.
 */
#include "ModelFileWriter.h"

#include "NumberFormat.h"
#include "SeriesNames.h"
#include "Version.h"
#include "XmlText.h"

#include <algorithm>
#include <tinyxml2.h>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Numbers go out as formatShortest's text rather than through the library's double overload, so
// every numeric attribute shares that one format.
void setNumber(XMLElement& element, const char* name, double value)
{
    element.SetAttribute(name, formatShortest(value).c_str());
}

// True when `name` is in the series table for the entity's kind. The switch covers all three
// kinds; the final false is reached only for a kind value outside them.
bool inKindTable(EntityKind kind, const std::string& name)
{
    auto contains = [&](const auto& table) {
        return std::find(table.begin(), table.end(), name) != table.end();
    };
    switch (kind) {
    case EntityKind::Consumer:
        return contains(consumerSeriesNames);
    case EntityKind::Producer:
        return contains(producerSeriesNames);
    case EntityKind::Government:
        return contains(governmentSeriesNames);
    }
    return false;
}

// Puts a separator only between values, so three values give two separators and none lead or
// trail. The reserve of eight bytes per value is a guess at the text's size, not a limit.
std::string joined(const std::vector<double>& values, char separator)
{
    std::string text;
    text.reserve(values.size() * 8);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) {
            text += separator;
        }
        appendShortest(text, values[k]);
    }
    return text;
}

void writeLink(XMLDocument& document, XMLElement& parent, const TalvorEntityLink& link)
{
    XMLElement* element = document.NewElement("Link");
    element->SetAttribute("Name", link.Name.c_str());
    element->SetAttribute("Type", link.Type.c_str());
    element->SetAttribute("Description", link.Description.c_str());
    element->SetAttribute("ProductName", link.ProductName.c_str());
    setNumber(*element, "Value", link.LinkValue);
    setNumber(*element, "Factor", link.LinkFactor);
    // Written only when set, so a false flag leaves no attribute at all.
    if (link.UseConstant) {
        element->SetAttribute("UseConstant", "true");
    }
    element->SetAttribute("LinkTo", link.LinkTo.c_str());
    element->SetAttribute("LinkToGov", link.LinkToGov.c_str());
    // Links join their values with spaces, while Data elements use commas. DataCount and the text
    // appear only when the flow has loaded values.
    const std::vector<double>& loaded = link.Flow.LoadedValues;
    if (!loaded.empty()) {
        element->SetAttribute("DataCount", static_cast<int64_t>(loaded.size()));
        element->SetText(joined(loaded, ' ').c_str());
    }
    parent.InsertEndChild(element);
}

// Series the file gave values, and any series outside the kind's table (a Data element
// may create one without values, and it still shows in the export); the run set-up
// makes the others again.
void writeSeries(XMLDocument& document, XMLElement& parent, const TalvorEntity& entity)
{
    for (const auto& [key, series] : entity.Data.Series) {
        if (series.LoadedValues.empty() && inKindTable(entity.Kind, key)) {
            continue;
        }
        XMLElement* element = document.NewElement("Data");
        element->SetAttribute("Name", key.c_str());
        // Count is written even when it is zero, for series outside the kind's table that have no
        // values.
        element->SetAttribute("Count", static_cast<int64_t>(series.LoadedValues.size()));
        if (!series.LoadedValues.empty()) {
            element->SetText(joined(series.LoadedValues, ',').c_str());
        }
        parent.InsertEndChild(element);
    }
}

void writeProduct(XMLDocument& document, XMLElement& parent, const TalvorProduct& product)
{
    XMLElement* element = document.NewElement("Product");
    element->SetAttribute("Name", product.Name.c_str());
    element->SetAttribute("Government", product.Government.c_str());
    element->SetAttribute("Producer", product.Producer.c_str());
    element->SetAttribute("LinkName", product.LinkName.c_str());
    setNumber(*element, "UnitPrice", product.LoadedUnitPrice);
    setNumber(*element, "WageRate", product.LoadedWageRate);
    setNumber(*element, "LabourRate", product.LabourRate);
    // Inputs come out in the map's key order; the key itself is not written, only the input's own
    // Name.
    for (const auto& [name, input] : product.SecondaryProducts) {
        XMLElement* child = document.NewElement("SecondaryProduct");
        child->SetAttribute("Name", input.Name.c_str());
        child->SetAttribute("Government", input.Government.c_str());
        child->SetAttribute("Producer", input.Producer.c_str());
        child->SetAttribute("ProductName", input.ProductName.c_str());
        setNumber(*child, "ProductRatio", input.ProductRatio);
        element->InsertEndChild(child);
    }
    parent.InsertEndChild(element);
}

void writeEntity(XMLDocument& document, XMLElement& root, const TalvorEntity& entity)
{
    XMLElement* element = document.NewElement("Entity");
    element->SetAttribute("Name", entity.Name.c_str());
    element->SetAttribute("GovName", entity.GovName.c_str());
    element->SetAttribute("Type", entity.Type.c_str());
    element->SetAttribute("Description", entity.Description.c_str());
    // The cast to unsigned picks the library's integer overload, so each colour channel is written
    // as a number.
    element->SetAttribute("R", static_cast<unsigned>(entity.R));
    element->SetAttribute("G", static_cast<unsigned>(entity.G));
    element->SetAttribute("B", static_cast<unsigned>(entity.B));
    setNumber(*element, "Balance", entity.Balance);
    setNumber(*element, "Count", entity.Count);
    setNumber(*element, "X", entity.Data.X);
    setNumber(*element, "Y", entity.Data.Y);
    setNumber(*element, "Z", entity.Data.Z);
    setNumber(*element, "StabilityPercent", entity.StabilityPercent);
    setNumber(*element, "StabilityTaxRate", entity.StabilityTaxRate);
    // Kind decides the extra attributes: TaxRate for consumers and producers, ProfitMargin and
    // InvestmentRate for producers only, MaxCash for governments only.
    if (entity.Kind == EntityKind::Consumer || entity.Kind == EntityKind::Producer) {
        setNumber(*element, "TaxRate", entity.TaxRate);
    }
    if (entity.Kind == EntityKind::Producer) {
        setNumber(*element, "ProfitMargin", entity.ProfitMargin);
        setNumber(*element, "InvestmentRate", entity.InvestmentRate);
    }
    if (entity.Kind == EntityKind::Government) {
        setNumber(*element, "MaxCash", entity.MaxCash);
    }
    for (const TalvorEntityLink& link : entity.Links) {
        writeLink(document, *element, link);
    }
    // Children follow a fixed order: links first, then series, then products.
    writeSeries(document, *element, entity);
    for (const auto& [name, product] : entity.Data.Products) {
        writeProduct(document, *element, product);
    }
    root.InsertEndChild(element);
}

void writeGroup(XMLDocument& document, XMLElement& root, const GroupedEntityRegistry& group)
{
    // The outer map is keyed by government name and the inner map by entity name, so the file
    // lists entities in that nested key order.
    for (const auto& [govName, entities] : group) {
        for (const auto& [name, entity] : entities) {
            writeEntity(document, root, entity);
        }
    }
}

}  // namespace

std::string writeModelFile(const TalvorEconomy& economy)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* root = document.NewElement("Settings");
    setNumber(*root, "Profit", economy.Profit);
    // The cast to int64_t selects the library's 64-bit integer overload for the year count.
    root->SetAttribute("DataYears", static_cast<int64_t>(economy.DataYears));
    setNumber(*root, "MaxCash", economy.LoadedMaxCash);
    document.InsertEndChild(root);
    // Inside the root, so the file still begins with it; readers skip comments.
    root->InsertEndChild(document.NewComment((" Written by " + brennicVersionText() + " ").c_str()));
    for (const auto& [name, government] : economy.governments) {
        writeEntity(document, *root, government);
    }
    writeGroup(document, *root, economy.consumers);
    writeGroup(document, *root, economy.producers);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating NUL, so one is subtracted to keep it out of the string.
    std::string text(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
    referenceWhitespaceInTags(text);
    return text;
}

namespace {

// A name as a message can show it: bytes that would upset a terminal become '?'.
std::string shown(const std::string& text)
{
    // When the whole text passes unwritableInXml, bytes at 0x80 and above are kept as UTF-8;
    // otherwise each one becomes '?'. Control bytes and DEL always do, tab included, so "A\tB"
    // shows as "A?B".
    const bool utf8 = unwritableInXml(text).empty();
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8) ? '?' : c;
    }
    return out;
}

struct TextCheck {
    std::optional<std::string> found;

    // `where` is the part of the entity the text belongs to ("its link \"Wages\"").
    void operator()(const TalvorEntity& entity, const std::string& where, const char* attribute,
                    const std::string& text)
    {
        // Only the first reason is kept, so the sentence names the earliest bad text in visiting
        // order; every later call returns here.
        if (found) {
            return;
        }
        const std::string reason = unwritableInXml(text);
        if (reason.empty()) {
            return;
        }
        // An empty `where` drops the extra space, giving text such as: entity "A" of "G": "Name"
        // holds …; a link gives: entity "A" of "G": its link "W" "Type" holds …
        found = "entity \"" + shown(entity.Name) + "\" of \"" + shown(entity.GovName) + "\": " + where
                + (where.empty() ? "" : " ") + "\"" + attribute + "\" holds " + reason
                + ", which an XML file cannot hold; rename it in the model file";
    }
};

}  // namespace

std::optional<std::string> unwritableText(const TalvorEconomy& economy)
{
    TextCheck check;
    auto entity = [&](const TalvorEntity& e) {
        check(e, "", "Name", e.Name);
        check(e, "", "GovName", e.GovName);
        check(e, "", "Type", e.Type);
        check(e, "", "Description", e.Description);
        for (const TalvorEntityLink& link : e.Links) {
            // The link's own name is passed through shown before it goes into the context, so a
            // bad link name cannot put raw bytes into the message that reports it.
            const std::string where = "its link \"" + shown(link.Name) + "\"";
            check(e, where, "Name", link.Name);
            check(e, where, "Type", link.Type);
            check(e, where, "Description", link.Description);
            check(e, where, "ProductName", link.ProductName);
            check(e, where, "LinkTo", link.LinkTo);
            check(e, where, "LinkToGov", link.LinkToGov);
        }
        for (const auto& [key, series] : e.Data.Series) {
            check(e, "its data series \"" + shown(key) + "\"", "Name", key);
        }
        for (const auto& [name, product] : e.Data.Products) {
            const std::string where = "its product \"" + shown(product.Name) + "\"";
            check(e, where, "Name", product.Name);
            check(e, where, "Government", product.Government);
            check(e, where, "Producer", product.Producer);
            check(e, where, "LinkName", product.LinkName);
            for (const auto& [inputName, input] : product.SecondaryProducts) {
                const std::string inputWhere = where + "'s input \"" + shown(input.Name) + "\"";
                check(e, inputWhere, "Name", input.Name);
                check(e, inputWhere, "Government", input.Government);
                check(e, inputWhere, "Producer", input.Producer);
                check(e, inputWhere, "ProductName", input.ProductName);
            }
        }
    };
    for (const auto& [name, government] : economy.governments) {
        entity(government);
    }
    // Governments are visited first, then consumers, then producers, the same order writeModelFile
    // writes them in.
    for (const auto* group : {&economy.consumers, &economy.producers}) {
        for (const auto& [govName, entities] : *group) {
            for (const auto& [name, e] : entities) {
                entity(e);
            }
        }
    }
    return check.found;
}
