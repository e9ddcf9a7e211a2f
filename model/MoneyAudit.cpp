/*
 * Audits a document's finished run by building MoneyFlows from it and walking its periods in
 * order. For each period it sums the whole model's matrix over its sectors: money at the end,
 * money before, and the four rows that create or destroy money. The remainder is the change less
 * what those rows explain. Each period goes into report.periods, and the unrecovered and merged
 * payment counts are added up. The report keeps only the one worst identity, judged as a share of
 * the money held, over all money and every broken column or row of each matrix.
 */
#include "MoneyAudit.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// The remainder as a share of held money: 5 over 1000 held gives 0.005. With nothing held, a zero
// remainder gives 0 and any other gives infinity. NaN passes through unchanged.
double shareOf(double remainder, double held)
{
    if (std::isnan(remainder)) return remainder;
    if (held > 0) return std::fabs(remainder) / held;
    return remainder == 0 ? 0 : std::numeric_limits<double>::infinity();
}

// Keeps the worst identity so far; a share that is not a number is worst of all.
void consider(MoneyAuditReport& report, int32_t period, double share, std::string identity)
{
    // Only a strictly larger share replaces the kept one, so the earliest of equal shares stays.
    // Shares of 0 never replace the starting 0, which leaves worstIdentity empty for a balanced
    // run. The first NaN stays for good.
    const bool worse = std::isnan(share) ? !std::isnan(report.largestShare) : share > report.largestShare;
    if (!worse) return;
    report.largestShare = share;
    report.worstPeriod = period;
    report.worstIdentity = std::move(identity);
}

}  // namespace

bool MoneyAuditReport::balanced(double tolerance) const
{
    // A NaN largestShare fails the comparison, so it counts as unbalanced.
    return !nonFiniteBalances && unrecovered == 0 && largestShare <= tolerance;
}

MoneyAuditReport auditMoney(const TalvorEconomy& economy)
{
    MoneyAuditReport report;
    const MoneyFlows flows(economy);
    for (int32_t i = 0; i < flows.periodCount(); ++i) {
        const PeriodFlows period = flows.period(i);
        const FlowMatrix& all = period.whole();
        MoneyAuditPeriod row;
        row.period = i;
        row.year = period.year;
        double before = 0;
        for (FlowSector s : all.sectors()) {
            row.money += all.at(FlowTransaction::MoneyAtEnd, s);
            // MoneyFlows gives period 0 a zero money-before, so its change is the opening
            // balances, which its Given row explains.
            before += all.moneyBefore[static_cast<std::size_t>(s)];
            row.cashRelease += all.at(FlowTransaction::CashRelease, s);
            row.stabilityPayments += all.at(FlowTransaction::StabilityPayments, s);
            row.settlementCuts += all.at(FlowTransaction::SettlementCuts, s);
            row.given += all.at(FlowTransaction::Given, s);
        }
        row.change = row.money - before;
        row.remainder = row.change - row.explained();
        row.held = all.held;
        if (!std::isfinite(row.money) || !std::isfinite(before)) report.nonFiniteBalances = true;
        report.unrecovered += period.unrecovered;
        report.merged += period.merged;

        consider(report, i, shareOf(row.remainder, all.held), "all money");
        // Each economy's identities too: errors of two economies may cancel in the whole.
        for (const FlowMatrix& m : period.economies)
            for (const FlowBreak& b : flowBreaks(m, 0)) {
                const std::string_view name = b.column ? flowSectorName(b.sector) : flowTransactionName(b.transaction);
                consider(report, i, b.share,
                         "the " + std::string(name) + (b.column ? " column" : " row") +
                             (m.whole ? std::string() : " of economy " + m.economy));
            }
        report.periods.push_back(row);
    }
    return report;
}
