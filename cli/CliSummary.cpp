/*
 * Builds a plain-text table with one row per government: the last period's TotalCash, Count and
 * Balance, then the economy's MaxTotalCash. The name column is as wide as the longest name plus
 * two, but never under 12.
 */
#include "CliSummary.h"

#include "NumberFormat.h"

#include <algorithm>

namespace {

void appendPadded(std::string& out, const std::string& text, std::size_t width)
{
    out += text;
    // At least one space always follows, so a 14-character amount in a 14-wide column still stays
    // apart from the next one.
    out.append(width > text.size() ? width - text.size() : 1, ' ');
}

std::string lastValue(TalvorEntity& government, const char* series, std::size_t last)
{
    const auto& values = government.Data.getSeries(series).Values;
    return last < values.size() ? formatAmount(values[last]) : std::string("-");
}

}  // namespace

std::string cliSummary(TalvorEconomy& economy)
{
    std::size_t width = 12;
    for (const auto& [name, government] : economy.governments) {
        width = std::max(width, name.size() + 2);
    }
    // With no periods, index 0 is asked for, and lastValue prints "-" when a series has no value
    // there.
    std::size_t last = economy.PeriodCount > 0 ? static_cast<std::size_t>(economy.PeriodCount - 1) : 0;
    std::string out;
    appendPadded(out, "Government", width);
    appendPadded(out, "TotalCash", 14);
    appendPadded(out, "Count", 14);
    out += "Balance\n";
    for (auto& [name, government] : economy.governments) {
        appendPadded(out, name, width);
        appendPadded(out, lastValue(government, "TotalCash", last), 14);
        appendPadded(out, lastValue(government, "Count", last), 14);
        out += lastValue(government, "Balance", last);
        out += '\n';
    }
    out += "MaxTotalCash " + formatAmount(economy.MaxTotalCash) + "\n";
    return out;
}
