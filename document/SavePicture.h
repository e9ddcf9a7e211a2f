#pragma once

#include "TalvorEconomy.h"

#include <string>

// The reduced XML picture that Save writes: no declaration, one outer Entity per entity
// (governments, then consumers, then producers, each in registry order) holding an inner
// Entity with the names, type, colour and position, and one Link per link with its value,
// factor and colour. Not a model file: its root is not Settings.
std::string writeSavePicture(const TalvorEconomy& economy);
