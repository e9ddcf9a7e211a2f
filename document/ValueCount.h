#pragma once

#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

// The "Count" of a Data element or the "DataCount" of a Link element: 0 when absent or
// not a number; throws ModelError when negative or above ReaderLimits::MaxValueCount.
int64_t readValueCount(const tinyxml2::XMLElement& element, const char* attribute);
