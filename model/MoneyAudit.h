#pragma once

#include "MoneyFlows.h"
#include "TalvorEconomy.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Each period's change of all money, explained by the rows of the whole model's matrix
// that create or destroy money; transfers between entities cancel. Read from a finished
// run: the audit runs nothing.
struct MoneyAuditPeriod {
    int32_t period = 0;
    double year = 0;
    double money = 0;      // all balances at the end of the period
    double change = 0;     // money - the previous period's money (period 0: since nothing)
    double cashRelease = 0;
    double stabilityPayments = 0;
    double settlementCuts = 0;
    double given = 0;
    double remainder = 0;  // change - the creations; zero up to rounding
    double held = 0;       // money actually held: the larger sum of absolute balances at its start or end

    double explained() const { return cashRelease + stabilityPayments + settlementCuts + given; }
};

struct MoneyAuditReport {
    std::vector<MoneyAuditPeriod> periods;
    // The identity that is broken worst: the largest |remainder| of all money, or of a
    // sector column or a transfer row of the whole model or of one economy, as a share of
    // the money held there in its period. NaN when some remainder is not a number.
    double largestShare = 0;
    int32_t worstPeriod = 0;
    std::string worstIdentity;  // "all money", "the firms column", "the taxes row of economy G"
    // Some balance is infinite or not a number, so no change can be accounted for.
    bool nonFiniteBalances = false;
    // Payments that neither flows nor series reveal (see PeriodFlows::unrecovered).
    std::size_t unrecovered = 0;
    // Hidden payments booked together with another (see PeriodFlows::merged).
    std::size_t merged = 0;

    bool balanced(double tolerance = DefaultTolerance) const;
    static constexpr double DefaultTolerance = FlowTolerance;
};

MoneyAuditReport auditMoney(const TalvorEconomy& economy);
