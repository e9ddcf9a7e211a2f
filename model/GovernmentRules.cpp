#include "PeriodRules.h"

#include "SeriesAccess.h"

void governmentStartPeriod(TalvorEntity& e, uint32_t i)
{
    startPeriodCommon(e, i);
    const PhaseLinks rows(e);
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;

    // With several stability links the last one decides the rate.
    for (TalvorEntityLink& link : rows.links) {
        if (link.TypeCode != LinkType::StabilityPayment || !isResolved(link)) continue;
        const double rate =
            valueOf(*link.Target, SeriesKey::MaxExpense, p) / valueOf(*link.Target, SeriesKey::Count, p);
        setValue(s, SeriesKey::StabiltyRate, i, rate);
    }

    for (std::size_t j = 0; j < rows.size(); ++j) {
        const LinkType type = rows.links[j].TypeCode;
        if (type == LinkType::Welfare || type == LinkType::StabilityPayment)
            rows.amounts[j] += rows.links[j].computeAmount(i);
    }

    // Only what was posted before this phase counts; a stable government pays in full.
    const double expenses = valueOf(s, SeriesKey::Expenses, i);
    const double available = valueOf(s, SeriesKey::Balance, p) + valueOf(s, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available)
        r = valueOf(s, SeriesKey::StabilityPercent, i) != 0 ? 1 : available / expenses;

    for (std::size_t j = 0; j < rows.size(); ++j) {
        TalvorEntityLink& link = rows.links[j];
        if (!isResolved(link)) continue;
        if (link.TypeCode == LinkType::Welfare) {
            const double v = r * rows.amounts[j];
            post(s, link, v, i, PostTo::Income);
            addValue(*link.Target, SeriesKey::WelfarePayment, i, v);
        } else if (link.TypeCode == LinkType::StabilityPayment) {
            // Handed over as money the consumer already held: no flow, expense or income.
            addValue(*link.Target, SeriesKey::Balance, p, rows.amounts[j]);
        }
    }
}

void governmentCashRelease(TalvorEntity& e, uint32_t i)
{
    addValue(e.Data, SeriesKey::TotalCash, i, valueOf(e.Data, SeriesKey::CashRelease, i));
}
