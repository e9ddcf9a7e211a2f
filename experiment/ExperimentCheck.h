#pragma once

#include "Experiment.h"
#include "ExperimentModel.h"

#include <optional>
#include <string>

// Checks an experiment against its model before any run: every target, link, product,
// attribute and series must be the model's. A refusal is "FILE:LINE: reason".
std::optional<std::string> checkExperiment(const Experiment& experiment, const ExperimentModel& model);
