#pragma once

// An experiment as its file gives it: the model, what to write, and the runs as
// scenarios x sweep points x design rows. Read and checked by readExperiment; runs are
// numbered by RunGrid.

#include "ModelAddress.h"
#include "MoneyFlows.h"
#include "RunOverrides.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// More runs than this are refused before any runs: a typing slip in a sweep's step
// should not start a job of weeks or fill a disk.
inline constexpr std::uint64_t MaxExperimentRuns = 1'000'000;

// The series an experiment writes when its Output does not say.
inline constexpr const char* DefaultOutputSeries = "Balance,TotalCash,Count";

// The series that a shock may replace: inputs no rule writes, and rates carried from
// period to period.
inline constexpr const char* ShockInputSeries[] = {"PopulationGrowth", "Inflation", "WelfareInput"};
inline constexpr const char* ShockCarriedSeries[] = {"TaxRate", "StabilityPercent", "StabilityTaxRate",
                                                     "ProfitMargin", "InvestmentRate"};

struct ExperimentScenario {
    std::string name;
    RunOverrides overrides;
    std::vector<int> startLines;  // the file's line of each starting value
    std::vector<int> shockLines;  // and of each shock
    int line = 0;
};

// One address taking a list of points, one per run of the grid.
struct ExperimentSweep {
    StartValue address;
    std::vector<double> points;
    int line = 0;
};

// Rows of values for a set of addresses, one run per row.
struct ExperimentDesign {
    std::string path;
    std::vector<StartValue> columns;
    std::vector<std::vector<double>> rows;
    int line = 0;  // of the Design element
};

struct ExperimentOutput {
    std::vector<std::string> series;  // in byte order, each once
    bool allEntities = true;
    std::vector<EntityName> entities;
    // Transaction rows of each economy's money-flow matrix, in the matrices' order.
    std::vector<FlowTransaction> flows;
    int line = 0;
};

struct Experiment {
    std::string path;       // the experiment file, as given
    std::string name;
    std::string modelPath;  // resolved against the experiment file's folder
    int modelLine = 0;
    ExperimentOutput output;
    std::vector<ExperimentScenario> scenarios;  // never empty
    std::vector<ExperimentSweep> sweeps;
    ExperimentDesign design;  // no columns and one empty row when none is given
};
