// A run as a value: overrides, results that leave the economy alone, stopping, and many
// runs of one compiled model on several threads at once.

#include "DenseEconomy.h"
#include "ModelAttributes.h"
#include "ModelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

// Builds the dense test economy and snapshots it, so every test starts from the same loaded state.
// DataYears is set before captureLoadedState, so the snapshot carries the chosen run length.
struct LoadedDenseEconomy {
    TalvorEconomy economy;
    LoadedDenseEconomy(double years = 12)
    {
        buildDenseEconomy(economy);
        economy.DataYears = years;
        economy.captureLoadedState();
    }
};

// Copies every entity's results in index order, giving a value that outlives the run.
std::vector<EntityResults> resultsOf(const ModelRun& run)
{
    std::vector<EntityResults> all;
    for (std::size_t e = 0; e < run.entityCount(); ++e) all.push_back(run.entity(e));
    return all;
}

// Bit for bit, NaNs included.
bool same(const std::vector<double>& a, const std::vector<double>& b)
{
    // memcmp compares bytes, so two NaNs with the same bits count as equal while 0.0 and -0.0 do
    // not.
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(double)) != 0) return false;
    return true;
}

// Compares two result sets entity by entity, series then flows, naming the entity and series on a
// mismatch. The size checks are ASSERTs so that the loops below never index past the shorter side.
void expectSame(const std::vector<EntityResults>& a, const std::vector<EntityResults>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t e = 0; e < a.size(); ++e) {
        ASSERT_EQ(a[e].series.size(), b[e].series.size()) << a[e].name;
        for (std::size_t s = 0; s < a[e].series.size(); ++s)
            EXPECT_TRUE(same(a[e].series[s].values, b[e].series[s].values)) << a[e].name << " " << a[e].series[s].name;
        ASSERT_EQ(a[e].flows.size(), b[e].flows.size());
        for (std::size_t f = 0; f < a[e].flows.size(); ++f)
            EXPECT_TRUE(same(a[e].flows[f].values, b[e].flows[f].values)) << a[e].name << " " << a[e].flows[f].name;
    }
}

// Dereferences findEntity's result, so the entity must exist in the run.
std::vector<double> seriesOf(const ModelRun& run, const EntityName& name, std::string_view series)
{
    return run.series(*run.findEntity(name), series);
}

// A start override that sets consumer C's TaxRate in economy G to rate.
RunOverrides taxed(double rate)
{
    RunOverrides o;
    // Entity scope leaves the part name empty; the part is only used for links, products and
    // inputs.
    o.starts.push_back({StartValue::Scope::Entity, {"G", "C"}, "", "TaxRate", rate});
    return o;
}

}  // namespace

TEST(ModelRun, givesTheDocumentsRunWithoutTouchingTheEconomyAndRepeatsItBitForBit)
{
    LoadedDenseEconomy loaded;
    TalvorEconomy& economy = loaded.economy;
    // A reference run on the economy itself, whose consumer balance the ModelRuns are compared
    // against.
    economy.runSimulation();
    const std::vector<double> balance = economy.consumers["G"]["C"].Data.getSeries("Balance").Values;

    // Asking twice gives the same pointer, so every ModelRun below shares one compiled model.
    const std::shared_ptr<const CompiledModel> compiled = economy.compiledModel();
    EXPECT_EQ(compiled, economy.compiledModel()) << "compiled once per load";
    ModelRun first(compiled);
    first.run();
    // The changed run sits between the two plain ones, so equal results from first and again show
    // that overrides leave nothing behind in the compiled model.
    ModelRun changed(compiled, taxed(0.5));
    changed.run();
    ModelRun again(compiled);
    again.run();
    expectSame(resultsOf(first), resultsOf(again));
    EXPECT_EQ(seriesOf(first, {"G", "C"}, "Balance"), balance);
    EXPECT_NE(seriesOf(changed, {"G", "C"}, "Balance"), balance);
    // The economy's own series are unchanged after three runs, so ModelRun writes nothing back
    // into it.
    EXPECT_EQ(economy.consumers["G"]["C"].Data.getSeries("Balance").Values, balance);
    EXPECT_EQ(first.maxTotalCash(), economy.MaxTotalCash);
    EXPECT_EQ(first.timeAxis(), economy.TimeAxis);

    // Results come in the export's order: governments, producers, consumers.
    EXPECT_EQ(first.entity(0).kind, EntityKind::Government);
    // The last entity is a consumer, and a name not in the run gives an empty result from
    // findEntity.
    EXPECT_EQ(first.entity(first.entityCount() - 1).kind, EntityKind::Consumer);
    EXPECT_FALSE(first.findEntity({"G", "Nobody"}));
}

