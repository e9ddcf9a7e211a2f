#include "TalvorEconomy.h"

#include "DenseRun.h"
#include "EconomyWalk.h"
#include "RunOrder.h"

#include <limits>
#include <memory>

namespace {

int32_t periodsPerYear(int32_t kind)
{
    switch (kind) {
    case 0: return 1;
    case 1: return 12;
    case 2: return 52;
    case 3: return 365;
    }
    return 0;
}

// Truncates toward zero without the undefined conversion of a value out of range.
int32_t truncatedPeriods(double periods)
{
    if (!(periods >= 1)) return 1;
    if (periods >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(periods);
}

// A government's count is the sum of its consumers' counts: the first consumer of a
// government in a period sets it, the others add to it. A consumer naming no government
// counts nowhere; no government is made up for it.
void addToGovernmentCount(TalvorEconomy& economy, TalvorEntity& consumer, uint32_t i)
{
    TalvorEntity* government =
        consumer.RunGovernment.known() ? consumer.RunGovernment.get() : economy.findGovernment(consumer.GovName);
    if (!government) return;
    const double heads = consumer.Data.cell(SeriesKey::Count, i);
    double& count = government->Data.cell(SeriesKey::Count, i);
    if (government->CountStartedAt != i) {
        government->CountStartedAt = i;
        count = heads;
    } else {
        count += heads;
    }
}

// Settles the government, settles its consumers and producers a second time, and sums
// all their balances into its total cash. Balances go through findSeries, so a link
// named "Balance" stands in for the balance series.
void totalEconomy(const RunOrder::Economy& economy, uint32_t i)
{
    TalvorEntity& government = *economy.government;
    government.settle(i);
    double total = 0;
    total += government.findSeries(SeriesKey::Balance).valueAt(i);
    for (TalvorEntity* member : economy.members) {
        member->settleAgain(i);
        total += member->findSeries(SeriesKey::Balance).valueAt(i);
    }
    government.findSeries(SeriesKey::TotalCash).valueAt(i) = total;
}

// Pins, for the length of one run, the values of every series and flow the set-up sized
// for all n periods; the periods then reach them directly. Off with remembered look-ups.
class PinnedRun {
public:
    PinnedRun(const RunOrder& order, std::size_t n) : order_(order)
    {
        if (!SeriesCache::enabled()) return;
        order_.forEachEntity([n](TalvorEntity& e) {
            e.Data.pinRunValues(n);
            for (TalvorEntityLink& link : e.Links)
                if (link.Flow.Values.size() >= n) link.RunFlow = link.Flow.Values.data();
        });
    }
    ~PinnedRun()
    {
        order_.forEachEntity([](TalvorEntity& e) {
            e.Data.unpinRunValues();
            for (TalvorEntityLink& link : e.Links) link.RunFlow = nullptr;
        });
    }
    PinnedRun(const PinnedRun&) = delete;
    PinnedRun& operator=(const PinnedRun&) = delete;

private:
    const RunOrder& order_;
};

void simulatePeriodIn(TalvorEconomy& economy, const RunOrder& order, uint32_t i)
{
    order.forEachEntity([i](TalvorEntity& e) { e.startPeriod(i); });
    order.forEachEntity([i](TalvorEntity& e) { e.purchasePhase(i); });
    order.forEachEntity([i](TalvorEntity& e) { e.paymentPhase(i); });

    RunOrder::visit(order.consumers, [&](TalvorEntity& e) {
        e.populationPhase(i);
        addToGovernmentCount(economy, e, i);
    });
    RunOrder::visit(order.producers, [i](TalvorEntity& e) { e.populationPhase(i); });
    RunOrder::visit(order.governments, [i](TalvorEntity& e) { e.populationPhase(i); });

    RunOrder::visit(order.consumers, [i](TalvorEntity& e) { e.settle(i); });
    RunOrder::visit(order.producers, [i](TalvorEntity& e) { e.settle(i); });

    for (const RunOrder::Economy& g : order.economies) totalEconomy(g, i);
}

// Every series the run scales for drawing: each entity's link flows and series, governments first.
template <typename F>
void forEachScaledSeries(TalvorEconomy& economy, F f)
{
    auto each = [&f](TalvorEntity& e) {
        for (TalvorEntityLink& link : e.Links) f(link.Flow);
        for (auto& [name, series] : e.Data.Series) f(series);
    };
    forEachIn(economy.governments, each);
    forEachIn(economy.producers, each);
    forEachIn(economy.consumers, each);
}

}  // namespace

void TalvorEconomy::runSimulation()
{
    try {
        if (hasLoadedState_) MaxCash = LoadedMaxCash;
        setUpRunFrom(Timescale, DataYears, hasLoadedState_);
        const RunOrder order(*this);
        // Over dense arrays where the model allows; one who inspects the run reads the series.
        std::unique_ptr<DenseRun> dense;
        if (SeriesCache::enabled() && !inspect)
            dense = DenseRun::gather(order, static_cast<uint32_t>(PeriodCount), hasLoadedState_);
        lastRunDense_ = dense != nullptr;
        if (dense) {
            dense->run(progress);
        } else {
            const PinnedRun pinned(order, static_cast<std::size_t>(PeriodCount));
            for (int32_t i = 1; i < PeriodCount; ++i) {
                simulatePeriodIn(*this, order, static_cast<uint32_t>(i));
                if (progress) progress(i, PeriodCount);
                if (inspect) inspect(i, PeriodCount);
            }
        }
    } catch (...) {
        // A run that stops part-way leaves no earlier run's picture to pass for its own.
        forEachScaledSeries(*this, [](TalvorEntityDataTimeSeries& series) { series.ScaledValues.clear(); });
        throw;
    }

    double m = MaxCash;
    forEachIn(governments, [&](TalvorEntity& g) {
        for (double v : g.Data.series(SeriesKey::TotalCash).Values)
            if (v > m) m = v;
    });
    MaxTotalCash = m;
    MaxCash = m / 100;

    forEachScaledSeries(*this, [this](TalvorEntityDataTimeSeries& series) { series.rescale(MaxCash); });
}

void TalvorEconomy::setUpRun(int32_t kind, double years)
{
    setUpRunFrom(kind, years, false);
}

void TalvorEconomy::setUpRunFrom(int32_t kind, double years, bool restoring)
{
    Timescale = kind;
    DataYears = years;
    const int32_t perYear = periodsPerYear(kind);
    double step = 1;
    if (perYear > 0) {
        PeriodCount = truncatedPeriods(years * perYear);
        step = 1.0 / perYear;
    }
    // A run always has its initial period, whatever the settings say.
    if (PeriodCount < 1) PeriodCount = 1;

    TimeAxis.resize(static_cast<std::size_t>(PeriodCount));
    for (int32_t i = 0; i < PeriodCount; ++i) TimeAxis[i] = i * step;

    const uint32_t n = static_cast<uint32_t>(PeriodCount);
    auto prepare = [n, restoring](TalvorEntity& e) { e.prepareForRun(n, restoring); };
    forEachIn(governments, prepare);
    forEachIn(consumers, prepare);
    forEachIn(producers, prepare);
    forEachIn(consumers, [this](TalvorEntity& e) { e.RunGovernment.set(findGovernment(e.GovName)); });
}

void TalvorEconomy::simulatePeriod(int32_t period)
{
    if (period < 1) return;
    simulatePeriodIn(*this, RunOrder(*this), static_cast<uint32_t>(period));
}

RunOrder::RunOrder(TalvorEconomy& economy)
{
    forEachIn(economy.consumers, [this](TalvorEntity& e) { consumers.push_back(&e); });
    forEachIn(economy.producers, [this](TalvorEntity& e) { producers.push_back(&e); });
    for (auto& [name, government] : economy.governments) {
        governments.push_back(&government);
        Economy& members = economies.emplace_back(Economy{&government, {}});
        for (GroupedEntityRegistry* registry : {&economy.consumers, &economy.producers}) {
            auto group = registry->find(name);
            if (group == registry->end()) continue;
            for (auto& [memberName, member] : group->second) members.members.push_back(&member);
        }
    }
}
