#pragma once

#include "LoadObserver.h"
#include "ModelFileScan.h"
#include "TalvorEconomy.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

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

// readModel for a model file's `text` whose root's Entity children the scan found at
// `entities`: the root and the rest of the file parsed as one, then each entity parsed on
// its own and read, so that the file's whole tree is never built. The same model, or the
// same refusal, as a parse of the whole text and readModel. Returns false, with `economy`
// (as for readModel, holding nothing but settings) as it was, when only the whole parse
// can tell: a part does not parse or is not one element, or the rest holds an entity.
bool readModelInParts(std::string_view text, const std::vector<ModelFileSpan>& entities, TalvorEconomy& economy,
                      int64_t structureBudget);

// What follows the reading and needs the parsed file no more, so that its tree can go
// first: links and products resolved, then the loaded state captured. The observer hears
// of at most ReaderLimits::MaxUnresolvedReports names not found, then of how many more.
// Throws ModelError when the products exceed ReaderLimits.
void resolveModel(TalvorEconomy& economy, LoadObserver* observer);

// readModel, then resolveModel. The run is not set up: that sizes every series for the
// run, and is the caller's next step.
void loadModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, LoadObserver* observer);
