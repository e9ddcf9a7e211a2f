/*
 * Tests for TalvorEconomy across a run: setUpRun sizes the time axis and seeds each entity's
 * series, runSimulation steps the periods and reports progress, and shown series are scaled by a
 * hundredth of the largest total cash. Further tests cover look-ups, swapping whole models, and
 * how flows between consumers, producers and governments settle. EconomyBuilder creates the
 * entities, links, products and data, and most tests set DataYears and then call runSimulation.
 * The Registries fixture gives several tests two populated governments and one empty one.
 */
#include "EconomyBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

TEST(RunSetUp, periodCountAndTimeAxisFollowTheTimescale)
{
    TalvorEconomy economy;
    // Kind 0 steps whole years and drops the fraction, so 3.9 years gives three periods at times
    // 0, 1 and 2.
    economy.setUpRun(0, 3.9);
    EXPECT_EQ(economy.PeriodCount, 3);
    EXPECT_EQ(economy.TimeAxis, (std::vector<double>{0, 1, 2}));

    // Kind 1 makes twelve periods a year, so two years give 24 periods spaced 1/12 apart.
    economy.setUpRun(1, 2);
    EXPECT_EQ(economy.PeriodCount, 24);
    ASSERT_EQ(economy.TimeAxis.size(), 24u);
    EXPECT_DOUBLE_EQ(economy.TimeAxis[1], 1.0 / 12);
    EXPECT_DOUBLE_EQ(economy.TimeAxis[23], 23.0 / 12);

    // An unknown kind keeps the previous count and steps one year.
    economy.setUpRun(9, 50);
    EXPECT_EQ(economy.PeriodCount, 24);
    EXPECT_EQ(economy.TimeAxis[23], 23);
    EXPECT_EQ(economy.Timescale, 9);
    EXPECT_EQ(economy.DataYears, 50);
}

TEST(RunSetUp, aRunAlwaysHasItsInitialPeriod)
{
    TalvorEconomy economy;
    // Zero, negative, fractional and NaN year counts all fall back to the single initial period at
    // time 0.
    for (double years : {0.0, -3.0, 0.5, std::nan("")}) {
        economy.setUpRun(0, years);
        EXPECT_EQ(economy.PeriodCount, 1) << years;
        EXPECT_EQ(economy.TimeAxis, std::vector<double>{0});
    }
    // A negative count left in PeriodCount is raised to one even when an unknown kind keeps the
    // previous count.
    economy.PeriodCount = -4;
    economy.setUpRun(9, 1);
    EXPECT_EQ(economy.PeriodCount, 1);
}

TEST(RunSetUp, entitiesGetTheirKindsSeriesColoursAndInitialValues)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 1000);
    g.MaxCash = 300;
    g.R = 200;
    TalvorEntity& c = build.consumer("G", "C", 50, 100);
    c.TaxRate = 0.2;
    TalvorEntityLink& link = EconomyBuilder::link(c, "Fixed", "Tax", g);
    link.UseConstant = true;
    link.LinkValue = 5;
    c.G = 9;
    EconomyBuilder::data(c, "PopulationGrowth", {1, 2, 3, 4, 5, 6});
    economy.setUpRun(0, 4);

    // setUpRun gives the government 14 series and the consumer 20, and it fills the Name field
    // that a bare getSeries leaves empty.
    EXPECT_EQ(g.Data.Series.size(), 14u);
    EXPECT_EQ(c.Data.Series.size(), 20u);
    const TalvorEntityDataTimeSeries& rate = g.Data.getSeries("StabiltyRate");
    EXPECT_EQ(rate.Name, "StabiltyRate");
    EXPECT_EQ(rate.R, 200);
    EXPECT_EQ(rate.Values.size(), 4u);
    // Balance starts shown and Income starts hidden.
    EXPECT_TRUE(g.Data.getSeries("Balance").Visible);
    EXPECT_FALSE(g.Data.getSeries("Income").Visible);
    // TotalCash is seeded from the MaxCash set on the entity, 300, and not from the 1000 passed to
    // the builder.
    EXPECT_EQ(at(g, "TotalCash", 0), 300);
    EXPECT_EQ(at(c, "Balance", 0), 50);
    EXPECT_EQ(at(c, "Count", 0), 100);
    EXPECT_EQ(at(c, "TaxRate", 0), 0.2);
    // Data given for six periods is cut to the run's four.
    EXPECT_EQ(c.Data.getSeries("PopulationGrowth").Values, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(c.Links[0].G, 9);
    // A constant link's flow is seeded at period 0 with LinkValue 5, and the later periods start
    // at zero.
    EXPECT_EQ(c.Links[0].Flow.Values, (std::vector<double>{5, 0, 0, 0}));
}

