#include "MoneyAudit.h"

#include "EconomyWalk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

// Reads without creating: the audit must leave no trace in the model.
double valueIn(const TalvorEntity& e, const std::string& name, std::size_t k)
{
    auto it = e.Data.Series.find(name);
    return it == e.Data.Series.end() ? 0.0 : it->second.valueOr0(k);
}

double loadedIn(const TalvorEntity& e, const std::string& name, std::size_t k)
{
    auto it = e.Data.Series.find(name);
    if (it == e.Data.Series.end()) return 0.0;
    const std::vector<double>& loaded = it->second.LoadedValues;
    return k < loaded.size() ? loaded[k] : 0.0;
}

template <typename F>
void forEachEntity(TalvorEconomy& economy, F&& f)
{
    forEachIn(economy.governments, f);
    forEachIn(economy.consumers, f);
    forEachIn(economy.producers, f);
}

double balanceSum(TalvorEconomy& economy, std::size_t k, double* absoluteSum = nullptr)
{
    double sum = 0;
    forEachEntity(economy, [&](TalvorEntity& e) {
        const double b = valueIn(e, "Balance", k);
        sum += b;
        if (absoluteSum) *absoluteSum += std::fabs(b);
    });
    return sum;
}

// Same test as the settlement's: a stable government ends the period at a balance of 0.
bool settlesStable(const TalvorEntity& e, std::size_t p)
{
    return e.Kind == EntityKind::Government && valueIn(e, "StabilityPercent", p) / 100 > 0;
}

void addTermsOf(TalvorEntity& e, std::size_t i, MoneyAuditPeriod& row)
{
    const std::size_t p = i - 1;
    for (std::size_t j = 0; j < e.Links.size(); ++j) {
        const TalvorEntityLink& link = e.Links[j];
        if (link.UseConstant) row.constantFlows += link.Flow.valueOr0(i);
        const bool paysStability = e.Kind == EntityKind::Government && link.TypeCode == LinkType::StabilityPayment
                                   && link.Source != nullptr && link.Target != nullptr;
        if (paysStability && j < e.LinkAmounts.size()) row.stabilityPayments += e.LinkAmounts[j];
    }

    const double raised = valueIn(e, "Balance", p);
    const double inflow = valueIn(e, "InvestmentInput", i) + valueIn(e, "Income", i) + valueIn(e, "WelfareInput", i);
    const double expenses = valueIn(e, "Expenses", i);
    if (settlesStable(e, p)) {
        // The balance goes to 0 instead of raised + inflow - expenses.
        row.cashRelease += valueIn(e, "CashRelease", i) - raised;
    } else if (expenses != 0 && expenses > raised + inflow) {
        // Scaled flows leave the balance at 0, yet the targets keep what was posted to them.
        row.settlementCuts += expenses - (raised + inflow);
    }

    row.givenIncome += loadedIn(e, "Income", i) + loadedIn(e, "InvestmentInput", i);
    row.givenWelfare += loadedIn(e, "WelfareInput", i);
    row.givenExpenses -= loadedIn(e, "Expenses", i);
}

double largestMagnitude(const MoneyAuditPeriod& row)
{
    return std::max({std::fabs(row.start), std::fabs(row.end), std::fabs(row.stabilityPayments),
                     std::fabs(row.cashRelease), std::fabs(row.settlementCuts), std::fabs(row.givenIncome),
                     std::fabs(row.givenWelfare), std::fabs(row.givenExpenses)});
}

// Puts the economy's inspect callback back however the run ends.
class InspectOverride {
public:
    InspectOverride(TalvorEconomy& economy, std::function<void(int32_t, int32_t)> replacement)
        : economy_(economy), saved_(std::move(economy.inspect))
    {
        economy_.inspect = std::move(replacement);
    }
    ~InspectOverride() { economy_.inspect = std::move(saved_); }
    InspectOverride(const InspectOverride&) = delete;
    InspectOverride& operator=(const InspectOverride&) = delete;

private:
    TalvorEconomy& economy_;
    std::function<void(int32_t, int32_t)> saved_;
};

}  // namespace

double MoneyAuditPeriod::explained() const
{
    return stabilityPayments + cashRelease + settlementCuts + givenIncome + givenWelfare + givenExpenses;
}

bool MoneyAuditReport::balanced(double tolerance) const
{
    return largestRelativeRemainder <= tolerance;
}

MoneyAuditReport auditMoney(TalvorEconomy& economy, const MoneyAuditHook& afterPeriod)
{
    MoneyAuditReport report;
    // The run set-up writes each entity's Balance as period 0, which the inspect callback
    // cannot see before period 1 changes it.
    double start = 0;
    double startMoney = 0;
    forEachEntity(economy, [&](TalvorEntity& e) {
        start += e.Balance;
        startMoney += std::fabs(e.Balance);
    });
    report.money = startMoney;

    auto measure = [&](int32_t period, int32_t) {
        if (afterPeriod) afterPeriod(economy, period);
        const std::size_t i = static_cast<std::size_t>(period);
        MoneyAuditPeriod row;
        row.period = period;
        row.start = start;
        double endMoney = 0;
        row.end = balanceSum(economy, i, &endMoney);
        forEachEntity(economy, [&](TalvorEntity& e) { addTermsOf(e, i, row); });
        row.remainder = row.end - row.start - row.explained();
        report.money = std::max({report.money, endMoney, largestMagnitude(row)});
        report.periods.push_back(row);
        start = row.end;
    };
    {
        InspectOverride override(economy, measure);
        economy.runSimulation();
    }

    double largest = 0;
    for (const MoneyAuditPeriod& row : report.periods) {
        if (!std::isfinite(row.start) || !std::isfinite(row.end)) report.nonFiniteBalances = true;
        if (!std::isfinite(row.remainder) || !std::isfinite(report.money)) {
            largest = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const double relative = report.money > 0 ? std::fabs(row.remainder) / report.money : std::fabs(row.remainder);
        largest = std::max(largest, relative);
    }
    report.largestRelativeRemainder = largest;
    return report;
}
