#pragma once

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// The "Count" of a Data element or the "DataCount" of a Link element: 0 when absent or
// not a number; throws ModelError when negative or above ReaderLimits::MaxValueCount.
int64_t readValueCount(const tinyxml2::XMLElement& element, const char* attribute);

// An attribute's text for a message, as the file writes it (cut short when long), so that
// a number too large to convert is not shown as the value it saturated to.
std::string asWritten(const char* text);
