#include "ExperimentResults.h"

#include "CsvExport.h"
#include "NumberFormat.h"

#include <algorithm>
#include <charconv>

ResultLayout::ResultLayout(const Experiment& experiment, const ExperimentModel& model) : model_(model)
{
    const std::vector<ModelEntity>& entities = model.entities();
    for (std::size_t e = 0; e < entities.size(); ++e) {
        const ModelEntity& entity = entities[e];
        if (!experiment.output.allEntities
            && std::find(experiment.output.entities.begin(), experiment.output.entities.end(), entity.name)
                   == experiment.output.entities.end()) {
            continue;
        }
        bool written = false;
        for (const std::string& series : experiment.output.series) {  // byte order already
            if (!std::binary_search(entity.series.begin(), entity.series.end(), series)) continue;
            rows_.push_back({e, series});
            std::string cells;
            appendCsvField(cells, governmentOf(entity));
            cells += ',';
            appendCsvField(cells, entity.name.name);
            cells += ',';
            cells += entityTypeName(entity.kind);
            cells += ',';
            appendCsvField(cells, series);
            cells += ',';
            rowCells_.push_back(std::move(cells));
            written = true;
        }
        if (written) entities_.push_back(e);
    }
    // The flow rows follow the entities' rows: by economy, transaction, sector.
    const std::vector<FlowMatrix>& shapes = model.flowShapes();
    for (std::size_t x = 0; x < shapes.size(); ++x) {
        for (FlowTransaction transaction : experiment.output.flows) {
            for (FlowSector sector : shapes[x].sectors()) {
                if (!shapes[x].hasCell(transaction, sector)) continue;
                OutputRow row;
                row.series = "flow:" + std::string(flowTransactionName(transaction));
                row.flow = true;
                row.economy = x;
                row.transaction = transaction;
                row.sector = sector;
                std::string cells;
                appendCsvField(cells, shapes[x].economy);
                cells += ',';
                appendCsvField(cells, flowSectorName(sector));
                cells += ',';
                cells += FlowSectorKind;
                cells += ',';
                appendCsvField(cells, row.series);
                cells += ',';
                rows_.push_back(std::move(row));
                rowCells_.push_back(std::move(cells));
            }
        }
    }
}

std::string ResultLayout::csvHeader(const RunGrid& grid, bool delta) const
{
    std::string header = "run,scenario,";
    for (const StartValue& parameter : grid.parameters()) {
        appendCsvField(header, formatAddress(parameter));
        header += ',';
    }
    header += "period,year,government,entity,kind,series,value";
    if (delta) header += ",delta";
    header += '\n';
    return header;
}

const std::string& governmentOf(const ModelEntity& entity)
{
    return entity.kind == EntityKind::Government ? entity.name.name : entity.name.government;
}


namespace {

void appendNumber(std::string& out, double value)
{
    char buffer[MaxGeneral6Chars];
    out.append(buffer, writeGeneral6(buffer, value));
}

void appendWhole(std::string& out, std::uint64_t value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

void appendCsvRun(std::string& out, const RunGrid& grid, std::uint64_t run, const std::string& scenario,
                  const ResultLayout& layout, const RunResult& result, const RunResult* baseline, bool delta)
{
    std::string runCells;
    appendWhole(runCells, run);
    runCells += ',';
    appendCsvField(runCells, scenario);
    runCells += ',';
    for (double value : grid.parameterValues(run)) {
        appendNumber(runCells, value);
        runCells += ',';
    }
    const std::vector<OutputRow>& rows = layout.rows();
    const std::vector<std::string>& cells = layout.rowCells();
    std::string prefix;
    // One allocation for the run's text, most of whose size is known: growing it by
    // doubling would touch fresh pages several times over.
    out.reserve(out.size() + rows.size() * result.years.size() * (runCells.size() + 48));
    for (std::size_t period = 0; period < result.years.size(); ++period) {
        prefix = runCells;
        appendWhole(prefix, period);
        prefix += ',';
        appendNumber(prefix, result.years[period]);
        prefix += ',';
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::vector<double>& values = result.rows[k];
            if (period >= values.size()) continue;
            out += prefix;
            out += cells[k];
            appendNumber(out, values[period]);
            if (delta) {
                out += ',';
                if (baseline != nullptr && period < baseline->rows[k].size()) {
                    appendNumber(out, values[period] - baseline->rows[k][period]);
                }
            }
            out += '\n';
        }
    }
}
