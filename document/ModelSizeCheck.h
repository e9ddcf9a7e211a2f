#pragma once

#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

// Estimates, before anything is read, the memory the model under `settings` will hold:
// its entities, links and products as read (the structure), and every series and flow
// once a run of `periodCount` periods has sized them (the values). Throws ModelError when
// the whole exceeds the model memory budget, or the structure exceeds `structureBudget`
// bytes (the reader's share of a file's load). Counts in the file that are out of range
// throw as well. Overestimates rather than underestimates.
void checkModelSize(const tinyxml2::XMLElement& settings, int64_t periodCount, int64_t structureBudget);

// The model memory budget in bytes: ReaderLimits::MaxModelBytes, or half the machine's
// memory where that is less.
int64_t modelMemoryBudget();

// The periods that a run of `years` at timescale `kind` has; `current` for an unknown kind.
int64_t periodsFor(int32_t kind, double years, int64_t current);