namespace {

// Governments with 3 and 4 consumers of ten heads each, and one without consumers.
struct Registries : ::testing::Test {
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    Registries()
    {
        build.government("A");
        build.government("B");
        build.government("Empty");
        for (const char* name : {"a1", "a2", "a3"}) build.consumer("A", name, 0, 10);
        for (const char* name : {"b1", "b2", "b3", "b4"}) build.consumer("B", name, 0, 10);
        // Four years at the default yearly step give four periods, 0 to 3, as the progress test
        // below confirms.
        economy.DataYears = 4;
    }
};

}  // namespace

TEST_F(Registries, governmentCountIsTheSumOfItsConsumersCounts)
{
    economy.runSimulation();
    for (int i = 1; i < 4; ++i) {
        // Counts are read from period 1 on: 3 × 10 for A, 4 × 10 for B, and 0 for the government
        // with no consumers.
        EXPECT_EQ(at(economy.governments["A"], "Count", i), 30);
        EXPECT_EQ(at(economy.governments["B"], "Count", i), 40);
        EXPECT_EQ(at(economy.governments["Empty"], "Count", i), 0);
    }
}

TEST_F(Registries, progressIsReportedAfterEachPeriod)
{
    std::vector<std::pair<int, int>> calls;
    economy.progress = [&](int32_t i, int32_t n) { calls.emplace_back(i, n); };
    economy.runSimulation();
    // The initial period 0 is not reported; each later period is reported with the total count of
    // 4.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}}));
}

TEST_F(Registries, aRunThatStopsPartWayLeavesTheRunBeforeWholeAndTheNextWhole)
{
    TalvorEntity& consumer = economy.consumers["A"]["a1"];
    economy.runSimulation();
    const std::vector<double> balances = consumer.Data.getSeries("Balance").Values;
    const std::vector<double> scaled = consumer.Data.getSeries("Balance").ScaledValues;
    const double scale = economy.MaxCash;
    ASSERT_FALSE(scaled.empty());
    const auto before = consumer.Data.Series;

    economy.progress = [](int32_t i, int32_t) {
        // Throwing from the callback during the second run stops it after period 2 has been
        // computed.
        if (i == 2) throw std::runtime_error("stopped");
    };
    EXPECT_THROW(economy.runSimulation(), std::runtime_error);
    // Every series, scaled copy and MaxCash must still be exactly what the previous complete run
    // left.
    for (const auto& [name, series] : consumer.Data.Series) {
        EXPECT_EQ(series.Values, before.at(name).Values) << name;
        EXPECT_EQ(series.ScaledValues, before.at(name).ScaledValues) << name;
    }
    EXPECT_EQ(economy.MaxCash, scale);

    economy.progress = nullptr;
    // With no callback, a fresh run reproduces the first run's balances and scales all of them
    // again.
    economy.runSimulation();
    EXPECT_EQ(consumer.Data.getSeries("Balance").Values, balances);
    EXPECT_EQ(consumer.Data.getSeries("Balance").ScaledValues.size(), balances.size());
}

