/*
 * Chooses the rows each run writes and turns each run's results into tidy CSV text. ResultLayout
 * is built once from the experiment's output choices and the model. It keeps, for each chosen
 * entity, every requested series that entity has, then every money-flow cell each economy's matrix
 * holds, and prebuilds each row's fixed "government,entity,kind,series," cells. appendCsvRun then
 * writes one line per layout row for each period: a run prefix, those cells and the value. A
 * result's rows must therefore follow the layout's row order.
 */
#include "ExperimentResults.h"

#include "CsvExport.h"
#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

ResultLayout::ResultLayout(const Experiment& experiment, const ExperimentModel& model) : model_(model)
{
    const std::vector<ModelEntity>& entities = model.entities();
    for (std::size_t e = 0; e < entities.size(); ++e) {
        const ModelEntity& entity = entities[e];
        // Unless all entities are written, an entity is kept only when its name is in the output
        // list.
        if (!experiment.output.allEntities
            && std::find(experiment.output.entities.begin(), experiment.output.entities.end(), entity.name)
                   == experiment.output.entities.end()) {
            continue;
        }
        bool written = false;
        for (const std::string& series : experiment.output.series) {  // byte order already
            // The binary search needs the entity's series sorted in byte order; a requested series
            // the entity lacks simply gives no row.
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
        // An entity whose requested series it has none of is left out of entities_.
        if (written) entities_.push_back(e);
    }
    // The flow rows follow the entities' rows: by economy, transaction, sector.
    if (experiment.output.flows.empty()) return;  // the shapes cost a run to read
    const std::vector<FlowMatrix>& shapes = model.flowShapes();
    for (std::size_t x = 0; x < shapes.size(); ++x) {
        for (FlowTransaction transaction : experiment.output.flows) {
            for (FlowSector sector : shapes[x].sectors()) {
                // Only transaction and sector pairs the economy's matrix actually holds become
                // rows.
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

// The parameter columns sit between scenario and period, in the grid's order, which is the order
// appendCsvRun writes parameterValues in; with two parameters A and B the header starts
// "run,scenario,A,B,period".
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

void appendNumber(std::string& out, double value, CsvDigits digits)
{
    char buffer[MaxGeneral6Chars];
    out.append(buffer, writeCsvNumber(buffer, value, digits));
}

// Twenty-four bytes hold the twenty digits of the largest 64-bit value.
void appendWhole(std::string& out, std::uint64_t value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

void appendCsvRun(RunText& out, const RunGrid& grid, std::uint64_t run, const std::string& scenario,
                  const ResultLayout& layout, const RunResult& result, const RunResult* baseline, bool delta,
                  CsvDigits digits)
{
    std::string runCells;
    appendWhole(runCells, run);
    runCells += ',';
    appendCsvField(runCells, scenario);
    runCells += ',';
    for (double value : grid.parameterValues(run)) {
        appendNumber(runCells, value, digits);
        runCells += ',';
    }
    const std::vector<OutputRow>& rows = layout.rows();
    const std::vector<std::string>& cells = layout.rowCells();
    // The longest row cells bound every line's length, which sizes the room reserved below.
    std::size_t longestCells = 0;
    for (const std::string& text : cells) longestCells = std::max(longestCells, text.size());
    auto put = [](char* at, const std::string& text) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    };
    // Most of a run's text is these lines: written in place, in room reserved for a
    // period's lines at their longest, in a buffer first made about the run's size.
    out.room(rows.size() * result.years.size() * (runCells.size() + longestCells + 24));
    std::string prefix;
    for (std::size_t period = 0; period < result.years.size(); ++period) {
        prefix = runCells;
        appendWhole(prefix, period);
        prefix += ',';
        appendNumber(prefix, result.years[period], digits);
        prefix += ',';
        // A line's bound is the prefix, the longest cells, two numbers at their longest (value and
        // delta) and two bytes for the comma and newline. With a 30-byte prefix and 40-byte cells,
        // that is 72 bytes plus the two numbers.
        const std::size_t longestLine = prefix.size() + longestCells + 2 * MaxGeneral6Chars + 2;
        // Lines are written straight into the reserved room; end marks how far it was used, so no
        // line may run past the bound above.
        char* at = out.room(rows.size() * longestLine);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::vector<double>& values = result.rows[k];
            // A row with no value for this period gives no line, so a period can have fewer lines
            // than rows.
            if (period >= values.size()) continue;
            at = put(at, prefix);
            at = put(at, cells[k]);
            at = writeCsvNumber(at, values[period], digits);
            // With delta the column is always there; it stays empty when there is no baseline or
            // the baseline row has no value for this period.
            if (delta) {
                *at++ = ',';
                if (baseline != nullptr && period < baseline->rows[k].size()) {
                    at = writeCsvNumber(at, values[period] - baseline->rows[k][period], digits);
                }
            }
            *at++ = '\n';
        }
        out.end(at);
    }
}
