#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What an XML 1.0 file can hold of a name, and how the writers put it there.

// Rewrites carriage return, line feed and tab inside the tags of `xml`, as the XML
// library prints a document, as character references: a reader keeps those as they
// were, where it would turn the raw characters into a line feed or a blank. The printer
// escapes '>' inside attribute values, so a tag ends at the first '>'.
void referenceWhitespaceInTags(std::string& xml);

// Why `text` cannot be written to an XML 1.0 file ("byte 0x01 at 3", "bytes that are not
// UTF-8 at 7"), or an empty string when it can: control characters other than tab, line
// feed and carriage return are not XML characters even as references, and the file is
// UTF-8.
std::string unwritableInXml(std::string_view text);
