/*
 * Converts between the model file's Type strings and EntityKind in both directions; on an unknown
 * string the lookup returns false and leaves kind unchanged.
 */
#include "EntityKind.h"

bool entityKindFromType(const std::string& type, EntityKind& kind)
{
    if (type == "Consumer") {
        kind = EntityKind::Consumer;
    } else if (type == "Producer") {
        kind = EntityKind::Producer;
    } else if (type == "Government") {
        kind = EntityKind::Government;
    } else {
        return false;
    }
    return true;
}

const char* entityTypeName(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return "Consumer";
    case EntityKind::Producer: return "Producer";
    case EntityKind::Government: return "Government";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}
