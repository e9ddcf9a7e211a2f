#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where an element lies in a model file: its bytes, the line its start tag is on and the
// line ends within it.
struct ModelFileSpan {
    std::size_t offset = 0;
    std::size_t size = 0;
    int64_t line = 1;
    int64_t lineEnds = 0;
};

// What a cheap pass over a model file's bytes finds before the XML library parses them.
struct ModelFileShape {
    int64_t elements = 0;    // start tags
    int64_t attributes = 0;  // in every start tag together
    int64_t others = 0;      // comments, declarations, CDATA and <!...> sections
    // Memory the XML library would take for the text and its tree, in bytes.
    int64_t parseBytes = 0;
    // Elements within elements, at the deepest.
    int64_t depth = 0;
    // The first element's children named Entity, in the file's order, as far as tags can
    // tell; only the XML library can tell whether each is an element. None where markup
    // leaves doubt that the library splits the file as this scan does.
    std::vector<ModelFileSpan> rootEntities;
};

// Refuses, with the line and the reason in words, what the parse could not bound or
// would misread: a file in UTF-16 or UTF-32, a NUL byte, an element with more attributes
// than ReaderLimits::MaxAttributesPerElement, more elements than ReaderLimits::MaxElements,
// or a tree larger than the reader's memory budget. Takes time in proportion to the bytes
// and no memory; on success `shape` tells what was found. The reason is returned without
// the file's name.
std::optional<std::string> scanModelFile(std::string_view bytes, ModelFileShape& shape);
