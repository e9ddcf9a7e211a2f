// A run started over on its own memory must give what a new run gives: nothing of the
// earlier run may leak into the next, whatever their lengths and overrides.

#include "DenseEconomy.h"
#include "ModelRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every series and flow of every entity, bit for bit (NaNs included).
std::vector<std::vector<double>> everything(const ModelRun& run)
{
    std::vector<std::vector<double>> all;
    for (std::size_t e = 0; e < run.entityCount(); ++e) {
        EntityResults results = run.entity(e);
        for (SeriesResult& s : results.series) all.push_back(std::move(s.values));
        for (SeriesResult& f : results.flows) all.push_back(std::move(f.values));
    }
    all.push_back(run.timeAxis());
    all.push_back({run.maxTotalCash(), run.drawingScale(), static_cast<double>(run.periodCount())});
    return all;
}

bool sameBits(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size()) return false;
        if (!a[k].empty() && std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(double)) != 0) return false;
    }
    return true;
}

RunOverrides years(double count)
{
    RunOverrides o;
    o.starts.push_back({StartValue::Scope::Settings, {}, "", "DataYears", count, ""});
    return o;
}

}  // namespace

TEST(RunRestart, givesWhatANewRunGivesWhateverTheRunBeforeIt)
{
    TalvorEconomy economy;
    buildDenseEconomy(economy);
    economy.DataYears = 12;
    economy.captureLoadedState();
    const std::shared_ptr<const CompiledModel> compiled = economy.compiledModel();

    // Longer, shorter (on the longer run's memory), then longer than any before; shocks
    // whose held values the next run must not find, and the model's own run between.
    std::vector<RunOverrides> sequence;
    sequence.push_back(years(20));
    sequence.back().shocks.push_back({{"H", "D"}, "PopulationGrowth", 1, 15, 10});
    sequence.back().shocks.push_back({{"G", "C"}, "TaxRate", 2, 4, 0.9});
    sequence.push_back(years(5));
    sequence.back().starts.push_back({StartValue::Scope::Entity, {"G", "C"}, "", "TaxRate", 0.3, ""});
    sequence.push_back({});
    sequence.push_back(years(40));
    sequence.back().shocks.push_back({{"G", "P"}, "ProfitMargin", 0, -1, 0.25});
    sequence.push_back(years(20));

    ModelRun reused(compiled, sequence.front());
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        if (k > 0) reused.restart(sequence[k]);
        EXPECT_EQ(reused.periodsRun(), 0);
        EXPECT_FALSE(reused.finished());
        reused.run();
        ModelRun fresh(compiled, sequence[k]);
        fresh.run();
        EXPECT_TRUE(sameBits(everything(reused), everything(fresh))) << "run " << k;
    }
}

TEST(RunRestart, overridesItCannotTakeLeaveTheRunAsItWas)
{
    TalvorEconomy economy;
    buildDenseEconomy(economy);
    economy.DataYears = 12;
    economy.captureLoadedState();
    ModelRun run(economy.compiledModel());
    run.run();
    const std::vector<std::vector<double>> before = everything(run);
    RunOverrides refused;
    refused.starts.push_back({StartValue::Scope::Entity, {"G", "Nobody"}, "", "Balance", 1, ""});
    EXPECT_THROW(run.restart(refused), RunOverridesRefused);
    EXPECT_TRUE(run.finished());
    EXPECT_TRUE(sameBits(everything(run), before));
}

// The document's own run starts on the memory of the run before it, which may be a run of
// the model before an edit: a run of a wider, longer or narrower model on that memory
// gives what a new run of it gives.
TEST(RunRestart, aRunOfAnotherModelOnTheMemoryGivesWhatANewRunGives)
{
    std::vector<std::unique_ptr<TalvorEconomy>> economies;
    for (int step = 0; step < 4; ++step) {
        auto economy = std::make_unique<TalvorEconomy>();
        buildDenseEconomy(*economy);
        if (step == 1 || step == 2) EconomyBuilder{*economy}.consumer("G", "Late", 50, 12).TaxRate = 0.3;
        if (step == 2) economy->DataYears = 30;
        if (step == 3) economy->consumers["H"].erase("E");
        economy->captureLoadedState();
        economies.push_back(std::move(economy));
    }
    ModelRun reused(economies[0]->compiledModel());
    reused.run();
    for (int step : {1, 2, 3, 0, 2}) {
        const auto compiled = economies[static_cast<std::size_t>(step)]->compiledModel();
        reused.restart(compiled);
        reused.run();
        ModelRun fresh(compiled);
        fresh.run();
        EXPECT_TRUE(sameBits(everything(reused), everything(fresh))) << "model " << step;
    }
}

