/*
 * Turns money-flow matrices into text in two shapes. The first is long CSV with one line per
 * present cell. The second is a FlowTable that lays out one matrix as transaction rows over sector
 * columns, each row ending in its sum; flowTableText aligns it for a terminal, and separated
 * writes it as CSV or tab-separated lines. flowTable asks flowBreaks which rows and columns break
 * their identities and marks those cells. The text form follows each marked cell with a '!' and
 * adds a note below the table.
 */
#include "FlowsText.h"

#include "CsvExport.h"
#include "NumberFormat.h"

#include <algorithm>
#include <cmath>

std::string_view flowsCsvHeader()
{
    return "period,year,economy,sector,transaction,kind,amount\n";
}

void appendFlowsCsv(std::string& out, const PeriodFlows& flows, CsvDigits digits)
{
    // The period and year are formatted once, then copied as a prefix onto every line of every
    // economy.
    std::string lead = std::to_string(flows.period) + ',';
    appendGeneral6(lead, flows.year);
    lead += ',';
    for (const FlowMatrix& m : flows.economies) {
        std::string economy = lead;
        // appendCsvField quotes the economy name when it needs quoting; sector, transaction and
        // kind names are appended as they are.
        appendCsvField(economy, m.economy);
        economy += ',';
        for (std::size_t t = 0; t < FlowTransactionCount; ++t) {
            const auto transaction = static_cast<FlowTransaction>(t);
            for (FlowSector s : m.sectors()) {
                // A cell the sector lacks is skipped rather than written as 0, so a missing cell
                // stays distinct from an amount of zero.
                if (!m.hasCell(transaction, s)) continue;
                out += economy;
                out += flowSectorName(s);
                out += ',';
                out += flowTransactionName(transaction);
                out += ',';
                out += flowKindName(flowKindOf(transaction));
                out += ',';
                // CsvDigits::Six writes six significant digits; any other setting writes
                // appendShortest's form.
                if (digits == CsvDigits::Six)
                    appendGeneral6(out, m.at(transaction, s));
                else
                    appendShortest(out, m.at(transaction, s));
                out += '\n';
            }
        }
    }
}

FlowTable flowTable(const FlowMatrix& m, int32_t period, double year)
{
    FlowTable table;
    // Example: economy G1, period 3 and year 2001.5 give "Economy G1, period 3 (year 2001.5)"; the
    // whole-model matrix takes the first form instead.
    table.title = (m.whole ? std::string("The whole model") : "Economy " + m.economy) + ", period " +
                  std::to_string(period) + " (year " + formatGeneral6(year) + ")";
    const std::vector<FlowSector> sectors = m.sectors();
    for (FlowSector s : sectors) table.columns.emplace_back(flowSectorName(s));
    table.columns.emplace_back("sum");

    // These flags are indexed by enum value. A column break marks that sector's cell in the
    // change-in-money row; a row break marks that transaction's sum cell.
    bool columnBroken[FlowSectorCount] = {};
    bool rowBroken[FlowTransactionCount] = {};
    for (const FlowBreak& b : flowBreaks(m, FlowTolerance)) {
        if (b.column)
            columnBroken[static_cast<std::size_t>(b.sector)] = true;
        else
            rowBroken[static_cast<std::size_t>(b.transaction)] = true;
        table.anyBroken = true;
    }

    // A sum within rounding of 0 reads as 0: what is left of adding up is no money.
    auto sum = [&](double v) { return std::fabs(v) <= FlowTolerance * m.held ? 0.0 : v; };
    // value(s) for each sector that has one, then their sum.
    auto addRow = [&](std::string label, std::string kind, auto value, auto has, bool sums) {
        // Absent cells are pushed as default cells that are not present, so every row keeps one
        // cell per column. The total adds only present values. With sums false, the sector cells
        // show the raw values.
        FlowTable::Row row{std::move(label), std::move(kind), {}};
        double total = 0;
        for (FlowSector s : sectors) {
            if (!has(s)) {
                row.cells.emplace_back();
                continue;
            }
            const double v = value(s);
            total += v;
            row.cells.push_back({sums ? sum(v) : v, true});
        }
        // The row total always passes through sum, whatever `sums` says. Its threshold scales with
        // m.held, so a larger model treats a larger residue as 0.
        row.cells.push_back({sum(total), true});
        table.rows.push_back(std::move(row));
    };

    // Transactions of the stock kind are left out of the flow rows; the money-at-end row is added
    // separately at the end.
    for (std::size_t t = 0; t < FlowTransactionCount; ++t) {
        const auto transaction = static_cast<FlowTransaction>(t);
        if (flowKindOf(transaction) == FlowKind::Stock) continue;
        addRow(std::string(flowTransactionName(transaction)), std::string(flowKindName(flowKindOf(transaction))),
               [&](FlowSector s) { return m.at(transaction, s); },
               [&](FlowSector s) { return m.hasCell(transaction, s); }, false);
        // A row break is marked on the row's last cell, the sum that the transfer identity
        // concerns.
        table.rows.back().cells.back().broken = rowBroken[t];
    }
    addRow("sum of flows", "", [&](FlowSector s) { return m.flowSum(s); }, [](FlowSector) { return true; }, true);
    // OtherEconomies gets an empty cell in this row and in the money-at-end row.
    addRow("change in money", "", [&](FlowSector s) { return m.change(s); },
           [](FlowSector s) { return s != FlowSector::OtherEconomies; }, true);
    // Column breaks are marked right after the change row is added, while rows.back() is still
    // that row.
    for (std::size_t c = 0; c < sectors.size(); ++c)
        table.rows.back().cells[c].broken = columnBroken[static_cast<std::size_t>(sectors[c])];
    addRow(std::string(flowTransactionName(FlowTransaction::MoneyAtEnd)), "stock",
           [&](FlowSector s) { return m.at(FlowTransaction::MoneyAtEnd, s); },
           [](FlowSector s) { return s != FlowSector::OtherEconomies; }, false);
    return table;
}

