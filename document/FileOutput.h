#pragma once

#include <optional>
#include <string>
#include <string_view>

// Replaces the file at `path` with `content` so that readers see either the old file or
// the complete new one: a temporary file in the same directory is written, flushed to
// disk and renamed over the target. Returns nothing on success, else one line naming
// the file and the system's reason.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view content);