TEST(ModelRun, aStartValueGivesWhatTheSameChangeToTheModelGives)
{
    LoadedDenseEconomy overridden;
    // The overrides are built by a lambda that is called at once, so they are passed as a single
    // value.
    ModelRun run(overridden.economy.compiledModel(), [] {
        RunOverrides o = taxed(0.3);
        o.starts.push_back({StartValue::Scope::Link, {"G", "C"}, "Save", "Value", 0.6});
        o.starts.push_back({StartValue::Scope::Product, {"G", "P"}, "Bread", "UnitPrice", 2.5});
        o.starts.push_back({StartValue::Scope::Input, {"G", "P"}, "Bread", "ProductRatio", 0.7, "Flour"});
        o.starts.push_back({StartValue::Scope::Settings, {}, "", "DataYears", 5});
        return o;
    }());
    run.run();
    // The Settings override of DataYears to 5 shortens the run to 5 periods.
    EXPECT_EQ(run.periodCount(), 5);

    // A second copy of the model gets the same five changes through applyStartValue, which returns
    // nullopt when a change is accepted.
    LoadedDenseEconomy changed;
    TalvorEconomy& economy = changed.economy;
    ASSERT_EQ(applyStartValue(economy, {StartValue::Scope::Entity, {"G", "C"}, "", "TaxRate", 0.3}), std::nullopt);
    ASSERT_EQ(applyStartValue(economy, {StartValue::Scope::Link, {"G", "C"}, "Save", "Value", 0.6}), std::nullopt);
    ASSERT_EQ(applyStartValue(economy, {StartValue::Scope::Product, {"G", "P"}, "Bread", "UnitPrice", 2.5}),
              std::nullopt);
    ASSERT_EQ(applyStartValue(economy, {StartValue::Scope::Input, {"G", "P"}, "Bread", "ProductRatio", 0.7, "Flour"}),
              std::nullopt);
    ASSERT_EQ(applyStartValue(economy, {StartValue::Scope::Settings, {}, "", "DataYears", 5}), std::nullopt);
    // The start values land in the model's own fields, such as TaxRate and LoadedUnitPrice, before
    // it runs.
    EXPECT_EQ(economy.consumers["G"]["C"].TaxRate, 0.3);
    EXPECT_EQ(economy.producers["G"]["P"].Data.Products["Bread"].LoadedUnitPrice, 2.5);
    economy.runSimulation();
    ModelRun plain(economy.compiledModel());
    plain.run();
    // Both the overridden run and the plain run of the changed model must match bit for bit.
    expectSame(resultsOf(run), resultsOf(plain));
    EXPECT_EQ(seriesOf(run, {"G", "C"}, "Balance"), economy.consumers["G"]["C"].Data.getSeries("Balance").Values);
}

