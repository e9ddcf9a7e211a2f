// A government's phases: stability rate, welfare and stability payments; its cash release.

#include "Amounts.h"
#include "RunState.h"

void governmentStartPeriod(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const uint32_t p = i - 1;
    const std::span<const uint32_t> payments = run.t.paymentLinks(ei);

    // With several stability links the last one decides the rate.
    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.type != LinkType::StabilityPayment || link.target == NoIndex) continue;
        const CompiledEntity& t = run.entity(link.target);
        const double rate = run.of(t, SeriesKey::MaxExpense, p) / run.of(t, SeriesKey::Count, p);
        run.of(e, SeriesKey::StabiltyRate, i) = rate;
    }

    for (uint32_t j : payments) run.linkAmounts[j] += workOutAmountAndRecordIt(run, j, i);

    // Only what was posted before this phase counts; a stable government pays in full.
    const double expenses = run.of(e, SeriesKey::Expenses, i);
    const double available = run.of(e, SeriesKey::Balance, p) + run.of(e, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available)
        r = run.of(e, SeriesKey::StabilityPercent, i) != 0 ? 1 : available / expenses;

    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.target == NoIndex) continue;
        if (link.type == LinkType::Welfare) {
            const double v = r * run.linkAmounts[j];
            post(run, link, j, v, i, PostTo::Income);
            run.of(run.entity(link.target), SeriesKey::WelfarePayment, i) += v;
        } else if (link.type == LinkType::StabilityPayment) {
            // Handed over as money the consumer already held: no flow, expense or income.
            run.of(run.entity(link.target), SeriesKey::Balance, p) += run.linkAmounts[j];
        }
    }
}

void governmentAddCashReleaseToTotal(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    run.of(e, SeriesKey::TotalCash, i) += run.of(e, SeriesKey::CashRelease, i);
}
