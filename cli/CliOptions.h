#pragma once

#include "PictureOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What one invocation of brennic-cli asks for. Outputs are written in a fixed order after
// the model has been loaded and recalculated; each is optional.
struct CliOptions {
    std::string model;
    std::optional<std::string> csv;
    std::optional<std::string> save;
    std::optional<std::string> saveModel;
    int calculate = 0;
    bool summary = false;
    bool audit = false;
    std::optional<std::string> flows;
    std::optional<int32_t> flowsTable;
    PictureOptions pictures;
};

// A command line that cannot be carried out: the reason, shown above the usage text.
struct UsageError {
    std::string reason;
};

// The upper bound of --calculate: each run is a full simulation.
inline constexpr int MaxCalculateRuns = 1000;

// --help or -h anywhere on the command line: the usage is all that is asked for.
struct HelpRequest {};

std::variant<CliOptions, UsageError, HelpRequest> parseCliOptions(const std::vector<std::string>& arguments);

// The usage text, ending in a newline.
std::string cliUsage();