TEST(ModelRun, overridesItCannotTakeAreRefusedWithAMessageNamingThem)
{
    LoadedDenseEconomy loaded;
    const std::shared_ptr<const CompiledModel> compiled = loaded.economy.compiledModel();
    // checkOverrides returns a message when it refuses, so value_or turns an acceptance into the
    // word "accepted".
    auto refusal = [&](RunOverrides o) { return checkOverrides(*compiled, o).value_or("accepted"); };
    auto start = [](StartValue::Scope scope, EntityName e, std::string part, std::string attribute) {
        RunOverrides o;
        o.starts.push_back({scope, std::move(e), std::move(part), std::move(attribute), 1});
        return o;
    };
    auto shock = [](EntityName e, std::string series, int32_t from, int32_t to) {
        RunOverrides o;
        o.shocks.push_back({std::move(e), std::move(series), from, to, 1});
        return o;
    };
    using S = StartValue::Scope;
    // A government-level name is written with an empty first part, and the message text differs
    // between the two forms.
    EXPECT_EQ(refusal(start(S::Entity, {"G", "Nobody"}, "", "Balance")), "no entity \"Nobody\" of government \"G\"");
    EXPECT_EQ(refusal(start(S::Entity, {"", "Nobody"}, "", "Balance")), "no entity government \"Nobody\"");
    EXPECT_NE(refusal(start(S::Link, {"G", "C"}, "Nope", "Rate")).find("no link \"Nope\""), std::string::npos);
    EXPECT_NE(refusal(start(S::Product, {"G", "P"}, "Cake", "UnitPrice")).find("no product \"Cake\""), std::string::npos);
    EXPECT_NE(refusal(start(S::Entity, {"G", "C"}, "", "Mood")).find("no entity attribute \"Mood\""), std::string::npos);
    RunOverrides noInput = start(S::Input, {"G", "P"}, "Bread", "ProductRatio");
    noInput.starts[0].input = "Sugar";
    EXPECT_NE(refusal(noInput).find("no input \"Sugar\" of product \"Bread\""), std::string::npos);
    RunOverrides inputPrice = start(S::Input, {"G", "P"}, "Bread", "UnitPrice");
    inputPrice.starts[0].input = "Flour";
    EXPECT_NE(refusal(inputPrice).find("no input attribute \"UnitPrice\""), std::string::npos);
    // Name and LinkTo are not numbers, so they cannot be started at a value.
    EXPECT_NE(refusal(start(S::Entity, {"G", "C"}, "", "Name")).find("only its numbers"), std::string::npos);
    EXPECT_NE(refusal(start(S::Link, {"G", "C"}, "Save", "LinkTo")).find("only its numbers"), std::string::npos);
    // TaxRate is refused for a government but accepted for consumer C, as the shocks below also
    // show.
    EXPECT_NE(refusal(start(S::Entity, {"", "G"}, "", "TaxRate")).find("not read for a government"), std::string::npos);
    // A shock is a held window, and Balance cannot be held. Inflation has no rule to hold, and a
    // window from 3 to 2 runs backwards.
    EXPECT_NE(refusal(shock({"G", "C"}, "Balance", 1, 2)).find("cannot be held"), std::string::npos);
    EXPECT_NE(refusal(shock({"G", "C"}, "Inflation", 1, 2)).find("no rule"), std::string::npos);
    EXPECT_NE(refusal(shock({"G", "C"}, "TaxRate", 3, 2)).find("window"), std::string::npos);
    EXPECT_EQ(refusal(shock({"G", "C"}, "TaxRate", 1, 2)), "accepted");
    // Rates a kind does not carry from period to period cannot be held either.
    EXPECT_NE(refusal(shock({"", "G"}, "TaxRate", 1, 2)), "accepted");
    EXPECT_NE(refusal(shock({"G", "C"}, "ProfitMargin", 1, 2)), "accepted");
    EXPECT_EQ(refusal(shock({"", "G"}, "StabilityTaxRate", 1, 2)), "accepted");
    // The constructor runs the same check and throws RunOverridesRefused instead of returning a
    // message.
    EXPECT_THROW(ModelRun(compiled, start(S::Entity, {"G", "C"}, "", "Mood")), RunOverridesRefused);
    RunOverrides huge;
    huge.starts.push_back({S::Settings, {}, "", "DataYears", 1e9});
    // A run of 1e9 years is refused.
    EXPECT_NE(refusal(huge), "accepted");
}

