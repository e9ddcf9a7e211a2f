// The settlement of one entity's period.

#include "RunState.h"

// Balance from inflows and expenses; a short entity's flows of the period are scaled to
// what it had, a stable government's shortfall or surplus is released cash instead.
void settle(RunState& run, uint32_t ei, uint32_t i)
{
    if (i == 0) return;
    using K = SeriesKey;
    const CompiledEntity& e = run.entity(ei);
    const double inflow = run.now(e, K::InvestmentInput) + run.now(e, K::Income) + run.now(e, K::WelfareInput);
    const double available = run.before(e, K::Balance) + inflow;
    const double expenses = run.now(e, K::Expenses);
    const uint32_t end = e.firstLink + e.linkCount;

    if (e.kind == EntityKind::Government && run.before(e, K::StabilityPercent) / 100 > 0) {
        run.now(e, K::CashRelease) = expenses - inflow;
        run.now(e, K::Balance) = 0;
        run.settledInFullAt[ei] = 0;
    } else {
        double h = 1;
        if (expenses != 0 && expenses > available) h = available / expenses;
        // Scaling by 1 changes no value, not even a NaN's, so the common case skips it.
        if (h != 1)
            for (uint32_t j = e.firstLink; j < end; ++j) run.rowNow[run.t.links[j].flowColumn] *= h;
        run.now(e, K::Balance) = available - h * expenses;
        run.settledInFullAt[ei] = h == 1 ? i : 0;
    }

    if (!run.hasConstantFlows[ei]) return;
    for (uint32_t j = e.firstLink; j < end; ++j)
        if (run.linkStart[j].UseConstant) run.rowNow[run.t.links[j].flowColumn] = run.linkStart[j].LinkValue;
}

// settle once more in the same period, after other entities' settlements, which change
// nothing it reads: one that found the money enough would give the same values again.
void settleAgain(RunState& run, uint32_t ei, uint32_t i)
{
    if (run.settledInFullAt[ei] == i && i != 0) return;
    settle(run, ei, i);
}
