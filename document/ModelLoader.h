#pragma once

#include "LoadObserver.h"
#include "TalvorEconomy.h"

namespace tinyxml2 {
class XMLElement;
}

// Reads a parsed model file into `economy`, which holds nothing but the settings to
// start from: the Settings root, its entities into the registries (a later duplicate
// replacing an earlier one, entities without a name or with an unknown type dropped),
// then links and products resolved and the loaded state captured. The run is not set up:
// that sizes every series for the run, and is the caller's next step.
// Throws ModelError when the root is not Settings or the file exceeds ReaderLimits.
void loadModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, LoadObserver* observer);
