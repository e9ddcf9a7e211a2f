#pragma once

#include "Experiment.h"

#include <string>
#include <variant>

// Reads an experiment file and its design file, checking everything that does not need
// the model: elements and their attributes, addresses, numbers, sweeps with points, the
// number of runs. A refusal is one line: "FILE:LINE: reason", naming the address.
std::variant<Experiment, std::string> readExperiment(const std::string& path);
