#include "TalvorEntity.h"

#include "SeriesAccess.h"

void TalvorEntity::settle(uint32_t i)
{
    if (i == 0) return;
    const uint32_t p = i - 1;
    const double inflow =
        valueOf(Data, SeriesKey::InvestmentInput, i) + valueOf(Data, SeriesKey::Income, i) + valueOf(Data, SeriesKey::WelfareInput, i);
    const double available = valueOf(Data, SeriesKey::Balance, p) + inflow;
    const double expenses = valueOf(Data, SeriesKey::Expenses, i);

    if (Kind == EntityKind::Government && valueOf(Data, SeriesKey::StabilityPercent, p) / 100 > 0) {
        // A stable government covers any shortfall by releasing cash and withdraws any surplus.
        setValue(Data, SeriesKey::CashRelease, i, expenses - inflow);
        setValue(Data, SeriesKey::Balance, i, 0);
        settledInFullAt_ = 0;
    } else {
        double h = 1;
        if (expenses != 0 && expenses > available) h = available / expenses;
        // Scaling by 1 changes no value, not even a NaN's, so the common case skips it.
        if (h != 1)
            for (TalvorEntityLink& link : Links) link.flowAt(i) *= h;
        setValue(Data, SeriesKey::Balance, i, available - h * expenses);
        settledInFullAt_ = h == 1 ? i : 0;
    }

    if (noConstantFlows_) return;
    for (TalvorEntityLink& link : Links)
        if (link.UseConstant) link.flowAt(i) = link.LinkValue;
}

void TalvorEntity::settleAgain(uint32_t i)
{
    // The plain look-ups settle again in full, which is what this shortcut must equal.
    if (settledInFullAt_ == i && i != 0 && SeriesCache::enabled()) return;
    settle(i);
}
