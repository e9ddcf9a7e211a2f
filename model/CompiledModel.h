#pragma once

// A loaded model compiled once into the flat tables that runs read: entities in the
// order the period phases visit them, their links, products and inputs, and a column
// for every series any rule reads or writes. Read-only once made, so any number of runs
// on any number of threads may share one. Compile again only when the model changes.

#include "EntityKind.h"
#include "RunOverrides.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TalvorEconomy;
struct CompiledTables;

class CompiledModel {
public:
    // Every model compiles: unresolved links, missing governments and series the file
    // does not give are all part of the tables. Starts from the loaded state when the
    // economy captured one, else from the values its series hold now.
    static std::shared_ptr<const CompiledModel> compile(const TalvorEconomy& economy);

    ~CompiledModel();
    CompiledModel(const CompiledModel&) = delete;
    CompiledModel& operator=(const CompiledModel&) = delete;

    std::size_t entityCount() const;
    // The periods of a run with these overrides (DataYears and Timescale may change them).
    int32_t periodCount(const RunOverrides& overrides = {}) const;

    const CompiledTables& tables() const { return *tables_; }

private:
    explicit CompiledModel(std::unique_ptr<CompiledTables> tables);
    std::unique_ptr<CompiledTables> tables_;
};

// Why a run of `model` cannot take `overrides`: the first unknown entity, link, product,
// attribute or series, or a structural attribute a run cannot change; nothing when all
// are good. ModelRun refuses the same overrides with the same message.
std::optional<std::string> checkOverrides(const CompiledModel& model, const RunOverrides& overrides);
