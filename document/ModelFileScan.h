#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a cheap pass over a model file's bytes finds before the XML library parses them.
struct ModelFileShape {
    int64_t elements = 0;    // start tags
    int64_t attributes = 0;  // in every start tag together
    int64_t others = 0;      // comments, declarations, CDATA and <!...> sections
    // Memory the XML library would take for the text and its tree, in bytes.
    int64_t parseBytes = 0;
};

// Refuses, with the line and the reason in words, what the parse could not bound or
// would misread: a file in UTF-16 or UTF-32, a NUL byte, an element with more attributes
// than ReaderLimits::MaxAttributesPerElement, more elements than ReaderLimits::MaxElements,
// or a tree larger than the reader's memory budget. Takes time in proportion to the bytes
// and no memory; on success `shape` tells what was found. The reason is returned without
// the file's name.
std::optional<std::string> scanModelFile(std::string_view bytes, ModelFileShape& shape);