namespace {

// Over 512 entities: the document's run copies its series out on another thread while its
// periods go on, holding only its last 32 rows (the run is longer), and two threads put
// them into the series.
// Four governments, each with `producers` shops and `consumers` households.
void buildLargeEconomy(TalvorEconomy& economy, int producers = 60, int consumers = 100, double years = 70)
{
    EconomyBuilder build{economy};
    std::vector<TalvorEntity*> shops;
    for (int g = 0; g < 4; ++g) {
        const std::string gov = "G" + std::to_string(g);
        TalvorEntity& government = build.government(gov, 500);
        for (int p = 0; p < producers; ++p) {
            TalvorEntity& shop = build.producer(gov, "P" + std::to_string(p), 100 + p);
            shop.TaxRate = 0.1;
            EconomyBuilder::link(shop, "Tax", "Tax", government);
            shops.push_back(&shop);
        }
        for (int c = 0; c < consumers; ++c) {
            TalvorEntity& consumer = build.consumer(gov, "C" + std::to_string(c), 50 + c % 100, 3 + c % 7);
            consumer.TaxRate = 0.05;
            TalvorEntity& shop = *shops[static_cast<std::size_t>(g * producers + c % producers)];
            EconomyBuilder::link(consumer, "Buy", "Products", shop).ProductName = "Good";
            EconomyBuilder::link(consumer, "Tax", "Tax", government);
            if (c % producers == 0) EconomyBuilder::link(shop, "Wages", "Wages", consumer);
        }
    }
    for (TalvorEntity* shop : shops) {
        EconomyBuilder::product(*shop, "Good", 2, 0.4, 1, "Wages");
        EconomyBuilder::resolveWageLinks(*shop);
    }
    // Welfare to a producer gives it a series of the run that is not one of its kind's, so
    // one given longer than the run keeps what was given past it; and a given input shorter.
    EconomyBuilder::link(economy.governments.at("G0"), "Aid", "Welfare", *shops[3]);
    EconomyBuilder::data(*shops[3], "WelfarePayment", std::vector<double>(95, 2.5));
    EconomyBuilder::data(*shops[4], "Inflation", {0.01, 0.03});
    economy.DataYears = years;
    economy.captureLoadedState();
}

// Every series and flow of the document must hold what a run of its own reads out, and
// the shown ones their scaled values.
void expectSeriesHoldWhatARunReadsOut(TalvorEconomy& economy)
{
    ModelRun run(economy.compiledModel());
    run.run();
    ASSERT_GE(run.entityCount(), 512u);
    EXPECT_EQ(economy.MaxCash, run.drawingScale());
    EXPECT_EQ(economy.MaxTotalCash, run.maxTotalCash());
    std::size_t checked = 0;
    for (std::size_t e = 0; e < run.entityCount(); ++e) {
        const EntityResults results = run.entity(e);
        TalvorEntity* entity = economy.findEntity(std::string(results.government), std::string(results.name));
        ASSERT_NE(entity, nullptr);
        for (const SeriesResult& s : results.series) {
            const TalvorEntityDataTimeSeries& series = entity->Data.Series.at(std::string(s.name));
            EXPECT_TRUE(sameBits({series.Values}, {s.values})) << results.name << " " << s.name;
            if (series.Visible) {
                EXPECT_EQ(series.ScaledValues.size(), series.Values.size());
            }
            ++checked;
        }
        for (std::size_t j = 0; j < results.flows.size(); ++j)
            EXPECT_TRUE(sameBits({entity->Links[j].Flow.Values}, {results.flows[j].values})) << results.name;
    }
    EXPECT_GT(checked, 5000u);
}

std::vector<std::vector<double>> documentValues(TalvorEconomy& economy)
{
    std::vector<std::vector<double>> all;
    auto add = [&](TalvorEntity& e) {
        for (auto& [name, series] : e.Data.Series) all.push_back(series.Values);
        for (TalvorEntityLink& link : e.Links) all.push_back(link.Flow.Values);
    };
    for (auto& [name, g] : economy.governments) add(g);
    for (auto* registry : {&economy.producers, &economy.consumers})
        for (auto& [gov, group] : *registry)
            for (auto& [name, e] : group) add(e);
    return all;
}

// Stops a Calculate at `period` and checks it changed no series: gives their values.
std::vector<std::vector<double>> valuesAfterACalculateStoppedAt(TalvorEconomy& economy, int32_t period)
{
    const std::vector<std::vector<double>> before = documentValues(economy);
    economy.progress = [period](int32_t reached, int32_t) {
        if (reached == period) throw RunCancelled(reached);
    };
    EXPECT_THROW(economy.runSimulation(), RunCancelled);
    economy.progress = nullptr;
    EXPECT_TRUE(sameBits(documentValues(economy), before));
    return before;
}

}  // namespace

TEST(DocumentRun, aLargeModelsSeriesHoldWhatTheRunReadsOut)
{
    TalvorEconomy economy;
    buildLargeEconomy(economy);
    economy.runSimulation();
    economy.runSimulation();  // the second on the first's memory, filling the series the first held
    expectSeriesHoldWhatARunReadsOut(economy);
    ASSERT_EQ(economy.governments.at("G1").Data.Series.at("TotalCash").Values.size(), 70u);
    EXPECT_EQ(economy.producers.at("G0").at("P3").Data.Series.at("WelfarePayment").Values.size(), 95u);

    // Such a run is for the document only: its rows are gone once it has run.
    ModelRun intoDocument(economy.compiledModel(), {}, ModelRun::Results::IntoDocument);
    intoDocument.run();
    EXPECT_THROW(intoDocument.entity(0), std::logic_error);
    intoDocument.restart(RunOverrides{});
    EXPECT_THROW(intoDocument.runNextPeriod(), std::logic_error);
    intoDocument.run();
    intoDocument.writeInto(economy);
    expectSeriesHoldWhatARunReadsOut(economy);
}

