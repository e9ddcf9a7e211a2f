#pragma once

#include <cstdint>

// What the view shows.
enum class ViewMode : int32_t {
    EntityRelationship = 0,
    TimeGraph = 1,
};
