/*
 * Builds the save picture as XML text from the economy's registries. Each government, then each
 * entity of the consumer registry and then of the producer registry, is written by writeEntity as
 * a top-level outer Entity wrapping an inner Entity that holds the attributes and one Link child
 * per link. Decimals go through formatGeneral6, and colours are written as three unsigned
 * attributes. writeSavePicture prints each top-level element with its own printer and joins the
 * texts, then referenceWhitespaceInTags replaces raw carriage returns, line feeds and tabs inside
 * the tags with character references.
 */
#include "SavePicture.h"

#include "NumberFormat.h"
#include "XmlText.h"

#include <tinyxml2.h>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// The text comes from formatGeneral6 rather than from the library's own double formatting, so
// every decimal in the picture has one format.
void setDecimal(XMLElement& element, const char* name, double value)
{
    element.SetAttribute(name, formatGeneral6(value).c_str());
}

void setColour(XMLElement& element, uint8_t r, uint8_t g, uint8_t b)
{
    // Widened to unsigned so that each channel is written as a number from 0 to 255, not as a
    // character.
    element.SetAttribute("R", static_cast<unsigned>(r));
    element.SetAttribute("G", static_cast<unsigned>(g));
    element.SetAttribute("B", static_cast<unsigned>(b));
}

void writeLink(XMLDocument& document, XMLElement& parent, const TalvorEntityLink& link)
{
    XMLElement* element = document.NewElement("Link");
    element->SetAttribute("Name", link.Name.c_str());
    element->SetAttribute("Type", link.Type.c_str());
    element->SetAttribute("Description", link.Description.c_str());
    setDecimal(*element, "LinkValue", link.LinkValue);
    setDecimal(*element, "LinkFactor", link.LinkFactor);
    setColour(*element, link.R, link.G, link.B);
    parent.InsertEndChild(element);
}

void writeEntity(XMLDocument& document, const TalvorEntity& entity)
{
    // The same element name is used twice: the outer element holds only the inner one, which
    // carries the data.
    XMLElement* wrapper = document.NewElement("Entity");
    XMLElement* element = document.NewElement("Entity");
    element->SetAttribute("Name", entity.Name.c_str());
    element->SetAttribute("GovName", entity.GovName.c_str());
    element->SetAttribute("Type", entity.Type.c_str());
    element->SetAttribute("Description", entity.Description.c_str());
    setColour(*element, entity.R, entity.G, entity.B);
    setDecimal(*element, "X", entity.Data.X);
    setDecimal(*element, "Y", entity.Data.Y);
    setDecimal(*element, "Z", entity.Data.Z);
    for (const TalvorEntityLink& link : entity.Links) {
        writeLink(document, *element, link);
    }
    wrapper->InsertEndChild(element);
    document.InsertEndChild(wrapper);
}

void writeGroup(XMLDocument& document, const GroupedEntityRegistry& group)
{
    // The order follows the registry's iteration: each government's group, then each entity within
    // it.
    for (const auto& [govName, entities] : group) {
        for (const auto& [name, entity] : entities) {
            writeEntity(document, entity);
        }
    }
}

}  // namespace

std::string writeSavePicture(const TalvorEconomy& economy)
{
    // The document is only built and printed here; no text is parsed into it.
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    for (const auto& [name, government] : economy.governments) {
        writeEntity(document, government);
    }
    writeGroup(document, economy.consumers);
    writeGroup(document, economy.producers);
    // Each top-level element is printed on its own: the library's printer puts a blank
    // line between top-level elements of one document, the picture has none.
    std::string text;
    for (const XMLElement* element = document.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        tinyxml2::XMLPrinter printer;
        element->Accept(&printer);
        // CStrSize counts the terminating null, hence the minus one: a printer holding "<a/>"
        // reports 5, and 4 bytes are appended.
        text.append(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
    }
    // Names and descriptions may carry line breaks or tabs, so they are turned into references
    // after printing and come back unchanged when read.
    referenceWhitespaceInTags(text);
    return text;
}
