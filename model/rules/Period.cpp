// One period, its phases in the order it takes them: start of period; purchases; payments
// and prices; population, producer payments and cash release; settlement; totals. Within
// a phase consumers go first, then producers, then governments, each in registry order.

#include "RunState.h"

#include <algorithm>
#include <cstring>

namespace {

void startOfPeriod(RunState& run, uint32_t e, uint32_t i)
{
    switch (run.entity(e).kind) {
    case EntityKind::Consumer: consumerStartPeriod(run, e, i); break;
    case EntityKind::Producer: producerStartPeriod(run, e, i); break;
    case EntityKind::Government: governmentStartPeriod(run, e, i); break;
    }
}

void purchases(RunState& run, uint32_t e, uint32_t i)
{
    if (run.entity(e).kind == EntityKind::Consumer) consumerPurchases(run, e, i);
}

void paymentsAndPrices(RunState& run, uint32_t e, uint32_t i)
{
    if (run.entity(e).kind == EntityKind::Consumer) consumerPayments(run, e, i);
    if (run.entity(e).kind == EntityKind::Producer) producerRatesCountAndPrices(run, e, i);
}

void populationPaymentsAndCashRelease(RunState& run, uint32_t e, uint32_t i)
{
    switch (run.entity(e).kind) {
    case EntityKind::Consumer: consumerPopulation(run, e, i); break;
    case EntityKind::Producer: producerPayments(run, e, i); break;
    case EntityKind::Government: governmentAddCashReleaseToTotal(run, e, i); break;
    }
}

// About 25,000 entities: there a purchase's postings to its maker and the maker's worker
// mostly miss the caches; below it the look-ahead only adds its own instructions.
constexpr std::size_t LookAheadRowBytes = std::size_t{4} << 20;

// Consumers, producers, governments, each in registry order; `ahead` is told of the
// entities some places further on, so that what they will reach can be asked for early.
template <typename F, typename A>
void forEveryEntityLookingAhead(RunState& run, uint32_t i, F f, A ahead)
{
    constexpr std::size_t near = 4, middle = 8, far = 16;
    for (const std::vector<uint32_t>* list : {&run.t.consumers, &run.t.producers, &run.t.governments}) {
        const std::size_t count = list->size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + far < count) ahead(run, (*list)[k + far], i, Ahead::Far);
            if (k + middle < count) ahead(run, (*list)[k + middle], i, Ahead::Middle);
            if (k + near < count) ahead(run, (*list)[k + near], i, Ahead::Near);
            f(run, (*list)[k], i);
        }
    }
}

template <typename F>
void forEveryEntity(RunState& run, uint32_t i, F f)
{
    forEveryEntityLookingAhead(run, i, f, [](const RunState&, uint32_t, uint32_t, Ahead) {});
}

// Every entity's rates go on from the period before, the columns of a key in one copy, and
// then any rate held over a window. No rule writes a rate, nor reads one at i before this.
void carryRates(RunState& run, uint32_t i)
{
    const double* before = run.row(i - 1);
    double* now = run.row(i);
    for (const ColumnRun& r : run.t.carriedColumns)
        std::memcpy(now + r.first, before + r.first, r.count * sizeof(double));
    for (RateShock& shock : run.rateShocks) {
        const int32_t k = static_cast<int32_t>(i);
        // The row before is final now: the rate there is what the window returns to.
        if (k == shock.from) shock.before = run.at(shock.column, i - 1);
        if (k >= shock.from && (shock.to < 0 || k <= shock.to))
            run.at(shock.column, i) = shock.value;
        else if (shock.to >= 0 && k == shock.to + 1)
            run.at(shock.column, i) = shock.before;
    }
}

// A government's count is the sum of its consumers' counts: the first consumer of a
// government in a period sets it, the others add to it. A consumer naming no government
// counts nowhere.
void addToGovernmentCount(RunState& run, uint32_t consumer, uint32_t i)
{
    const uint32_t g = run.entity(consumer).countsToward;
    if (g == NoIndex) return;
    const double heads = run.of(run.entity(consumer), SeriesKey::Count, i);
    double& count = run.of(run.entity(g), SeriesKey::Count, i);
    if (run.countStartedAt[g] != i) {
        run.countStartedAt[g] = i;
        count = heads;
    } else {
        count += heads;
    }
}

// Settles the government, settles its consumers and producers a second time, and sums
// all their balances into its total cash. A link named "Balance" or "TotalCash" stands in
// for the series of that name.
void totalEconomies(RunState& run, uint32_t i)
{
    for (const CompiledTables::Economy& economy : run.t.economies) {
        settle(run, economy.government, i);
        double total = 0;
        total += run.at(run.entity(economy.government).balanceColumn, i);
        for (uint32_t member : economy.members) {
            settleAgain(run, member, i);
            total += run.at(run.entity(member).balanceColumn, i);
        }
        run.at(run.entity(economy.government).totalCashColumn, i) = total;
    }
}

}  // namespace

void startPeriodCommon(RunState& run, uint32_t ei, uint32_t)
{
    const CompiledEntity& e = run.entity(ei);
    std::fill_n(run.linkAmounts.begin() + e.firstLink, e.linkCount, 0.0);
}

void simulatePeriod(RunState& run, uint32_t i)
{
    carryRates(run, i);
    forEveryEntity(run, i, startOfPeriod);
    // Only a row too wide for a core's caches makes the look-ahead pay for itself.
    if (run.width * sizeof(double) > LookAheadRowBytes)
        forEveryEntityLookingAhead(run, i, purchases, prefetchPurchases);
    else
        forEveryEntity(run, i, purchases);
    forEveryEntity(run, i, paymentsAndPrices);

    for (uint32_t e : run.t.consumers) {
        populationPaymentsAndCashRelease(run, e, i);
        addToGovernmentCount(run, e, i);
    }
    for (uint32_t e : run.t.producers) populationPaymentsAndCashRelease(run, e, i);
    for (uint32_t e : run.t.governments) populationPaymentsAndCashRelease(run, e, i);

    for (uint32_t e : run.t.consumers) settle(run, e, i);
    for (uint32_t e : run.t.producers) settle(run, e, i);

    totalEconomies(run, i);
}
