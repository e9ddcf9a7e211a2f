#pragma once

#include "Experiment.h"
#include "ExperimentModel.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

struct ExperimentSettings {
    std::optional<std::string> out;  // the tidy CSV
    std::optional<std::string> db;   // the SQLite database
    unsigned jobs = 1;
    std::uint64_t shardIndex = 0;  // runs whose number is shardIndex modulo shardCount
    std::uint64_t shardCount = 1;
    bool summary = false;
    bool progress = false;  // runs done, rate and time left on `err`
    std::string commandLine;
    std::string programVersion;
};

// Runs the experiment's runs of the shard over `jobs` threads and writes what the settings
// ask for, in run order, identical whatever the threads and shards. Files appear under
// their names only when complete. Returns nothing on success, else one line.
std::optional<std::string> runExperiment(const Experiment& experiment, const ExperimentModel& model,
                                         const ExperimentSettings& settings, std::ostream& out, std::ostream& err);
