#include "CliAudit.h"

#include "MoneyAudit.h"
#include "NumberFormat.h"

#include <array>
#include <ostream>
#include <string>

namespace {

constexpr std::size_t ColumnWidth = 15;

const std::array<const char*, 11> columnTitles = {
    "Period",     "Start",     "End",           "Stability",     "CashRelease", "SettleCuts",
    "GivenIncome", "WelfareIn", "GivenExpenses", "ConstantFlows", "Remainder",
};

void appendCell(std::string& line, const std::string& text)
{
    line += text;
    line.append(text.size() < ColumnWidth ? ColumnWidth - text.size() : 1, ' ');
}

std::string rowLine(const MoneyAuditPeriod& row)
{
    std::string line;
    appendCell(line, std::to_string(row.period));
    for (double value : {row.start, row.end, row.stabilityPayments, row.cashRelease, row.settlementCuts,
                         row.givenIncome, row.givenWelfare, row.givenExpenses, row.constantFlows}) {
        appendCell(line, formatGeneral6(value));
    }
    line += formatGeneral6(row.remainder);
    return line + '\n';
}

}  // namespace

bool printMoneyAudit(TalvorEconomy& economy, std::ostream& out, std::ostream& err)
{
    const MoneyAuditReport report = auditMoney(economy);
    std::string text;
    for (std::size_t c = 0; c + 1 < columnTitles.size(); ++c) appendCell(text, columnTitles[c]);
    text += columnTitles.back();
    text += '\n';
    for (const MoneyAuditPeriod& row : report.periods) text += rowLine(row);
    text += "Constant flows overwrite link flows only and move no balance.\n";
    text += "Money in the economy: " + formatGeneral6(report.money) + "\n";
    text += "Largest |remainder| / money: " + formatGeneral6(report.largestRelativeRemainder) + "\n";
    out << text;
    if (report.nonFiniteBalances) {
        err << "brennic-cli: money audit: some balances are infinite or not a number, so the money "
               "cannot be accounted for\n";
        return false;
    }
    if (!report.balanced()) {
        err << "brennic-cli: money audit: the balances change by more than the terms explain (largest "
               "relative remainder "
            << formatGeneral6(report.largestRelativeRemainder) << ", tolerance "
            << formatGeneral6(MoneyAuditReport::DefaultTolerance) << ")\n";
        return false;
    }
    out << "Money audit: balanced\n";
    return true;
}
