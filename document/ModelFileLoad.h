#pragma once

#include "LoadObserver.h"
#include "TalvorEconomy.h"

#include <optional>
#include <string>

// Open's reading of a model file into `economy`, which holds nothing but the settings to
// start from: the extension test, the read, the parse and loadModel (its entities parsed
// and read one at a time where the file allows), the file's text and its parsed trees
// released before returning. The run is not set up. Returns nothing on
// success, else one line naming the file and the reason; throws what loadModel throws.
std::optional<std::string> loadModelFile(const std::string& path, TalvorEconomy& economy,
                                         LoadObserver* observer);

// The same from a model file's text, as a file holds it: the checks on the bytes, the
// parse and loadModel. Returns nothing on success, else the reason (without a file's
// name); throws what loadModel throws.
std::optional<std::string> loadModelText(std::string bytes, TalvorEconomy& economy, LoadObserver* observer);
