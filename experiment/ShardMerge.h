#pragma once

#include <optional>
#include <string>
#include <vector>

// Joins the files that the shards of one experiment wrote, all tidy CSV or all SQLite,
// into `out` as one unsharded run writes it. Nothing on success, else one line; `out`
// appears only when complete. The caller refuses an `out` that is one of the parts.
std::optional<std::string> mergeShards(const std::string& out, const std::vector<std::string>& parts);
