#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Opens a regular file of at most `maxBytes` bytes as a stream, for a reader that keeps
// the text in a buffer of its own. Returns nothing on success, else one line naming the
// file and the reason.
struct InputFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, InputFileClose>;
std::optional<std::string> openRegularFile(const std::string& path, std::uintmax_t maxBytes, InputFile& file);
