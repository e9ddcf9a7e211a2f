#pragma once

// The numbers a model file gives entities, links, products and the settings, by their
// attribute names: one table that the run-level starting values and the changes made to
// the registries themselves both go through.

#include "RunOverrides.h"

#include <optional>
#include <string>

class TalvorEconomy;

// Sets the attribute in the registries as if the model file gave this value, including
// what the reader derives from it (a link's "Rate" also sets its factor to 1 / rate). The
// economy's compiled model is dropped, so the next run compiles again. Returns why not for
// an unknown address or attribute, or one that is not a number of the model file.
std::optional<std::string> applyStartValue(TalvorEconomy& economy, const StartValue& start);

// The attribute names a StartValue of this scope may give, for messages and completion.
std::string startValueNames(StartValue::Scope scope);
