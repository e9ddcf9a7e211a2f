#pragma once

#include "MoneyFlows.h"
#include "NumberFormat.h"

#include <string>
#include <string_view>
#include <vector>

// The money-flow matrices as text: tidy CSV rows for a spreadsheet or a script, and one
// table per matrix that the terminal, the desktop pane and its copy and export all show.

// "period,year,economy,sector,transaction,kind,amount" and a line end.
std::string_view flowsCsvHeader();
// One line per cell of every matrix of the period, in economy (as given), transaction and
// sector order; numbers as the CSV export writes them; an economy name that holds a comma,
// a quote or a line end is quoted.
void appendFlowsCsv(std::string& out, const PeriodFlows& flows, CsvDigits digits = CsvDigits::Six);

// One matrix laid out: a title row, then the transaction rows with their sums, then the
// column sums, each sector's change of money and the balance row. A cell that breaks an
// identity is marked.
struct FlowTable {
    struct Cell {
        double amount = 0;
        bool present = false;  // a sector without such a transaction has no cell
        bool broken = false;   // its identity fails
    };
    struct Row {
        std::string label;
        std::string kind;
        std::vector<Cell> cells;  // one per column, then the row's sum
    };
    std::string title;                 // "Economy G1, period 1 (year 1)"
    std::vector<std::string> columns;  // the sectors, then "sum"
    std::vector<Row> rows;
    bool anyBroken = false;
};
FlowTable flowTable(const FlowMatrix& matrix, int32_t period, double year);

// A cell as a person reads it, the terminal and the desktop pane alike: "-1,234.50", or
// nothing where the sector has no such transaction.
std::string flowCellText(const FlowTable::Cell& cell);
// The table aligned for a terminal: broken cells end in '!', and a note explains the mark.
std::string flowTableText(const FlowTable& table);
// The table as CSV, the title as its first line; labels quoted where needed; numbers as
// the CSV export writes them, for a spreadsheet to read.
std::string flowTableCsv(const FlowTable& table);
// The table as tab-separated lines, as spreadsheets paste them; numbers as in the CSV.
std::string flowTableTabs(const FlowTable& table);
