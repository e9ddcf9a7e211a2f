/*
 * Computes how much a resolved link moves in period i, choosing a rule by the link's type and
 * reading series mostly at the previous period p = i - 1. Several rules also write series while
 * computing. The investment rules record MaxIncome, IncomeChange and a running total at period i.
 * A stability payment adds to its government's CashRelease at i, and a stability tax subtracts
 * from its target's CashRelease at p. Because of these writes, how often and in what order a
 * period calls computeAmount changes the results.
 */
#include "TalvorEntityLink.h"

#include "PeriodRules.h"
#include "SeriesAccess.h"
#include "TalvorEntityData.h"

namespace {

// One basket per head at the previous period's head count.
double productsAmount(TalvorEntityLink& link, TalvorEntityData& s, uint32_t p)
{
    const TalvorProduct* product = productOf(link);
    // A link without a product moves nothing.
    if (!product) return 0;
    // For example, a Count of 100 at p and a UnitPrice of 2.5 give 250.
    return valueOf(s, SeriesKey::Count, p) * product->UnitPrice;
}

double taxAmount(const TalvorEntityLink& link, TalvorEntityData& s, uint32_t i, uint32_t p)
{
    double amount = 0;
    // Any other owner kind pays no tax, since amount stays 0.
    if (link.OwnerKind == EntityKind::Consumer)
        amount = valueOf(s, SeriesKey::Income, i) * valueOf(s, SeriesKey::TaxRate, p);
    else if (link.OwnerKind == EntityKind::Producer)
        amount = (valueOf(s, SeriesKey::Income, i) - valueOf(s, SeriesKey::Expenses, i)) *
                 valueOf(s, SeriesKey::TaxRate, p);
    // A producer's loss gives a negative base, which is clamped to 0: income 80, expenses 100 and
    // rate 0.2 give -4, so the amount is 0.
    return amount < 0 ? 0 : amount;
}

double cappedAtBalance(double amount, TalvorEntityData& s, uint32_t p)
{
    const double balance = valueOf(s, SeriesKey::Balance, p);
    if (amount > balance) amount = balance;
    // This runs after the balance cap, so a negative balance also yields 0: with a balance of -10,
    // an amount of 5 becomes -10 and then 0.
    if (amount < 0) amount = 0;
    return amount;
}

double producerInvestmentAmount(TalvorEntityData& s, uint32_t i, uint32_t p)
{
    // Periods 1 and 2 invest nothing and write none of this period's tracking series.
    if (p < 2) return 0;
    const double maxIncome = valueOf(s, SeriesKey::MaxIncome, p);
    const double income = valueOf(s, SeriesKey::Income, i);
    setValue(s, SeriesKey::MaxIncome, i, maxIncome > income ? maxIncome : income);
    // The investment uses the loss total at p, before this period's change is added, so a drop now
    // shows up only in the next period's investment.
    const double amount = valueOf(s, SeriesKey::CumulativeLoss, p) * valueOf(s, SeriesKey::InvestmentRate, p);
    // A fall in income is positive: 120 at p and 100 now give a change of 20, which grows
    // CumulativeLoss, while a rise shrinks it.
    const double change = valueOf(s, SeriesKey::Income, p) - income;
    setValue(s, SeriesKey::IncomeChange, i, change);
    setValue(s, SeriesKey::CumulativeLoss, i, change + valueOf(s, SeriesKey::CumulativeLoss, p));
    return cappedAtBalance(amount, s, p);
}

double net(TalvorEntityData& s, uint32_t k)
{
    return valueOf(s, SeriesKey::Income, k) - valueOf(s, SeriesKey::Expenses, k);
}

double consumerInvestmentAmount(const TalvorEntityLink& link, TalvorEntityData& s, uint32_t i, uint32_t p)
{
    // This rule starts a period earlier than the producer rule, tracks net income, and takes its
    // rate from the link's LinkValue.
    if (p < 1) return 0;
    const double maxIncome = valueOf(s, SeriesKey::MaxIncome, p);
    const double netNow = net(s, i);
    setValue(s, SeriesKey::MaxIncome, i, maxIncome > netNow ? maxIncome : netNow);
    const double amount = valueOf(s, SeriesKey::CumulativeLoss, p) * link.LinkValue;
    const double change = net(s, p) - netNow;
    setValue(s, SeriesKey::IncomeChange, i, change);
    setValue(s, SeriesKey::CumulativeLoss, i, change + valueOf(s, SeriesKey::CumulativeLoss, p));
    return cappedAtBalance(amount, s, p);
}

// Kept for Investment2 links, which no phase asks for.
double investment2Amount(TalvorEntityData& s, uint32_t i, uint32_t p)
{
    if (p < 1) return 0;
    const double maxIncome = valueOf(s, SeriesKey::MaxIncome, p);
    // MaxIncome here compares against the share of net income kept after the profit margin.
    const double retained = (1 - valueOf(s, SeriesKey::ProfitMargin, p)) * net(s, i);
    setValue(s, SeriesKey::MaxIncome, i, maxIncome > retained ? maxIncome : retained);
    const double amount = valueOf(s, SeriesKey::CumulativeInvestment, p) * valueOf(s, SeriesKey::InvestmentRate, p);
    const double change = net(s, p) - net(s, i);
    setValue(s, SeriesKey::IncomeChange, i, change);
    setValue(s, SeriesKey::CumulativeInvestment, i, change + valueOf(s, SeriesKey::CumulativeInvestment, p));
    return cappedAtBalance(amount, s, p);
}

// What the consumer lacks to buy full baskets; a government without a stability
// mechanism pays no more than it holds.
double welfareAmount(TalvorEntityData& s, TalvorEntityData& t, uint32_t p)
{
    double amount = 0;
    const double maxExpense = valueOf(t, SeriesKey::MaxExpense, p);
    const double targetBalance = valueOf(t, SeriesKey::Balance, p);
    // For example, a MaxExpense of 50 against a balance of 30 gives 20, and a target already
    // holding 50 or more gets 0.
    if (maxExpense > targetBalance) amount = maxExpense - targetBalance;
    const double balance = valueOf(s, SeriesKey::Balance, p);
    // A government with a nonzero StabilityPercent is not capped at its balance.
    if (amount > balance && valueOf(s, SeriesKey::StabilityPercent, p) == 0) amount = balance;
    return amount;
}

double stabilityPaymentAmount(TalvorEntityData& s, TalvorEntityData& t, uint32_t i, uint32_t p)
{
    // StabilityPercent is a percentage, so 25 becomes 0.25.
    const double rate = valueOf(s, SeriesKey::StabilityPercent, p) / 100;
    const double targetBalance = valueOf(t, SeriesKey::Balance, p);
    // StabiltyRate is read at i because governmentStartPeriod sets it for this period before
    // asking for amounts.
    const double m = targetBalance * valueOf(t, SeriesKey::StabilityTaxRate, p) +
                     valueOf(s, SeriesKey::StabiltyRate, i) * valueOf(t, SeriesKey::Count, p) +
                     valueOf(t, SeriesKey::Income, i) * valueOf(t, SeriesKey::TaxRate, p) - targetBalance;
    double amount = 0;
    if (m > 0) amount = m * rate;
    const double balance = valueOf(s, SeriesKey::Balance, p);
    // The part beyond the government's balance goes into this period's CashRelease: paying 70 from
    // a balance of 50 releases 20, which governmentCashRelease then adds to TotalCash.
    if (amount > balance) addValue(s, SeriesKey::CashRelease, i, amount - balance);
    return amount;
}

// Taken back into the government's previous cash release, which was already settled.
double stabilityTaxAmount(TalvorEntityData& s, TalvorEntityData& t, uint32_t p)
{
    const double amount = valueOf(t, SeriesKey::StabilityTaxRate, p) * valueOf(s, SeriesKey::Balance, p);
    addValue(t, SeriesKey::CashRelease, p, -amount);
    return amount;
}

}  // namespace

