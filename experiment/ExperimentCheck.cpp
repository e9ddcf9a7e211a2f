/*
 * Checks an experiment against its loaded model before any run and returns the first refusal,
 * prefixed with the experiment path and line. Each starting value, shock, sweep point and design
 * cell is handed to model.check alone, in a RunOverrides of one, so that a refusal names one
 * address and the file line it came from. After that, each entity named by Output must be among
 * model.entities(), and each Output series must be held by at least one of the entities written.
 */
#include "ExperimentCheck.h"

#include <algorithm>

namespace {

// For example "exp.xml:12: ", which is followed by the element and the reason.
std::string at(const Experiment& experiment, int line) { return experiment.path + ":" + std::to_string(line) + ": "; }

std::optional<std::string> checkStart(const Experiment& experiment, const ExperimentModel& model,
                                      const StartValue& start, int line, const char* element)
{
    // One override per check, so that the model's reason belongs to this address alone.
    RunOverrides one;
    one.starts.push_back(start);
    if (auto problem = model.check(one)) {
        return at(experiment, line) + element + " \"" + formatAddress(start) + "\": " + *problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkExperiment(const Experiment& experiment, const ExperimentModel& model)
{
    for (const ExperimentScenario& scenario : experiment.scenarios) {
        for (std::size_t k = 0; k < scenario.overrides.starts.size(); ++k) {
            // startLines[k] pairs with starts[k], because the reader fills the two together.
            if (auto problem = checkStart(experiment, model, scenario.overrides.starts[k], scenario.startLines[k], "<Set>"))
                return problem;
        }
        for (std::size_t k = 0; k < scenario.overrides.shocks.size(); ++k) {
            const SeriesShock& shock = scenario.overrides.shocks[k];
            RunOverrides one;
            one.shocks.push_back(shock);
            if (auto problem = model.check(one)) {
                return at(experiment, scenario.shockLines[k]) + "<Shock> \""
                       + formatAddress(SeriesAddress{shock.entity, shock.series}) + "\": " + *problem;
            }
        }
    }
    // Every point and every design value: a run must not fail on a value the check let by.
    for (const ExperimentSweep& sweep : experiment.sweeps) {
        // Each point is checked as its own value: a sweep of 11 points makes 11 checks, and every
        // refusal reports the Sweep element's line.
        StartValue start = sweep.address;
        for (double point : sweep.points) {
            start.value = point;
            if (auto problem = checkStart(experiment, model, start, sweep.line, "<Sweep>")) return problem;
        }
    }
    for (std::size_t k = 0; k < experiment.design.columns.size(); ++k) {
        StartValue start = experiment.design.columns[k];
        for (const std::vector<double>& row : experiment.design.rows) {
            // Column k is checked for every row: 3 columns and 100 rows make 300 checks, each
            // reporting the Design element's line rather than a line of the CSV file.
            start.value = row[k];
            if (auto problem = checkStart(experiment, model, start, experiment.design.line, "<Design> column"))
                return problem;
        }
    }
    const std::vector<ModelEntity>& entities = model.entities();
    std::vector<const ModelEntity*> chosen;
    for (const EntityName& name : experiment.output.entities) {
        // Entities are compared by the whole name, government and name together.
        auto found = std::find_if(entities.begin(), entities.end(), [&](const ModelEntity& e) { return e.name == name; });
        if (found == entities.end()) {
            return at(experiment, experiment.output.line) + "<Output> \"" + formatAddress(name)
                   + "\": the model has no such entity";
        }
        chosen.push_back(&*found);
    }
    // With allEntities, every entity of the model is added after the named ones.
    if (experiment.output.allEntities) {
        for (const ModelEntity& entity : entities) chosen.push_back(&entity);
    }
    for (const std::string& series : experiment.output.series) {
        const bool held = std::any_of(chosen.begin(), chosen.end(), [&](const ModelEntity* e) {
            // binary_search relies on each entity's series being sorted in byte order, as the
            // model gives them.
            return std::binary_search(e->series.begin(), e->series.end(), series);
        });
        // A series that is held only by entities that are not written is refused too.
        if (!held) {
            return at(experiment, experiment.output.line) + "<Output> the series \"" + series
                   + "\" is held by none of the entities written";
        }
    }
    return std::nullopt;
}
