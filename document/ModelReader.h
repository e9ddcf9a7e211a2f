#pragma once

#include "TalvorEconomy.h"

namespace tinyxml2 {
class XMLElement;
}

// One function per element of the model file, each filling a freshly constructed object
// (or, for Settings, the economy's settings) by that element's rules. Numbers are read
// without the locale. A count beyond ReaderLimits throws ModelError.

void readSettings(const tinyxml2::XMLElement& element, TalvorEconomy& economy);
void readEntity(const tinyxml2::XMLElement& element, TalvorEntity& entity);
void readLink(const tinyxml2::XMLElement& element, TalvorEntityLink& link);
// Writes into the series that the element names, creating it when absent.
void readData(const tinyxml2::XMLElement& element, TalvorEntityData& data);
void readProduct(const tinyxml2::XMLElement& element, TalvorProduct& product);
void readSecondaryProduct(const tinyxml2::XMLElement& element, TalvorSecondaryProduct& input);