double TalvorEntityLink::computeAmount(uint32_t i)
{
    // Unresolved links return before Source and Target are dereferenced, and period 0 has no
    // previous period to read.
    if (!isResolved(*this) || i == 0) return 0;
    TalvorEntityData& s = *Source;
    TalvorEntityData& t = *Target;
    const uint32_t p = i - 1;
    switch (TypeCode) {
    case LinkType::Products: return productsAmount(*this, s, p);
    case LinkType::Tax: return taxAmount(*this, s, i, p);
    case LinkType::ProducerInvestment: return producerInvestmentAmount(s, i, p);
    case LinkType::ConsumerInvestment: return consumerInvestmentAmount(*this, s, i, p);
    case LinkType::Investment2: return investment2Amount(s, i, p);
    case LinkType::Welfare: return welfareAmount(s, t, p);
    case LinkType::StabilityPayment: return stabilityPaymentAmount(s, t, i, p);
    case LinkType::StabilityTax: return stabilityTaxAmount(s, t, p);
    case LinkType::Owner: return valueOf(s, SeriesKey::Balance, p) * LinkValue;
    // These types are moved by other rules, so no amount is computed for them here.
    case LinkType::None:
    case LinkType::Wages:
    case LinkType::Infrastructure:
    case LinkType::Expenses: return 0;
    }
    return 0;
}
