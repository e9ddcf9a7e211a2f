#pragma once

#include "NumberFormat.h"
#include "PictureOptions.h"
#include "RunOverrides.h"

#include <cstdint>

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
    CsvDigits digits = CsvDigits::Six;  // of --csv and --flows
    std::optional<int32_t> flowsTable;
    PictureOptions pictures;
    std::vector<StartValue> starts;  // --set, in command-line order
};

// brennic-cli experiment EXPERIMENT.xml [options]
struct ExperimentCommand {
    std::string experiment;
    std::optional<std::string> out;
    std::optional<std::string> db;
    unsigned jobs = 0;  // 0: the machine's cores
    std::uint64_t shardIndex = 0;
    std::uint64_t shardCount = 1;
    bool summary = false;
    bool quiet = false;
    CsvDigits digits = CsvDigits::Six;
};

// brennic-cli merge OUT PART...
struct MergeCommand {
    std::string out;
    std::vector<std::string> parts;
};

// Bounds of --jobs and of --shard's count.
inline constexpr unsigned MaxJobs = 1024;
inline constexpr std::uint64_t MaxShards = 1'000'000;

// The commands brennic-cli carries out, each with a usage of its own.
enum class CliCommandName { Model, Experiment, Merge };

// A command line that cannot be carried out: the reason, shown above the usage text of the
// command it was meant for.
struct UsageError {
    std::string reason;
    CliCommandName command = CliCommandName::Model;
};

// The upper bound of --calculate: each run is a full simulation.
inline constexpr int MaxCalculateRuns = 1000;

// --help or -h anywhere on the command line: the usage is all that is asked for.
struct HelpRequest {};

// --version anywhere (and no --help): the program's version and revision are all that is asked for.
struct VersionRequest {};

using CliCommand = std::variant<CliOptions, ExperimentCommand, MergeCommand, UsageError, HelpRequest, VersionRequest>;
CliCommand parseCliOptions(const std::vector<std::string>& arguments);

// The usage text of every command, or of one, ending in a newline.
std::string cliUsage();
std::string cliUsage(CliCommandName command);

// The answer to --version, ending in a newline.
std::string cliVersion();
