#pragma once

#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

// Estimates, entity by entity and each before it is read, the memory the model will hold:
// its entities, links and products as read (the structure), and every series and flow
// once a run of `periodCount` periods has sized them (the values). add() throws ModelError
// at the first entity that takes the whole past the model memory budget, or the structure
// past `structureBudget` bytes (the reader's share of a file's load). Counts in the file
// that are out of range throw as well. Overestimates rather than underestimates.
class ModelSizeTally {
public:
    ModelSizeTally(int64_t periodCount, int64_t structureBudget);
    void add(const tinyxml2::XMLElement& entity);

private:
    int64_t periods_;
    int64_t structureBudget_;
    int64_t budget_;
    int64_t structure_ = 0;
    int64_t values_ = 0;
};

// The model memory budget in bytes: ReaderLimits::MaxModelBytes, or half the machine's
// memory where that is less.
int64_t modelMemoryBudget();

// The periods that a run of `years` at timescale `kind` has; `current` for an unknown kind.
int64_t periodsFor(int32_t kind, double years, int64_t current);
