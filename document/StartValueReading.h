#pragma once

#include "RunOverrides.h"
#include "TalvorEconomy.h"

#include <optional>
#include <vector>

// The starting values that give back what setting `start` would change, read from the
// registries as they are: for a link all of Value, Factor and UseConstant (a "Rate" sets
// both numbers), for a product its loaded prices and labour rate, for a setting its loaded
// value, else the one attribute. Applied in order they undo the change exactly. Nothing
// when the address names no part of the model.
std::optional<std::vector<StartValue>> startValuesBefore(TalvorEconomy& economy, const StartValue& start);

// The value a field shows for the address, as the model file would give it now.
std::optional<double> currentStartValue(TalvorEconomy& economy, const StartValue& start);
