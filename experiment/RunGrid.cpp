/*
 * Maps a run number to its scenario and parameter values: the constructor counts the points as the
 * product of every sweep's size and the design's row count, and parameterValues reads a run's
 * point as a mixed-radix number whose lowest digit is the design row.
 */
#include "RunGrid.h"

RunGrid::RunGrid(const Experiment& experiment) : experiment_(experiment)
{
    for (const ExperimentSweep& sweep : experiment.sweeps) {
        parameters_.push_back(sweep.address);
        points_ *= sweep.points.size();
    }
    for (const StartValue& column : experiment.design.columns) parameters_.push_back(column);
    points_ *= experiment.design.rows.size();
    runs_ = points_ * experiment.scenarios.size();
}

std::vector<double> RunGrid::parameterValues(std::uint64_t run) const
{
    // Example: sweeps of 3 and 2 points, 4 design rows, so 24 points; run 30 gives point 5, row 1,
    // then 1 leaves sweep 1 at index 1 and sweep 0 at index 0.
    std::uint64_t point = (run - 1) % points_;
    const std::vector<std::vector<double>>& rows = experiment_.design.rows;
    const std::vector<double>& row = rows[point % rows.size()];
    point /= rows.size();
    std::vector<double> values(experiment_.sweeps.size());
    for (std::size_t k = values.size(); k-- > 0;) {
        const std::vector<double>& points = experiment_.sweeps[k].points;
        values[k] = points[point % points.size()];
        point /= points.size();
    }
    values.insert(values.end(), row.begin(), row.end());
    return values;
}

RunOverrides RunGrid::overrides(std::uint64_t run) const
{
    RunOverrides overrides = experiment_.scenarios[scenarioOf(run)].overrides;
    const std::vector<double> values = parameterValues(run);
    for (std::size_t k = 0; k < parameters_.size(); ++k) {
        StartValue start = parameters_[k];
        start.value = values[k];
        overrides.starts.push_back(start);
    }
    return overrides;
}
