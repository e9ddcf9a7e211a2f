#pragma once

#include "TalvorEconomy.h"

#include <functional>

namespace tinyxml2 {
class XMLElement;
}

// One function per element of the model file, each filling a freshly constructed object
// (or, for Settings, the economy's settings) by that element's rules. Numbers are read
// without the locale. A count beyond ReaderLimits throws ModelError.

void readSettings(const tinyxml2::XMLElement& element, TalvorEconomy& economy);
// Chooses, by an entity element's Name, Type and GovName (each null when absent), the
// entry the entity is read into; null for an entity the registries drop.
using EntityEntryChooser = std::function<TalvorEntity*(const char* name, const char* type, const char* govName)>;
// Reads into the chosen entry, or, when none is chosen, into a scratch entity: a dropped
// entity's faults refuse the file all the same.
void readEntity(const tinyxml2::XMLElement& element, const EntityEntryChooser& entryFor);
void readLink(const tinyxml2::XMLElement& element, TalvorEntityLink& link);
// Writes into the series that the element names, creating it when absent.
void readData(const tinyxml2::XMLElement& element, TalvorEntityData& data);
void readProduct(const tinyxml2::XMLElement& element, TalvorProduct& product);
void readSecondaryProduct(const tinyxml2::XMLElement& element, TalvorSecondaryProduct& input);
