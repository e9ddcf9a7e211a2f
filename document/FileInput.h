#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Reads a whole regular file of at most `maxBytes` bytes into `content`. Returns nothing
// on success, else one line naming the file and the reason.
std::optional<std::string> readWholeFile(const std::string& path, std::string& content,
                                         std::uintmax_t maxBytes);
