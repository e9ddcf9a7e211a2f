#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Reads the whole file at `path`, at most `maxBytes` bytes, into `bytes`. A file that
// cannot be opened or read is reported with the system's own reason, one that is larger
// than `maxBytes` or is not a file is refused before it is read. Files that report no
// size, as those under /proc, are read to their end all the same. Returns nothing on
// success, else one line naming the file and the reason.
std::optional<std::string> readFileBytes(const std::string& path, std::uintmax_t maxBytes, std::string& bytes);

// Opens a regular file of at most `maxBytes` bytes as a stream, for a reader that keeps
// the text in a buffer of its own. Returns nothing on success, else one line naming the
// file and the reason.
struct InputFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, InputFileClose>;
std::optional<std::string> openRegularFile(const std::string& path, std::uintmax_t maxBytes, InputFile& file);
