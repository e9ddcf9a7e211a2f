// One period, its phases in the order it takes them: start of period; purchases; payments
// and prices; population, producer payments and cash release; settlement; totals. Within
// a phase consumers go first, then producers, then governments, each in registry order.

#include "LookAhead.h"
#include "RunState.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// A kind with no rule in a phase.
struct NoRule {};

template <typename Rule>
void forEach(RunState& run, const std::vector<uint32_t>& entities, uint32_t i, Rule rule)
{
    if constexpr (!std::is_same_v<Rule, NoRule>)
        for (uint32_t e : entities) rule(run, e, i);
}

// As forEach; `ahead` is told of the entities some places further on, so that what they
// will reach can be asked for early.
template <typename Rule, typename LookAhead>
void forEachLookingAhead(RunState& run, const std::vector<uint32_t>& entities, uint32_t i, Rule rule, LookAhead ahead)
{
    constexpr std::size_t near = 4, middle = 8, far = 16;
    const std::size_t count = entities.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (k + far < count) ahead(run, entities[k + far], i, Ahead::Far);
        if (k + middle < count) ahead(run, entities[k + middle], i, Ahead::Middle);
        if (k + near < count) ahead(run, entities[k + near], i, Ahead::Near);
        rule(run, entities[k], i);
    }
}

// About 5,000 entities: there what a consumer reaches elsewhere in the row mostly misses a
// core's caches; below it the look-ahead only adds its own instructions.
constexpr std::size_t LookAheadRowBytes = std::size_t{1} << 20;

// Consumers, producers, governments, each in registry order, and each entity by the rule
// of its kind; the consumers' rule with its look-ahead where the row is wide.
template <typename C, typename P, typename G, typename LookAhead = NoRule>
void eachInPhaseOrder(RunState& run, uint32_t i, C consumer, P producer, G government, LookAhead ahead = {})
{
    const bool lookAhead = run.width * sizeof(double) > LookAheadRowBytes;
    for (const CompiledTables::KindRun& r : run.t.phaseOrder) {
        switch (r.kind) {
        case EntityKind::Consumer:
            if constexpr (!std::is_same_v<LookAhead, NoRule>)
                if (lookAhead) {
                    forEachLookingAhead(run, r.entities, i, consumer, ahead);
                    break;
                }
            forEach(run, r.entities, i, consumer);
            break;
        case EntityKind::Producer: forEach(run, r.entities, i, producer); break;
        case EntityKind::Government: forEach(run, r.entities, i, government); break;
        }
    }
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
[[gnu::always_inline]] inline void addToGovernmentCount(RunState& run, uint32_t consumer, uint32_t i)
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

void simulatePeriod(RunState& run, uint32_t i)
{
    run.rowNow = run.row(i);
    run.rowBefore = run.row(i - 1);
    carryRates(run, i);

    // Start of period: no link has asked for anything yet.
    std::fill(run.linkAmounts.begin(), run.linkAmounts.end(), 0.0);
    eachInPhaseOrder(run, i, consumerStartPeriod, NoRule{}, governmentStartPeriod,
                     [](const RunState& run, uint32_t e, uint32_t i, Ahead d) { prefetchStartPeriod(run, e, i, d); });

    // Purchases.
    eachInPhaseOrder(run, i, consumerPurchases, NoRule{}, NoRule{},
                     [](const RunState& run, uint32_t e, uint32_t i, Ahead d) { prefetchPurchases(run, e, i, d); });

    // Payments and prices.
    eachInPhaseOrder(run, i, consumerPayments, producerRatesCountAndPrices, NoRule{});

    // Population, producer payments and cash release; a consumer's heads count toward its
    // government as soon as they are known.
    eachInPhaseOrder(
        run, i,
        [](RunState& run, uint32_t e, uint32_t i) {
            consumerPopulation(run, e, i);
            addToGovernmentCount(run, e, i);
        },
        [](RunState& run, uint32_t e, uint32_t i) {
            producerPayments(run, e, i);
            addToGovernmentCount(run, e, i);
        },
        [](RunState& run, uint32_t e, uint32_t i) {
            governmentAddCashReleaseToTotal(run, e, i);
            addToGovernmentCount(run, e, i);
        });

    // Settlement of the consumers' and producers' registries, then the totals.
    for (uint32_t e : run.t.consumers) settle(run, e, i);
    for (uint32_t e : run.t.producers) settle(run, e, i);

    totalEconomies(run, i);
}
