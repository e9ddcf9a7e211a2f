#pragma once

// The model an experiment runs, loaded once and run many times, at once on several
// threads, each run with its own overrides.

#include "EntityKind.h"
#include "MoneyFlows.h"
#include "ModelRun.h"
#include "RunOverrides.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An entity as the results name it, in the CSV export's order of entities.
struct ModelEntity {
    EntityKind kind = EntityKind::Producer;
    EntityName name;
    std::vector<std::string> series;  // the series and link flows it has, in byte order
};

// One series of one entity that an experiment writes, or one cell of a money-flow
// matrix over the periods.
struct OutputRow {
    std::size_t entity = 0;  // index into ModelEntity order
    std::string series;
    bool flow = false;  // then the cell of economy, transaction and sector below
    std::size_t economy = 0;  // index into flowShapes() order
    FlowTransaction transaction = FlowTransaction::Wages;
    FlowSector sector = FlowSector::Households;
};

struct RunResult {
    std::vector<double> years;               // one per period
    std::vector<std::vector<double>> rows;   // per OutputRow, the values of the periods it holds
};

// What one thread keeps from one of its runs to the next: the memory of its last run,
// which the next one clears and reuses rather than asking the system for fresh pages.
class RunWorkspace {
public:
    virtual ~RunWorkspace() = default;
};

class ExperimentModel {
public:
    virtual ~ExperimentModel() = default;
    // Export order: governments, producers, consumers, each in registry order.
    virtual const std::vector<ModelEntity>& entities() const = 0;
    // The money-flow matrices' economies and cells, by name in byte order, "all" last;
    // the same for every run (the values are not used).
    virtual const std::vector<FlowMatrix>& flowShapes() const = 0;
    // Why a run cannot take these overrides, naming the address; nothing when it can.
    virtual std::optional<std::string> check(const RunOverrides& overrides) const = 0;
    // One run; safe to call from several threads at once.
    virtual RunResult run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const = 0;
    // A workspace for the runs of one thread; nothing when runs gain nothing from one.
    virtual std::unique_ptr<RunWorkspace> workspace() const { return nullptr; }
    // One run in a thread's own workspace (from workspace(), or none): what run() gives.
    // `carryOn`, when given, is asked at the end of each period; false stops the run there
    // with RunCancelled, the workspace left fit for the next run.
    virtual RunResult runIn(RunWorkspace* /*workspace*/, const RunOverrides& overrides,
                            const std::vector<OutputRow>& rows, const std::function<bool()>& carryOn = {}) const
    {
        if (carryOn && !carryOn()) throw RunCancelled(0);
        return run(overrides, rows);
    }
};

// Loads the model file; a refusal is one line naming the file and the reason.
std::unique_ptr<ExperimentModel> loadExperimentModel(const std::string& path, std::string& failure);