// Only what is drawn is scaled: each visible series or flow holds its values over the
// scale of its own run, whatever runs came before (shorter, longer, with other series
// shown), and a hidden one holds none until it is shown.
TEST_F(Registries, everyRunScalesTheShownSeriesByItsOwnScaleAndShowingOneScalesIt)
{
    TalvorEntity& a1 = economy.consumers["A"]["a1"];
    a1.Balance = 500;
    a1.TaxRate = 0.5;
    EconomyBuilder::data(a1, "WelfareInput", {0, 40, 80, 120, 160, 200, 240, 280});
    TalvorEntityLink& tax = EconomyBuilder::link(a1, "Tax", "Tax", economy.governments["A"]);
    // Requires exact equality with Values divided by the economy's current MaxCash, so any
    // leftover scaling from an earlier run fails.
    auto scaledByThisRun = [&](const TalvorEntityDataTimeSeries& series) {
        if (series.ScaledValues.size() != series.Values.size()) return false;
        for (std::size_t k = 0; k < series.Values.size(); ++k)
            if (series.ScaledValues[k] != series.Values[k] / economy.MaxCash) return false;
        return true;
    };
    auto check = [&](int periods) {
        int shown = 0;
        for (const auto& [gov, group] : economy.consumers)
            for (const auto& [name, e] : group) {
                std::vector<const TalvorEntityDataTimeSeries*> all;
                for (const auto& [key, series] : e.Data.Series) all.push_back(&series);
                for (const TalvorEntityLink& link : e.Links) all.push_back(&link.Flow);
                for (const TalvorEntityDataTimeSeries* series : all) {
                    if (series->Visible) {
                        EXPECT_TRUE(scaledByThisRun(*series)) << name;
                        ++shown;
                    } else {
                        // A hidden series or flow must carry no scaled values at all.
                        EXPECT_TRUE(series->ScaledValues.empty()) << name;
                    }
                }
            }
        EXPECT_EQ(at(a1, "Balance", 0), 500);
        // Periods equal whole years here, so the Balance length follows each run's DataYears.
        EXPECT_EQ(a1.Data.getSeries("Balance").Values.size(), static_cast<std::size_t>(periods));
        EXPECT_GE(shown, 3);  // every consumer's Balance at least
    };
    // The lengths shrink, grow, repeat and shrink again to catch scaled copies left over from an
    // earlier run's length or scale.
    for (double years : {6.0, 3.0, 8.0, 8.0, 4.0}) {
        economy.DataYears = years;
        economy.runSimulation();
        check(static_cast<int>(years));
        TalvorEntityDataTimeSeries& income = a1.Data.Series.at("Income");
        EXPECT_NE(economy.MaxCash, 0);
        // Shown between runs: scaled at once by the last run's scale, and by every run after.
        economy.showSeries(income, years != 8.0);
        economy.showSeries(tax.Flow, years == 3.0);
        // Showing scales at once with the current MaxCash, and hiding makes the series unscaled
        // right away.
        EXPECT_EQ(scaledByThisRun(income), years != 8.0);
        EXPECT_EQ(scaledByThisRun(tax.Flow), years == 3.0);
    }
}

TEST_F(Registries, lookUpsFindWithoutInserting)
{
    EXPECT_EQ(economy.findConsumer("A", "a2"), &economy.consumers["A"]["a2"]);
    // A consumer name under the wrong government is not found, and the fixture has no producers at
    // all.
    EXPECT_EQ(economy.findConsumer("A", "b1"), nullptr);
    EXPECT_EQ(economy.findProducer("A", "a1"), nullptr);
    EXPECT_EQ(economy.findGovernment("a1"), nullptr);
    EXPECT_TRUE(economy.producers.empty());
    EXPECT_EQ(economy.consumers.size(), 2u);
    // The earlier look-ups added no entries to any registry.
    EXPECT_EQ(economy.consumers["A"].size(), 3u);

    // A government is found by name alone, and a producer before a consumer of the same name.
    EXPECT_EQ(economy.findEntity("Wrong", "B"), &economy.governments["B"]);
    TalvorEntity& shop = build.producer("A", "a1");
    EXPECT_EQ(economy.findEntity("A", "a1"), &shop);
    EXPECT_EQ(economy.findEntity("A", "a3"), &economy.consumers["A"]["a3"]);
    EXPECT_EQ(economy.findEntity("B", "nobody"), nullptr);
    // None of the findEntity calls, including the one with the unknown government "Wrong",
    // inserted anything.
    EXPECT_EQ(economy.consumers.size(), 2u);
}

