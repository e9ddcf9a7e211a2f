#pragma once

#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

// Counts, before anything is read, the series and the values that the model under
// `settings` will hold once a run of `periodCount` periods has sized every series and
// flow, and throws ModelError when either exceeds its ReaderLimits bound. Counts in the
// file that are out of range throw as well. Overestimates rather than underestimates.
void checkModelSize(const tinyxml2::XMLElement& settings, int64_t periodCount);

// The periods that a run of `years` at timescale `kind` has; `current` for an unknown kind.
int64_t periodsFor(int32_t kind, double years, int64_t current);
