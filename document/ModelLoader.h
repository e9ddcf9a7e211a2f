#pragma once

#include "LoadObserver.h"
#include "TalvorEconomy.h"

#include <cstdint>
#include <limits>

namespace tinyxml2 {
class XMLElement;
}

// Reads a parsed model file into `economy`, which holds nothing but the settings to
// start from: the Settings root, then its entities into the registries (a later duplicate
// replacing an earlier one, entities without a name or with an unknown type dropped).
// Throws ModelError when the root is not Settings or the file exceeds ReaderLimits, the
// structure read included when `structureBudget` bytes are not enough for it.
void readModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy,
               int64_t structureBudget = std::numeric_limits<int64_t>::max());

// What follows the reading and needs the parsed file no more, so that its tree can go
// first: links and products resolved, then the loaded state captured. The observer hears
// of at most ReaderLimits::MaxUnresolvedReports names not found, then of how many more.
// Throws ModelError when the products exceed ReaderLimits.
void resolveModel(TalvorEconomy& economy, LoadObserver* observer);

// readModel, then resolveModel. The run is not set up: that sizes every series for the
// run, and is the caller's next step.
void loadModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, LoadObserver* observer);
