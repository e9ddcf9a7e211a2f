#pragma once

#include "TalvorEconomy.h"

#include <cstdint>
#include <functional>
#include <vector>

// Where the money of one period came from and went: the sum of all balances at the end
// of the period against the sum at its start, and the terms of the mechanisms that
// create or destroy money. Payments between entities cancel and have no term.
struct MoneyAuditPeriod {
    int32_t period = 0;
    double start = 0;              // sum of balances of period-1 before the period ran
    double end = 0;                // sum of balances of the period
    double stabilityPayments = 0;  // handed to consumers as balance of the previous period
    double cashRelease = 0;        // released (or withdrawn) by stable governments
    double settlementCuts = 0;     // expenses of short entities that their balance did not bear
    double givenIncome = 0;        // "Income" and "InvestmentInput" that the model file gave
    double givenWelfare = 0;       // "WelfareInput" that the model file gave; it has no payer
    double givenExpenses = 0;      // "Expenses" that the model file gave, paid to nobody
    double constantFlows = 0;      // UseConstant flows: they overwrite flows, not balances
    double remainder = 0;          // end - start - the terms; zero up to rounding

    double explained() const;
};

struct MoneyAuditReport {
    std::vector<MoneyAuditPeriod> periods;
    // The largest sum of absolute balances or absolute term in any period: the scale
    // that remainders are measured against.
    double money = 0;
    // The largest |remainder| / money; NaN when a remainder is not a finite number.
    double largestRelativeRemainder = 0;
    // Some balance is infinite or not a number, so no sum of balances can be accounted for.
    bool nonFiniteBalances = false;

    bool balanced(double tolerance = DefaultTolerance) const;
    static constexpr double DefaultTolerance = 1e-9;
};

// Called after each period's rules with (economy, period), before the period is measured.
using MoneyAuditHook = std::function<void(TalvorEconomy&, int32_t)>;

// Runs the simulation once more, as Calculate does, measuring every period. The economy
// is left exactly as after a normal run. The model file's values come from the loaded
// state (captureLoadedState), which the reader always captures.
MoneyAuditReport auditMoney(TalvorEconomy& economy, const MoneyAuditHook& afterPeriod = {});
