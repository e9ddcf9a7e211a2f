#pragma once

#include <cstdint>
#include <string>

// Writes a synthetic model file text: governments, producers with chains of input products,
// consumers, about three links per entity, every rule's link type, for `years` periods.
struct GeneratedModelShape {
    int entities = 1000;
    int years = 100;
    uint32_t seed = 1;
};

std::string generateModelXml(const GeneratedModelShape& shape);