TEST_F(Registries, swapModelExchangesEverythingAndKeepsLinksPointingAtTheirEntities)
{
    TalvorEntity& a1 = economy.consumers["A"]["a1"];
    EconomyBuilder::link(a1, "Tax", "Tax", economy.governments["A"]);
    economy.MaxCash = 77;
    // The loaded state is captured before the swap and must travel with it.
    economy.captureLoadedState();

    TalvorEconomy other;
    // Afterwards economy is back to defaults, with no entities and MaxCash 1.0, and other holds
    // the captured model.
    other.swapModel(economy);
    EXPECT_TRUE(economy.governments.empty());
    EXPECT_EQ(economy.MaxCash, 1.0);
    EXPECT_EQ(other.MaxCash, 77);
    EXPECT_EQ(other.DataYears, 4);
    TalvorEntity* moved = other.findConsumer("A", "a1");
    // The consumer keeps its address through the swap, and its link target is the government data
    // inside other.
    ASSERT_EQ(moved, &a1);
    EXPECT_EQ(moved->Links[0].Target, &other.governments["A"].Data);

    other.runSimulation();
    other.runSimulation();
    // After two runs in a row, MaxTotalCash still reports the 77 captured before the swap.
    EXPECT_EQ(other.MaxTotalCash, 77);

    other.clearRegistries();
    EXPECT_TRUE(other.governments.empty() && other.consumers.empty() && other.producers.empty());
    // clearRegistries empties all three entity maps but keeps settings such as DataYears.
    EXPECT_EQ(other.DataYears, 4);
}

TEST(Simulation, oneInitialPeriodOnlySetsUpAndScales)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    build.government("G", 1000).MaxCash = 300;
    TalvorEntity& c = build.consumer("G", "C", 50, 10);
    economy.DataYears = 0;
    // DataYears of 0 runs only the initial period, which is still scaled: MaxCash becomes 300/100
    // = 3, and 50 scales to 50/3.
    economy.runSimulation();
    EXPECT_EQ(economy.PeriodCount, 1);
    EXPECT_EQ(c.Data.getSeries("Balance").Values, std::vector<double>{50});
    EXPECT_EQ(economy.MaxTotalCash, 300);
    EXPECT_EQ(economy.MaxCash, 3);
    EXPECT_EQ(c.Data.getSeries("Balance").ScaledValues, std::vector<double>{50.0 / 3});
}

TEST(Simulation, scaleIsAHundredthOfTheLargestTotalCash)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    build.government("G").MaxCash = 2500;
    // The consumer's government "Other" does not exist, but its Balance of 500 is still scaled by
    // 2500/100 = 25, giving 20.
    TalvorEntity& c = build.consumer("Other", "C", 500);
    economy.DataYears = 1;
    economy.runSimulation();
    EXPECT_EQ(economy.MaxTotalCash, 2500);
    EXPECT_EQ(economy.MaxCash, 25);
    EXPECT_EQ(c.Data.getSeries("Balance").ScaledValues, std::vector<double>{20});
}

TEST(Simulation, consumersOfAGovernmentAreSettledTwice)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G");
    TalvorEntity& ours = build.consumer("G", "C", 100);
    TalvorEntity& stray = build.consumer("Nowhere", "C", 100);
    for (TalvorEntity* c : {&ours, &stray}) {
        // A link with no rule of its own, carrying flows that the file gave.
        TalvorEntityLink& link = EconomyBuilder::link(*c, "Spend", "Expenses", g);
        link.Flow.Values = {0, 30};
        EconomyBuilder::data(*c, "Expenses", {0, 150});
    }
    economy.DataYears = 2;
    economy.runSimulation();
    // Balance 100 against expenses of 150 leaves 100/150 of the flow: the stray consumer gets 30 ×
    // 2/3 = 20, while the one under G has that ratio applied twice, 30 × 4/9, and both end with a
    // balance of zero.
    EXPECT_DOUBLE_EQ(ours.Links[0].Flow.valueAt(1), 30.0 * 4 / 9);
    EXPECT_DOUBLE_EQ(stray.Links[0].Flow.valueAt(1), 20);
    EXPECT_NEAR(at(ours, "Balance", 1), 0, 1e-12);
    EXPECT_NEAR(at(stray, "Balance", 1), 0, 1e-12);
}

