#pragma once

#include "Experiment.h"

#include <cstdint>
#include <string>
#include <vector>

// The runs of an experiment, numbered from 1: every scenario x every point of the sweeps
// (the last sweep varying fastest) x every design row (fastest of all).
class RunGrid {
public:
    explicit RunGrid(const Experiment& experiment);

    std::uint64_t runCount() const { return runs_; }
    // The runs of one scenario: the parameter points, each the same across scenarios.
    std::uint64_t pointCount() const { return points_; }
    std::size_t scenarioOf(std::uint64_t run) const { return static_cast<std::size_t>((run - 1) / points_); }
    // The run of the first scenario with the same parameters as `run`.
    std::uint64_t baselineOf(std::uint64_t run) const { return (run - 1) % points_ + 1; }

    // The addresses swept or designed, in column order: sweeps, then design columns.
    const std::vector<StartValue>& parameters() const { return parameters_; }
    // Their values in this run, in the same order.
    std::vector<double> parameterValues(std::uint64_t run) const;
    // What the run changes: its scenario's starting values and shocks, then its parameters.
    RunOverrides overrides(std::uint64_t run) const;

private:
    const Experiment& experiment_;
    std::vector<StartValue> parameters_;
    std::uint64_t points_ = 1;
    std::uint64_t runs_ = 0;
};
