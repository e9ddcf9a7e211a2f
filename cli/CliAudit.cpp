/*
 * Turns the result of auditMoney into a report: a heading, a legend line per column, a row of
 * column titles, one row per period, a note on merged payments and a verdict line. The `columns`
 * table drives both the legend and the header row, and the value order in the row loop has to
 * follow it. The whole text goes to `out` in one write. When the money does not balance, a
 * one-line reason also goes to `err` and the function returns false.
 */
#include "CliAudit.h"

#include "MoneyAudit.h"
#include "NumberFormat.h"

#include <array>
#include <ostream>
#include <string>

namespace {

// One column of the table: its title is both the header cell and the legend's key, and its legend
// is the line explaining it.
struct Column {
    const char* title;
    const char* legend;
};

// Every column but the first two takes part in: change = the creations + remainder.
constexpr std::array<Column, 9> columns = {{
    {"period", "the period; 0 is the state the model file gives"},
    {"year", "the period's time in years"},
    {"money", "all balances at the end of the period"},
    {"change", "money less the previous period's money (period 0: the money the file gives)"},
    {"cash release", "cash stable governments released (+) or withdrew (-) to end at 0"},
    {"stability", "stability payments, booked in the period whose balance they raise"},
    {"settlement", "what short payers left unpaid of what their payees received"},
    {"given", "income, investment and welfare input less expenses the model file gives; period 0: balances"},
    {"remainder", "change less the four columns before it; 0 up to rounding"},
}};

// Cells other than the last are padded to this many characters. A text of 14 or more characters
// gets a single space instead, so the row stays readable but shifts right.
constexpr std::size_t Width = 14;

// Example: "cash release" (12 characters) gets 2 spaces. The last cell gets none, so no line ends
// in blanks.
void appendCell(std::string& line, const std::string& text, bool last = false)
{
    line += text;
    if (!last) line.append(text.size() < Width ? Width - text.size() : 1, ' ');
}

}  // namespace

bool printMoneyAudit(const TalvorEconomy& economy, const std::string& modelPath, std::ostream& out,
                     std::ostream& err)
{
    const MoneyAuditReport report = auditMoney(economy);
    std::string text = "Money audit of " + modelPath +
                       ": each period's change of all money, explained by the rules that create or destroy it.\n";
    for (const Column& c : columns) {
        std::string title = c.title;
        // Pads the title to Width for the legend; a title longer than Width would be cut here, and
        // none of the nine is.
        title.resize(Width, ' ');
        text += "  " + title + c.legend + '\n';
    }
    for (std::size_t c = 0; c < columns.size(); ++c) appendCell(text, columns[c].title, c + 1 == columns.size());
    text += '\n';
    for (const MoneyAuditPeriod& row : report.periods) {
        appendCell(text, std::to_string(row.period));
        appendCell(text, formatGeneral6(row.year));
        // These six values must stay in the order of the columns "money" to "given"; reordering
        // them here would put numbers under the wrong titles.
        for (double amount : {row.money, row.change, row.cashRelease, row.stabilityPayments, row.settlementCuts,
                              row.given})
            appendCell(text, formatAmount(amount));
        // The remainder is the check itself: its few digits of rounding stay visible.
        appendCell(text, formatGeneral6(row.remainder), true);
        text += '\n';
    }

    // Built even when the audit balances, because the success line uses it as well unless no
    // identity was recorded as the worst.
    const std::string worst = formatGeneral6(report.largestShare) + " of the money held (period " +
                              std::to_string(report.worstPeriod) + ", " + report.worstIdentity + ")";
    const std::string tolerance = formatGeneral6(MoneyAuditReport::DefaultTolerance);
    std::string failure;
    // The first matching reason is the one reported: non-finite balances, then unrecoverable
    // payments, then a remainder above the tolerance.
    if (report.nonFiniteBalances)
        failure = "some balances are infinite or not a number, so the money cannot be accounted for";
    else if (report.unrecovered > 0)
        failure = std::to_string(report.unrecovered) +
                  " payments cannot be read from the flows or the series, so the money cannot be accounted for";
    else if (!report.balanced())
        failure = "the largest remainder is " + worst + ", above the tolerance " + tolerance;

    // Written whether or not the audit balances, just before the verdict.
    if (report.merged > 0)
        text += std::to_string(report.merged) +
                " payments behind constant flows went from one payer to one payee with others; each is "
                "counted with the first of them.\n";
    if (failure.empty()) {
        text += "Balanced: the largest remainder is " +
                (report.worstIdentity.empty() ? std::string("0") : worst) + ", within " + tolerance + ".\n";
        out << text;
        return true;
    }
    text += "Not balanced: " + failure + ".\n";
    out << text;
    // The table has already gone to `out`, so `err` gets only the reason, prefixed with the
    // program name and the model path.
    err << "brennic-cli: money audit of " << modelPath << ": " << failure << '\n';
    return false;
}
