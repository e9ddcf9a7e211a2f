#pragma once

// What an experiment writes of each run, and the tidy CSV text of it.

#include "Experiment.h"
#include "ExperimentModel.h"
#include "NumberFormat.h"
#include "RunGrid.h"
#include "RunText.h"

#include <cstdint>
#include <string>
#include <vector>

// The rows each period of a run gives: the entities written, in the CSV export's order,
// and each one's written series in byte order; then the money-flow rows, by economy
// ("all" last), transaction in the matrices' order and sector.
class ResultLayout {
public:
    ResultLayout(const Experiment& experiment, const ExperimentModel& model);

    const std::vector<OutputRow>& rows() const { return rows_; }
    const std::vector<std::size_t>& entities() const { return entities_; }  // those written
    const std::vector<ModelEntity>& modelEntities() const { return model_.entities(); }
    const std::vector<FlowMatrix>& flowShapes() const { return model_.flowShapes(); }
    // The header line of the CSV, ending in a newline; with `delta`, the last column.
    std::string csvHeader(const RunGrid& grid, bool delta) const;
    // Each row's "government,entity,kind,series," cells.
    const std::vector<std::string>& rowCells() const { return rowCells_; }

private:
    const ExperimentModel& model_;
    std::vector<OutputRow> rows_;
    std::vector<std::size_t> entities_;
    std::vector<std::string> rowCells_;
};

// The kind column of a money-flow row, whose entity is a sector of an economy.
inline constexpr const char* FlowSectorKind = "Sector";

// The government an entity counts under: a member's GovName, a government's own Name.
const std::string& governmentOf(const ModelEntity& entity);


// Appends the run's CSV rows: period by period, the layout's rows. `baseline`, when given,
// is the first scenario's run with the same parameters, for the delta column.
void appendCsvRun(RunText& out, const RunGrid& grid, std::uint64_t run, const std::string& scenario,
                  const ResultLayout& layout, const RunResult& result, const RunResult* baseline, bool delta,
                  CsvDigits digits = CsvDigits::Six);
