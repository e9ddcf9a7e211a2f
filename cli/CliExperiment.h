#pragma once

#include "CliOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

// brennic-cli experiment: reads and checks the experiment and its model, then runs it.
// Returns the exit status: 0, or 1 after one line on `err` (nothing written then).
int runExperimentCommand(const ExperimentCommand& command, const std::vector<std::string>& arguments,
                         std::ostream& out, std::ostream& err);

// brennic-cli merge: joins shard files of either kind. Returns 0, or 1 after one line.
int runMergeCommand(const MergeCommand& command, std::ostream& err);
