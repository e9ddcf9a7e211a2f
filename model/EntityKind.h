#pragma once

#include <cstdint>
#include <string>

// The three kinds of economic agent; the numbers are those of the model file's history.
enum class EntityKind : int32_t { Consumer = 0, Producer = 1, Government = 2 };

// Exact, case-sensitive: "Consumer", "Producer", "Government"; anything else gives false.
bool entityKindFromType(const std::string& type, EntityKind& kind);

// The model file's Type of a kind: the inverse of entityKindFromType.
const char* entityTypeName(EntityKind kind);