TEST(ModelRun, heldSeriesKeepTheirValueOverTheWindowThenInputsAndRatesGoOn)
{
    LoadedDenseEconomy loaded;
    RunOverrides o;
    // Windows include both ends, so this shock holds periods 1 and 2 at 10.
    o.shocks.push_back({{"H", "D"}, "PopulationGrowth", 1, 2, 10});
    o.shocks.push_back({{"G", "C"}, "TaxRate", 2, 4, 0.9});
    // A window ending at -1 runs to the end of the run, so every ProfitMargin value is 0.25.
    o.shocks.push_back({{"G", "P"}, "ProfitMargin", 0, -1, 0.25});
    ModelRun run(loaded.economy.compiledModel(), o);
    run.run();
    // The file gives D's growth as 1, -2, 3 and nothing after.
    EXPECT_EQ(seriesOf(run, {"H", "D"}, "PopulationGrowth"), (std::vector<double>{1, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // TaxRate is held at 0.9 over periods 2 to 4 and goes back to 0.1 from period 5.
    const std::vector<double> tax = seriesOf(run, {"G", "C"}, "TaxRate");
    EXPECT_EQ(tax, (std::vector<double>{0.1, 0.1, 0.9, 0.9, 0.9, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}));
    for (double margin : seriesOf(run, {"G", "P"}, "ProfitMargin")) EXPECT_EQ(margin, 0.25);

    // A second window of the rate goes back to what it held just before that window: the
    // rate the first one gave back, or the first one's own where they touch.
    for (int32_t from : {6, 5}) {
        // The first three shocks are copied and a second TaxRate window over periods from..8 is
        // added.
        RunOverrides twice = o;
        twice.shocks.push_back({{"G", "C"}, "TaxRate", from, 8, 0.5});
        ModelRun again(loaded.economy.compiledModel(), twice);
        again.run();
        // From 6 the window starts after 0.1 has come back. From 5 it touches the first window's
        // end, so 0.9 is what it returns to.
        const double back = from == 6 ? 0.1 : 0.9;
        // Index 9 is the first period after the second window ends at 8.
        EXPECT_EQ(seriesOf(again, {"G", "C"}, "TaxRate")[9], back) << "second window from " << from;
    }
}

// The rows of periods not yet run read as the run starts them: given values and held
// inputs, whether or not the run's memory held an earlier run's rows.
TEST(ModelRun, periodsNotYetRunReadAsTheRunStartsThem)
{
    // The shock holds periods 2 to 6, so after two periods have run, rows 2 to 6 already read 10.
    LoadedDenseEconomy loaded;
    RunOverrides o;
    o.shocks.push_back({{"H", "D"}, "PopulationGrowth", 2, 6, 10});
    ModelRun run(loaded.economy.compiledModel());
    // The fully written rows are what restart must overwrite so that they match a fresh run.
    run.run();  // its rows all written
    // Pass 0 restarts a fully run memory. Pass 1 reuses the memory left by pass 0's restart and
    // two periods, so both cases are checked against a new fresh run.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) run.restart(o);
        ModelRun fresh(loaded.economy.compiledModel(), o);
        for (ModelRun* r : {&run, &fresh}) {
            r->runNextPeriod();
            r->runNextPeriod();
            SCOPED_TRACE(r == &run ? "on an earlier run's memory" : "on fresh memory");
            // Periods 0 and 1 keep the loaded growth of 1 and -2. Rows 2 to 6 hold 10 even though
            // they have not run yet, and rows from 7 read 0.
            EXPECT_EQ(seriesOf(*r, {"H", "D"}, "PopulationGrowth"), (std::vector<double>{1, -2, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0}));
            const std::vector<double> inflation = seriesOf(*r, {"G", "P"}, "Inflation");
            // From row 3 on, Inflation reads the loaded values instead of anything left by an
            // earlier run.
            EXPECT_EQ(std::vector<double>(inflation.begin() + 3, inflation.end()),
                      (std::vector<double>{0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.11, 0.12}));
            const std::vector<double> saved = seriesOf(*r, {"G", "C"}, "Save");  // a loaded flow
            // Save is a flow given by the file, and the rows not yet run read its loaded values.
            EXPECT_EQ(std::vector<double>(saved.begin() + 3, saved.end()), (std::vector<double>{3, 4, 5, 6, 7, 8, 9, 10, 0}));
            // Row 5 has not run, so its balance reads 0 instead of a value left from the earlier
            // run.
            EXPECT_EQ(seriesOf(*r, {"G", "C"}, "Balance")[5], 0);
        }
        // The restarted run and the fresh run have run the same two periods and must agree bit for
        // bit.
        EXPECT_TRUE(same(seriesOf(run, {"G", "C"}, "Balance"), seriesOf(fresh, {"G", "C"}, "Balance")));
        run.restart(o);
    }
}

// Values read where a run holds them are entity()'s: in its rows once final, in a ring of
// rows for a run read as it goes, with held inputs, and past the run for loaded series
// longer than it. A reader that stops early leaves no run behind.
TEST(ModelRun, valuesReadInPlaceAreTheValuesEntityCopiesOut)
{
    // Every entity's series, then flows, each period's value as it is read.
    using Values = std::vector<std::vector<double>>;
    // The reference values, copied out through entity(), in the same order as viewsOf below.
    auto copiedOut = [](const ModelRun& run) {
        Values all;
        for (std::size_t e = 0; e < run.entityCount(); ++e) {
            const EntityResults r = run.entity(e);
            // Series come before flows for each entity, which matches the order in which viewsOf
            // appends the views.
            for (const auto* list : {&r.series, &r.flows})
                for (const SeriesResult& s : *list) all.push_back(s.values);
        }
        return all;
    };
    // Rows up to `end` read through the views, as far as each holds them.
    auto readRows = [](const std::vector<ValuesInPlace>& views, std::size_t from, std::size_t end, Values& into) {
        // One output row per view. Reading stops at each view's own length, since views can be
        // shorter or longer than the run.
        into.resize(views.size());
        for (std::size_t v = 0; v < views.size(); ++v)
            for (std::size_t k = from; k < std::min(end, views[v].length); ++k) into[v].push_back(views[v][k]);
    };
    // Collects every entity's in-place views. spill is a deque, whose earlier elements stay where
    // they are when more are appended at either end.
    auto viewsOf = [](const ModelRun& run, std::deque<std::vector<double>>& spill) {
        std::vector<ValuesInPlace> views;
        EntityInPlace entity;
        for (std::size_t e = 0; e < run.entityCount(); ++e) {
            run.entityInPlace(e, entity, spill);
            views.insert(views.end(), entity.series.begin(), entity.series.end());
            views.insert(views.end(), entity.flows.begin(), entity.flows.end());
        }
        return views;
    };
    RunOverrides o;
    // The TaxRate window starts at period 30, so only the longest run reaches it.
    o.shocks.push_back({{"H", "D"}, "PopulationGrowth", 1, -1, 10});
    o.shocks.push_back({{"G", "C"}, "TaxRate", 30, 36, 0.5});
    // The third length exceeds three rings of held rows, so the ring used while reading wraps
    // several times.
    for (double years : {2.0, 12.0, 3 * ModelRun::RowsHeldWhileRead + 3.0}) {
        SCOPED_TRACE(years);
        LoadedDenseEconomy loaded(years);
        ModelRun kept(loaded.economy.compiledModel(), o);
        kept.run();
        const Values expected = copiedOut(kept);
        std::deque<std::vector<double>> spill;
        Values got;
        // A finished run is read through its views in one pass over every row.
        readRows(viewsOf(kept, spill), 0, SIZE_MAX, got);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t v = 0; v < got.size(); ++v) EXPECT_TRUE(same(got[v], expected[v])) << "kept, view " << v;

        // ReadAsItGoes runs on another thread after runAside, keeping a ring of rows that the
        // reader releases as it goes.
        ModelRun asItGoes(loaded.economy.compiledModel(), o, ModelRun::Results::ReadAsItGoes);
        asItGoes.runAside();
        // Taken while the periods go on, as the CSV export takes them.
        const std::vector<ValuesInPlace> views = viewsOf(asItGoes, spill);
        Values read;
        const std::size_t n = static_cast<std::size_t>(asItGoes.periodCount());
        // Rows are read five at a time: awaitRows waits until they exist, and doneWithRows
        // releases them so the ring can reuse them.
        for (std::size_t from = 0; from < n; from += 5) {
            const std::size_t end = std::min(n, from + 5);
            asItGoes.awaitRows(end);
            readRows(views, from, end, read);
            asItGoes.doneWithRows(end);
        }
        // Loaded series longer than the run still have rows past period n, which the views give
        // after the run ends.
        readRows(views, n, SIZE_MAX, read);  // given past the run
        asItGoes.endAside();
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t v = 0; v < read.size(); ++v) EXPECT_TRUE(same(read[v], expected[v])) << "as it goes, view " << v;
        // Once the run has been read as it goes, run() throws logic_error instead of running
        // again.
        EXPECT_THROW(asItGoes.run(), std::logic_error);

        // Destroyed after waiting for two rows while it is still running, this run checks that
        // stopping early ends it.
        ModelRun leftEarly(loaded.economy.compiledModel(), o, ModelRun::Results::ReadAsItGoes);
        leftEarly.runAside();
        leftEarly.awaitRows(2);
    }
}

