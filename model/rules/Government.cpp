// A government's phases: stability rate, welfare and stability payments; its cash release.

#include "Amounts.h"
#include "RunState.h"

void governmentStartPeriod(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const std::span<const uint32_t> payments = run.t.paymentLinks(ei);

    // With several stability links the last one decides the rate.
    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.type != LinkType::StabilityPayment || link.target == NoIndex) continue;
        const CompiledEntity& t = run.entity(link.target);
        const double rate = run.before(t, SeriesKey::MaxExpense) / run.before(t, SeriesKey::Count);
        run.now(e, SeriesKey::StabiltyRate) = rate;
    }

    for (uint32_t j : payments) run.linkAmounts[j] += workOutAmountAndRecordIt(run, j, i);

    // Only what was posted before this phase counts; a stable government pays in full.
    const double expenses = run.now(e, SeriesKey::Expenses);
    const double available = run.before(e, SeriesKey::Balance) + run.now(e, SeriesKey::Income);
    double r = 1;
    if (expenses != 0 && expenses > available)
        r = run.now(e, SeriesKey::StabilityPercent) != 0 ? 1 : available / expenses;

    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.target == NoIndex) continue;
        if (link.type == LinkType::Welfare) {
            const double v = r * run.linkAmounts[j];
            post(run, link, v, PostTo::Income);
            run.now(run.entity(link.target), SeriesKey::WelfarePayment) += v;
        } else if (link.type == LinkType::StabilityPayment) {
            // Handed over as money the consumer already held: no flow, expense or income.
            run.before(run.entity(link.target), SeriesKey::Balance) += run.linkAmounts[j];
        }
    }
}

void governmentAddCashReleaseToTotal(RunState& run, uint32_t ei, uint32_t)
{
    const CompiledEntity& e = run.entity(ei);
    run.now(e, SeriesKey::TotalCash) += run.now(e, SeriesKey::CashRelease);
}
