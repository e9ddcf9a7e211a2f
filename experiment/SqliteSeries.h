#pragma once

// Reading one series of every run back from a database that SqliteResults wrote.

#include "ExperimentModel.h"

#include <cstdint>
#include <string>
#include <vector>

// One run's values of a series, with the year of each of its periods.
struct RunSeries {
    std::uint64_t run = 0;
    std::vector<double> years;
    std::vector<double> values;  // as many as years
};

// The entity's series in runs 1 to lastRun, in run order; a run that does not hold the
// series is left out. Throws std::runtime_error naming the file when it cannot be read.
std::vector<RunSeries> readSeriesOverRuns(const std::string& database, const ModelEntity& entity,
                                          const std::string& series, std::uint64_t lastRun);
