#pragma once

// Internal: what each link type's rule asks for in a period, before any scaling by money
// at hand. Inline, in the phases that ask for it: there the caller's loop often tells which
// case it is, and an amount costs a fraction of a call.

#include "RunState.h"

namespace amounts {

using K = SeriesKey;

// One basket per head at the previous period's head count.
inline double productsAmount(RunState& run, const CompiledLink& link, const CompiledEntity& s, uint32_t p)
{
    if (link.product == NoIndex) return 0;
    return run.of(s, K::Count, p) * run.products[link.product].UnitPrice;
}

inline double taxAmount(RunState& run, const CompiledLink& link, const CompiledEntity& s, uint32_t i, uint32_t p)
{
    double amount = 0;
    if (link.ownerKind == EntityKind::Consumer)
        amount = run.of(s, K::Income, i) * run.of(s, K::TaxRate, p);
    else if (link.ownerKind == EntityKind::Producer)
        amount = (run.of(s, K::Income, i) - run.of(s, K::Expenses, i)) * run.of(s, K::TaxRate, p);
    return amount < 0 ? 0 : amount;
}

inline double cappedAtBalance(RunState& run, double amount, const CompiledEntity& s, uint32_t p)
{
    const double balance = run.of(s, K::Balance, p);
    if (amount > balance) amount = balance;
    if (amount < 0) amount = 0;
    return amount;
}

inline double net(RunState& run, const CompiledEntity& s, uint32_t k)
{
    return run.of(s, K::Income, k) - run.of(s, K::Expenses, k);
}

// Invests a share of the losses summed so far, from the third period on; records the
// period's high income, income change and summed losses.
inline double producerInvestmentRecordingLosses(RunState& run, const CompiledEntity& s, uint32_t i, uint32_t p)
{
    if (p < 2) return 0;
    const double maxIncome = run.of(s, K::MaxIncome, p);
    const double income = run.of(s, K::Income, i);
    run.of(s, K::MaxIncome, i) = maxIncome > income ? maxIncome : income;
    const double amount = run.of(s, K::CumulativeLoss, p) * run.of(s, K::InvestmentRate, p);
    const double change = run.of(s, K::Income, p) - income;
    run.of(s, K::IncomeChange, i) = change;
    run.of(s, K::CumulativeLoss, i) = change + run.of(s, K::CumulativeLoss, p);
    return cappedAtBalance(run, amount, s, p);
}

// The same for a consumer, on its net income, from the second period on, at the link's rate.
inline double consumerInvestmentRecordingLosses(RunState& run, const CompiledEntity& s, double rate, uint32_t i,
                                          uint32_t p)
{
    if (p < 1) return 0;
    const double maxIncome = run.of(s, K::MaxIncome, p);
    const double netNow = net(run, s, i);
    run.of(s, K::MaxIncome, i) = maxIncome > netNow ? maxIncome : netNow;
    const double amount = run.of(s, K::CumulativeLoss, p) * rate;
    const double change = net(run, s, p) - netNow;
    run.of(s, K::IncomeChange, i) = change;
    run.of(s, K::CumulativeLoss, i) = change + run.of(s, K::CumulativeLoss, p);
    return cappedAtBalance(run, amount, s, p);
}

// Kept for Investment2 links, which no phase asks for.
inline double investment2RecordingInvestment(RunState& run, const CompiledEntity& s, uint32_t i, uint32_t p)
{
    if (p < 1) return 0;
    const double maxIncome = run.of(s, K::MaxIncome, p);
    const double retained = (1 - run.of(s, K::ProfitMargin, p)) * net(run, s, i);
    run.of(s, K::MaxIncome, i) = maxIncome > retained ? maxIncome : retained;
    const double amount = run.of(s, K::CumulativeInvestment, p) * run.of(s, K::InvestmentRate, p);
    const double change = net(run, s, p) - net(run, s, i);
    run.of(s, K::IncomeChange, i) = change;
    run.of(s, K::CumulativeInvestment, i) = change + run.of(s, K::CumulativeInvestment, p);
    return cappedAtBalance(run, amount, s, p);
}

// What the consumer lacks to buy full baskets; a government without a stability
// mechanism pays no more than it holds.
inline double welfareAmount(RunState& run, const CompiledEntity& s, const CompiledEntity& t, uint32_t p)
{
    double amount = 0;
    const double maxExpense = run.of(t, K::MaxExpense, p);
    const double targetBalance = run.of(t, K::Balance, p);
    if (maxExpense > targetBalance) amount = maxExpense - targetBalance;
    const double balance = run.of(s, K::Balance, p);
    if (amount > balance && run.of(s, K::StabilityPercent, p) == 0) amount = balance;
    return amount;
}

// What the government lacks for it is released as cash.
inline double stabilityPaymentRaisingCashRelease(RunState& run, const CompiledEntity& s, const CompiledEntity& t,
                                          uint32_t i, uint32_t p)
{
    const double rate = run.of(s, K::StabilityPercent, p) / 100;
    const double targetBalance = run.of(t, K::Balance, p);
    const double m = targetBalance * run.of(t, K::StabilityTaxRate, p) + run.of(s, K::StabiltyRate, i) * run.of(t, K::Count, p) +
                     run.of(t, K::Income, i) * run.of(t, K::TaxRate, p) - targetBalance;
    double amount = 0;
    if (m > 0) amount = m * rate;
    const double balance = run.of(s, K::Balance, p);
    if (amount > balance) run.of(s, K::CashRelease, i) += amount - balance;
    return amount;
}

// Taken back out of the target's previous cash release, which was already settled.
inline double stabilityTaxLoweringCashRelease(RunState& run, const CompiledEntity& s, const CompiledEntity& t, uint32_t p)
{
    const double amount = run.of(t, K::StabilityTaxRate, p) * run.of(s, K::Balance, p);
    run.of(t, K::CashRelease, p) += -amount;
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
    case LinkType::Products: return productsAmount(run, link, s, p);
    case LinkType::Tax: return taxAmount(run, link, s, i, p);
    case LinkType::ProducerInvestment: return producerInvestmentRecordingLosses(run, s, i, p);
    case LinkType::ConsumerInvestment:
        return consumerInvestmentRecordingLosses(run, s, run.linkStart[linkIndex].LinkValue, i, p);
    case LinkType::Investment2: return investment2RecordingInvestment(run, s, i, p);
    case LinkType::Welfare: return welfareAmount(run, s, t, p);
    case LinkType::StabilityPayment: return stabilityPaymentRaisingCashRelease(run, s, t, i, p);
    case LinkType::StabilityTax: return stabilityTaxLoweringCashRelease(run, s, t, p);
    case LinkType::Owner: return run.of(s, K::Balance, p) * run.linkStart[linkIndex].LinkValue;
    case LinkType::None:
    case LinkType::Wages:
    case LinkType::Infrastructure:
    case LinkType::Expenses: return 0;
    }
    return 0;
}