// Rows too wide to be copied out while the periods run are kept whole, and the vectors
// they go into are made meanwhile: a stopped run changes no series, and the series of a
// whole one hold what a run of their own reads out, first and again.
TEST(DocumentRun, aWideModelsSeriesHoldWhatTheRunReadsOut)
{
    TalvorEconomy economy;
    buildLargeEconomy(economy, 1500, 6000, 4);
    const std::shared_ptr<const CompiledModel> compiled = economy.compiledModel();
    ModelRun wide(compiled, {}, ModelRun::Results::IntoDocument);
    wide.run();
    ASSERT_NO_THROW(wide.entity(0)) << "rows narrow enough to be held a few at a time";
    economy.runSimulation();
    const std::vector<std::vector<double>> before = valuesAfterACalculateStoppedAt(economy, 2);
    economy.runSimulation();
    expectSeriesHoldWhatARunReadsOut(economy);
    EXPECT_TRUE(sameBits(documentValues(economy), before));
}

// A Calculate stopped partway changes no series, though its copying had begun; the runs
// after it, of another length and of the model as it was, are whole.
TEST(DocumentRun, aStoppedRunChangesNoSeriesAndTheRunsAfterItAreWhole)
{
    TalvorEconomy economy;
    buildLargeEconomy(economy);
    economy.runSimulation();
    const std::vector<std::vector<double>> before = valuesAfterACalculateStoppedAt(economy, 20);

    economy.DataYears = 40;
    economy.modelChanged();
    economy.runSimulation();
    expectSeriesHoldWhatARunReadsOut(economy);
    economy.DataYears = 70;
    economy.modelChanged();
    economy.runSimulation();
    expectSeriesHoldWhatARunReadsOut(economy);
    EXPECT_TRUE(sameBits(documentValues(economy), before));
}

// A large run's fresh memory has its pages made by the kernel on another thread while the
// periods go on: what the periods wrote first must survive it, as a run on memory already
// made (a restart) shows.
TEST(RunRestart, aLargeRunWhosePagesAreMadeMeanwhileGivesWhatARestartGives)
{
    TalvorEconomy economy;
    buildDenseEconomy(economy);
    economy.DataYears = 50000;  // some 70 MB of rows
    economy.captureLoadedState();
    const std::shared_ptr<const CompiledModel> compiled = economy.compiledModel();
    ModelRun fresh(compiled);
    ASSERT_GE(fresh.memoryBytes(), std::size_t{64} << 20) << "too small to have its pages made meanwhile";
    fresh.run();
    ModelRun restarted(compiled, years(51000));  // memory enough for the run after it
    restarted.run();
    restarted.restart(RunOverrides{});
    restarted.run();
    EXPECT_TRUE(sameBits(everything(fresh), everything(restarted)));
}

// The document's run finds where its results go once and keeps that for the next run:
// after a change that makes or drops series, and after the registries change hands with
// swapModel (the kept run goes with them), each economy's series still hold what a run
// of their own reads out.
TEST(DocumentRun, theSeriesStillHoldTheResultsAfterTheModelChangesOrChangesHands)
{
    TalvorEconomy economy;
    buildLargeEconomy(economy);
    economy.runSimulation();
    economy.runSimulation();
    // A series no rule touches, changed between runs, goes back to what it starts with.
    std::vector<double>& untouched = economy.consumers.at("G0").at("C1").Data.Series.at("PrePurchase").Values;
    ASSERT_EQ(untouched.size(), 70u);
    untouched[3] = 7;
    untouched.push_back(1);
    economy.runSimulation();
    expectSeriesHoldWhatARunReadsOut(economy);
    EXPECT_EQ(untouched, std::vector<double>(70, 0.0));

    // One period: the series the rules make from period 1 on are left as loaded.
    economy.DataYears = 0.5;
    economy.modelChanged();
    economy.runSimulation();
    economy.runSimulation();
    expectSeriesHoldWhatARunReadsOut(economy);
    economy.DataYears = 70;
    economy.modelChanged();
    economy.runSimulation();

    TalvorEconomy other;
    buildLargeEconomy(other, 70, 110, 30);
    EconomyBuilder::link(other.governments.at("G2"), "Aid", "Welfare", other.producers.at("G2").at("P7"));
    other.captureLoadedState();
    other.runSimulation();
    economy.swapModel(other);
    for (int k = 0; k < 2; ++k) {
        economy.runSimulation();
        other.runSimulation();
        expectSeriesHoldWhatARunReadsOut(economy);
        expectSeriesHoldWhatARunReadsOut(other);
    }
    EXPECT_EQ(economy.producers.at("G2").at("P7").Data.Series.at("WelfarePayment").Values.size(), 30u);
}
