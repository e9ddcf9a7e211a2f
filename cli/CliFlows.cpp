/*
 * Writes and prints a run's money flows, derived through MoneyFlows from the economy.
 * writeFlowsCsv streams every period's rows to a file through AtomicFileWriter. printFlowsTable
 * prints one period's matrices. It does not check the period itself, so callers use
 * checkFlowsPeriod first.
 */
#include "CliFlows.h"

#include "AtomicFileWriter.h"
#include "FlowsText.h"
#include "MoneyFlows.h"

#include <ostream>

std::optional<std::string> writeFlowsCsv(const TalvorEconomy& economy, const std::string& path, CsvDigits digits)
{
    const MoneyFlows flows(economy);
    AtomicFileWriter file(path);
    std::string text(flowsCsvHeader());
    // A period at a time, so a long run never holds all its rows.
    for (int32_t i = 0; i < flows.periodCount(); ++i) {
        appendFlowsCsv(text, flows.period(i), digits);
        // Stops at the first failed write; commit() then gives the failure, or nothing on success.
        if (!file.write(text)) break;
        text.clear();
    }
    return file.commit();
}

std::optional<std::string> checkFlowsPeriod(const TalvorEconomy& economy, int32_t period)
{
    // Example: with PeriodCount 10, periods 0 to 9 pass, and 10 is refused with "its periods are 0
    // to 9".
    if (period >= 0 && period < economy.PeriodCount) return std::nullopt;
    return "--flows-table: the run has no period " + std::to_string(period) + "; its periods are 0 to " +
           std::to_string(economy.PeriodCount - 1);
}

void printFlowsTable(const TalvorEconomy& economy, int32_t period, std::ostream& out)
{
    const PeriodFlows flows = MoneyFlows(economy).period(period);
    std::string text = "Money flows of period " + std::to_string(period) +
                       ": receipts +, payments -; every transfer row sums to 0, and every sector's sum of "
                       "flows is its change in money.\n";
    // One table per matrix of the period, each preceded by a blank line.
    for (const FlowMatrix& matrix : flows.economies) {
        text += '\n';
        text += flowTableText(flowTable(matrix, flows.period, flows.year));
    }
    if (flows.unrecovered > 0)
        text += "\n" + std::to_string(flows.unrecovered) +
                " payments cannot be read from the flows or the series and are left out.\n";
    if (flows.merged > 0)
        text += std::to_string(flows.merged) +
                " payments behind constant flows went from one payer to one payee with others; each is "
                "counted under the first one's transaction.\n";
    out << text;
}