std::string flowCellText(const FlowTable::Cell& cell)
{
    return cell.present ? formatAmount(cell.amount) : std::string();
}

std::string flowTableText(const FlowTable& table)
{
    // The label column is as wide as the longest label, and at least as wide as the header word.
    // Each number column is as wide as its widest text plus one for the mark.
    std::size_t labelWidth = std::string_view("transaction").size();
    for (const FlowTable::Row& row : table.rows) labelWidth = std::max(labelWidth, row.label.size());
    constexpr std::size_t kindWidth = 8;
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        std::size_t w = table.columns[c].size() + 1;
        for (const FlowTable::Row& row : table.rows) w = std::max(w, flowCellText(row.cells[c]).size() + 1);
        widths.push_back(w);
    }

    auto line = [&](const std::string& label, const std::string& kind, auto cellOf) {
        std::string text = label;
        text.append(labelWidth - label.size() + 2, ' ');
        text += kind;
        // Kinds are padded to 8 characters; a longer kind is not cut and pushes the columns to the
        // right.
        text.append(kindWidth - std::min(kind.size(), kindWidth), ' ');
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string cell = cellOf(c);
            // Cells are right-aligned: 2 plus the column width less the text length gives the
            // blanks before the text. Example: width 10 and the cell "12.50!" of 6 characters get
            // 6 blanks. Trailing blanks, such as the mark slot after an unmarked last cell, are
            // then cut.
            text.append(2 + widths[c] - std::min(cell.size(), widths[c]), ' ');
            text += cell;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + '\n';
    };

    std::string text = table.title + '\n';
    // Each header ends in a blank where the cells carry their mark, so it lines up with the
    // numbers.
    text += line("transaction", "kind", [&](std::size_t c) { return table.columns[c] + ' '; });
    for (const FlowTable::Row& row : table.rows)
        text += line(row.label, row.kind, [&](std::size_t c) {
            // The mark stands where a blank would, so the numbers stay aligned.
            return flowCellText(row.cells[c]) + (row.cells[c].broken ? '!' : ' ');
        });
    if (table.anyBroken)
        text += "! an identity that does not hold: a transfer row that does not sum to 0, or a sector "
                "whose change in money differs from its sum of flows\n";
    return text;
}

namespace {

// Writes the title, a header line and then each row as fields joined by the separator. An absent
// cell stays an empty field, and break marks are not written.
std::string separated(const FlowTable& table, char separator)
{
    std::string text;
    auto field = [&](std::string_view s) { appendCsvField(text, s, separator); };
    field(table.title);
    text += '\n';
    field("transaction");
    text += separator;
    field("kind");
    for (const std::string& c : table.columns) {
        text += separator;
        field(c);
    }
    text += '\n';
    for (const FlowTable::Row& row : table.rows) {
        field(row.label);
        text += separator;
        field(row.kind);
        for (const FlowTable::Cell& cell : row.cells) {
            text += separator;
            // Numbers use the six-digit general form, without the thousands separators that the
            // terminal text shows.
            if (cell.present) appendGeneral6(text, cell.amount);
        }
        text += '\n';
    }
    return text;
}

}  // namespace

std::string flowTableCsv(const FlowTable& table)
{
    return separated(table, ',');
}

std::string flowTableTabs(const FlowTable& table)
{
    return separated(table, '\t');
}