TEST(Simulation, constantFlowsHoldTheirValueInEveryPeriod)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G");
    TalvorEntity& c = build.consumer("G", "C", 10, 1);
    TalvorEntityLink& tax = EconomyBuilder::link(c, "Tax", "Tax", g);
    tax.UseConstant = true;
    tax.LinkValue = 5;
    c.TaxRate = 1;
    EconomyBuilder::data(c, "Income", {0, 100, 100, 100});
    economy.DataYears = 4;
    economy.runSimulation();
    // The flow stays at 5 in every period despite the income and a TaxRate of 1.
    EXPECT_EQ(c.Links[0].Flow.Values, (std::vector<double>{5, 5, 5, 5}));
}

TEST(Simulation, totalsUseALinkNamedBalanceInPlaceOfTheSeries)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 10);
    TalvorEntity& c = build.consumer("G", "C", 100);
    TalvorEntityLink& odd = EconomyBuilder::link(c, "Balance", "Expenses", g);
    odd.UseConstant = true;
    odd.LinkValue = 3;
    economy.DataYears = 2;
    economy.runSimulation();
    EXPECT_EQ(at(c, "Balance", 1), 100);
    // The constant 3 on the link named "Balance" reaches the government's TotalCash, 10 + 3 = 13,
    // while the consumer's Balance series stays at 100.
    EXPECT_EQ(at(g, "TotalCash", 1), 13);
}

TEST(Simulation, earlierConsumersWagesFundLaterConsumersInByteOrder)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    build.government("G");
    TalvorEntity& rich = build.consumer("G", "B", 100, 10);
    TalvorEntity& poor = build.consumer("G", "a", 0, 5);
    TalvorEntity& p = build.producer("G", "P");
    EconomyBuilder::link(p, "Pay", "Wages", poor);
    // As the comment below traces, half of each sale, 100 of purchases giving 50, goes out over
    // the "Pay" link to "a".
    EconomyBuilder::product(p, "Bread", 10, 1, 0.5, "Pay");
    for (TalvorEntity* c : {&rich, &poor}) EconomyBuilder::link(*c, "Shop", "Products", p).ProductName = "Bread";
    economy.DataYears = 2;
    economy.runSimulation();
    // "B" sorts before "a": its purchase of 100 pays "a" wages of 50, enough for 5 baskets,
    // which pay "a" another 25.
    EXPECT_EQ(at(rich, "ProductsPurchased", 1), 10);
    EXPECT_EQ(at(poor, "Income", 1), 75);
    EXPECT_EQ(at(poor, "ProductsPurchased", 1), 5);
    // "a" buys as many baskets as its count of 5, so it shows no distress.
    EXPECT_EQ(at(poor, "Distress", 1), 0);
}

TEST(Simulation, unresolvedLinksAndStrayConsumersPostNothing)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 100);
    TalvorEntity& c = build.consumer("Nowhere", "C", 50, 10);
    TalvorEntity& p = build.producer("G", "P", 100);
    EconomyBuilder::product(p, "Bread", 2, 1, 1);
    EconomyBuilder::link(c, "Shop", "Products", p).ProductName = "Bread";
    EconomyBuilder::link(c, "Tax", "Tax", g);
    EconomyBuilder::link(p, "Owner", "Owner", c).LinkValue = 0.5;
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    EconomyBuilder::link(g, "Stability", "StabilityPayment", c);
    for (TalvorEntity* e : {&g, &c, &p})
        for (TalvorEntityLink& link : e->Links) link.Target = nullptr;
    c.Links[1].Source = nullptr;
    economy.DataYears = 5;
    economy.runSimulation();

    EXPECT_EQ(economy.governments.size(), 1u);
    // The stray consumer's government name is not added as a registry entry by the run.
    EXPECT_EQ(economy.findGovernment("Nowhere"), nullptr);
    for (TalvorEntity* e : {&g, &c, &p}) {
        for (TalvorEntityLink& link : e->Links)
            for (double v : link.Flow.Values) EXPECT_EQ(v, 0) << link.Name;
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(at(*e, "Expenses", i), 0) << e->Name;
            EXPECT_EQ(at(*e, "Income", i), 0) << e->Name;
        }
    }
    EXPECT_EQ(at(c, "Balance", 4), 50);
    // The consumer sits under "Nowhere", so G counts no heads, and its Balance stays at the
    // initial 50.
    EXPECT_EQ(at(g, "Count", 4), 0);
}