TEST(ModelRun, aProgressThatSaysStopEndsTheRunAndTheDocumentKeepsItsLastWholeRun)
{
    LoadedDenseEconomy loaded;
    ModelRun run(loaded.economy.compiledModel());
    // The progress callback returns false at period 3, which stops the run with RunCancelled.
    EXPECT_THROW(run.run([](int32_t period, int32_t) { return period < 3; }), RunCancelled);
    // Three periods ran before the stop, and the run is not marked finished.
    EXPECT_EQ(run.periodsRun(), 3);
    EXPECT_FALSE(run.finished());
}

// One compiled model, several threads, each with its own overrides: each run must give
// what the same run gives alone.
TEST(ModelRun, runsOfOneCompiledModelOnSeveralThreadsEachGiveTheirOwnRun)
{
    // A 30-year run gives the threads time to overlap.
    LoadedDenseEconomy loaded(30);
    const std::shared_ptr<const CompiledModel> compiled = loaded.economy.compiledModel();
    const std::vector<double> rates = {0.05, 0.1, 0.2, 0.4};
    std::vector<std::vector<EntityResults>> alone;
    // Each rate is run alone first, in sequence, to give the expected results.
    for (double rate : rates) {
        ModelRun run(compiled, taxed(rate));
        run.run();
        alone.push_back(resultsOf(run));
    }
    std::vector<std::vector<EntityResults>> together(rates.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < rates.size(); ++k)
        threads.emplace_back([&, k] {
            // Each thread repeats its run three times, and each writes only its own slot of
            // together, so the threads share nothing but the compiled model.
            for (int repeat = 0; repeat < 3; ++repeat) {
                ModelRun run(compiled, taxed(rates[k]));
                run.run();
                together[k] = resultsOf(run);
            }
        });
    // Every thread is joined before comparing, so together is complete when it is read.
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < rates.size(); ++k) expectSame(together[k], alone[k]);
}
