#pragma once

// Internal: what each link type's rule asks for in the period running, before any scaling
// by money at hand; "now" is that period's value, "before" the previous period's. Inline,
// in the phases that ask for it: there the caller's loop often tells which case it is, and
// an amount costs a fraction of a call.

#include "RunState.h"

namespace amounts {

using K = SeriesKey;

// One basket per head at the previous period's head count.
inline double productsAmount(RunState& run, const CompiledLink& link, const CompiledEntity& s)
{
    if (link.product == NoIndex) return 0;
    return run.before(s, K::Count) * run.products[link.product].UnitPrice;
}

[[gnu::always_inline]] inline double taxAmount(RunState& run, const CompiledLink& link, const CompiledEntity& s)
{
    double amount = 0;
    if (link.ownerKind == EntityKind::Consumer)
        amount = run.now(s, K::Income) * run.before(s, K::TaxRate);
    else if (link.ownerKind == EntityKind::Producer)
        amount = (run.now(s, K::Income) - run.now(s, K::Expenses)) * run.before(s, K::TaxRate);
    return amount < 0 ? 0 : amount;
}

inline double cappedAtBalance(RunState& run, double amount, const CompiledEntity& s)
{
    const double balance = run.before(s, K::Balance);
    if (amount > balance) amount = balance;
    if (amount < 0) amount = 0;
    return amount;
}

inline double net(const RunState& run, const CompiledEntity& s, const double* row)
{
    return row[run.columnOf(s, K::Income)] - row[run.columnOf(s, K::Expenses)];
}

// Invests a share of the losses summed so far, from the third period on (p is the period
// before); records the period's high income, income change and summed losses.
inline double producerInvestmentRecordingLosses(RunState& run, const CompiledEntity& s, uint32_t p)
{
    if (p < 2) return 0;
    const double maxIncome = run.before(s, K::MaxIncome);
    const double income = run.now(s, K::Income);
    run.now(s, K::MaxIncome) = maxIncome > income ? maxIncome : income;
    const double amount = run.before(s, K::CumulativeLoss) * run.before(s, K::InvestmentRate);
    const double change = run.before(s, K::Income) - income;
    run.now(s, K::IncomeChange) = change;
    run.now(s, K::CumulativeLoss) = change + run.before(s, K::CumulativeLoss);
    return cappedAtBalance(run, amount, s);
}

// The same for a consumer, on its net income, from the second period on, at the link's rate.
inline double consumerInvestmentRecordingLosses(RunState& run, const CompiledEntity& s, double rate, uint32_t p)
{
    if (p < 1) return 0;
    const double maxIncome = run.before(s, K::MaxIncome);
    const double netNow = net(run, s, run.rowNow);
    run.now(s, K::MaxIncome) = maxIncome > netNow ? maxIncome : netNow;
    const double amount = run.before(s, K::CumulativeLoss) * rate;
    const double change = net(run, s, run.rowBefore) - netNow;
    run.now(s, K::IncomeChange) = change;
    run.now(s, K::CumulativeLoss) = change + run.before(s, K::CumulativeLoss);
    return cappedAtBalance(run, amount, s);
}

// Kept for Investment2 links, which no phase asks for.
inline double investment2RecordingInvestment(RunState& run, const CompiledEntity& s, uint32_t p)
{
    if (p < 1) return 0;
    const double maxIncome = run.before(s, K::MaxIncome);
    const double retained = (1 - run.before(s, K::ProfitMargin)) * net(run, s, run.rowNow);
    run.now(s, K::MaxIncome) = maxIncome > retained ? maxIncome : retained;
    const double amount = run.before(s, K::CumulativeInvestment) * run.before(s, K::InvestmentRate);
    const double change = net(run, s, run.rowBefore) - net(run, s, run.rowNow);
    run.now(s, K::IncomeChange) = change;
    run.now(s, K::CumulativeInvestment) = change + run.before(s, K::CumulativeInvestment);
    return cappedAtBalance(run, amount, s);
}

// What the consumer lacks to buy full baskets; a government without a stability
// mechanism pays no more than it holds.
inline double welfareAmount(RunState& run, const CompiledEntity& s, const CompiledEntity& t)
{
    double amount = 0;
    const double maxExpense = run.before(t, K::MaxExpense);
    const double targetBalance = run.before(t, K::Balance);
    if (maxExpense > targetBalance) amount = maxExpense - targetBalance;
    const double balance = run.before(s, K::Balance);
    if (amount > balance && run.before(s, K::StabilityPercent) == 0) amount = balance;
    return amount;
}

// What the government lacks for it is released as cash.
inline double stabilityPaymentRaisingCashRelease(RunState& run, const CompiledEntity& s, const CompiledEntity& t)
{
    const double rate = run.before(s, K::StabilityPercent) / 100;
    const double targetBalance = run.before(t, K::Balance);
    const double m = targetBalance * run.before(t, K::StabilityTaxRate) + run.now(s, K::StabiltyRate) * run.before(t, K::Count) +
                     run.now(t, K::Income) * run.before(t, K::TaxRate) - targetBalance;
    double amount = 0;
    if (m > 0) amount = m * rate;
    const double balance = run.before(s, K::Balance);
    if (amount > balance) run.now(s, K::CashRelease) += amount - balance;
    return amount;
}

// Taken back out of the target's previous cash release, which was already settled.
inline double stabilityTaxLoweringCashRelease(RunState& run, const CompiledEntity& s, const CompiledEntity& t)
{
    const double amount = run.before(t, K::StabilityTaxRate) * run.before(s, K::Balance);
    run.before(t, K::CashRelease) += -amount;
    return amount;
}

}  // namespace amounts

// The amount the link's rule asks for at period i. The investment rules also write their
// state (MaxIncome, IncomeChange, CumulativeLoss); the stability rules raise a cash release.
[[gnu::always_inline]] inline double workOutAmountAndRecordIt(RunState& run, uint32_t linkIndex, uint32_t i)
{
    using namespace amounts;
    const CompiledLink& link = run.t.links[linkIndex];
    if (link.target == NoIndex || i == 0) return 0;
    const CompiledEntity& s = run.entity(link.owner);
    const CompiledEntity& t = run.entity(link.target);
    const uint32_t p = i - 1;
    switch (link.type) {
    case LinkType::Products: return productsAmount(run, link, s);
    case LinkType::Tax: return taxAmount(run, link, s);
    case LinkType::ProducerInvestment: return producerInvestmentRecordingLosses(run, s, p);
    case LinkType::ConsumerInvestment:
        return consumerInvestmentRecordingLosses(run, s, run.linkStart[linkIndex].LinkValue, p);
    case LinkType::Investment2: return investment2RecordingInvestment(run, s, p);
    case LinkType::Welfare: return welfareAmount(run, s, t);
    case LinkType::StabilityPayment: return stabilityPaymentRaisingCashRelease(run, s, t);
    case LinkType::StabilityTax: return stabilityTaxLoweringCashRelease(run, s, t);
    case LinkType::Owner: return run.before(s, K::Balance) * run.linkStart[linkIndex].LinkValue;
    case LinkType::None:
    case LinkType::Wages:
    case LinkType::Infrastructure:
    case LinkType::Expenses: return 0;
    }
    return 0;
}
