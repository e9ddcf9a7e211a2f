#include "EconomyBuilder.h"
#include "SeriesCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

TEST(RunSetUp, periodCountAndTimeAxisFollowTheTimescale)
{
    TalvorEconomy economy;
    economy.setUpRun(0, 3.9);
    EXPECT_EQ(economy.PeriodCount, 3);
    EXPECT_EQ(economy.TimeAxis, (std::vector<double>{0, 1, 2}));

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
    for (double years : {0.0, -3.0, 0.5, std::nan("")}) {
        economy.setUpRun(0, years);
        EXPECT_EQ(economy.PeriodCount, 1) << years;
        EXPECT_EQ(economy.TimeAxis, std::vector<double>{0});
    }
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

    EXPECT_EQ(g.Data.Series.size(), 14u);
    EXPECT_EQ(c.Data.Series.size(), 20u);
    const TalvorEntityDataTimeSeries& rate = g.Data.getSeries("StabiltyRate");
    EXPECT_EQ(rate.Name, "StabiltyRate");
    EXPECT_EQ(rate.R, 200);
    EXPECT_EQ(rate.Values.size(), 4u);
    EXPECT_TRUE(g.Data.getSeries("Balance").Visible);
    EXPECT_FALSE(g.Data.getSeries("Income").Visible);
    EXPECT_EQ(at(g, "TotalCash", 0), 300);
    EXPECT_EQ(at(c, "Balance", 0), 50);
    EXPECT_EQ(at(c, "Count", 0), 100);
    EXPECT_EQ(at(c, "TaxRate", 0), 0.2);
    EXPECT_EQ(c.Data.getSeries("PopulationGrowth").Values, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(c.Links[0].G, 9);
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
        economy.DataYears = 4;
    }
};

}  // namespace

TEST_F(Registries, governmentCountIsTheSumOfItsConsumersCounts)
{
    economy.runSimulation();
    for (int i = 1; i < 4; ++i) {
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
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}}));
}

TEST_F(Registries, aRunThatStopsPartWayDrawsNoEarlierRunAndLeavesTheNextWhole)
{
    TalvorEntity& consumer = economy.consumers["A"]["a1"];
    economy.runSimulation();
    const std::vector<double> balances = consumer.Data.getSeries("Balance").Values;
    ASSERT_FALSE(consumer.Data.getSeries("Balance").ScaledValues.empty());

    economy.progress = [](int32_t i, int32_t) {
        if (i == 2) throw std::runtime_error("stopped");
    };
    EXPECT_THROW(economy.runSimulation(), std::runtime_error);
    for (const auto& [name, series] : consumer.Data.Series) EXPECT_TRUE(series.ScaledValues.empty()) << name;

    economy.progress = nullptr;
    economy.runSimulation();
    EXPECT_EQ(consumer.Data.getSeries("Balance").Values, balances);
    EXPECT_EQ(consumer.Data.getSeries("Balance").ScaledValues.size(), balances.size());
}

TEST_F(Registries, lookUpsFindWithoutInserting)
{
    EXPECT_EQ(economy.findConsumer("A", "a2"), &economy.consumers["A"]["a2"]);
    EXPECT_EQ(economy.findConsumer("A", "b1"), nullptr);
    EXPECT_EQ(economy.findProducer("A", "a1"), nullptr);
    EXPECT_EQ(economy.findGovernment("a1"), nullptr);
    EXPECT_TRUE(economy.producers.empty());
    EXPECT_EQ(economy.consumers.size(), 2u);
    EXPECT_EQ(economy.consumers["A"].size(), 3u);

    // A government is found by name alone, and a producer before a consumer of the same name.
    EXPECT_EQ(economy.findEntity("Wrong", "B"), &economy.governments["B"]);
    TalvorEntity& shop = build.producer("A", "a1");
    EXPECT_EQ(economy.findEntity("A", "a1"), &shop);
    EXPECT_EQ(economy.findEntity("A", "a3"), &economy.consumers["A"]["a3"]);
    EXPECT_EQ(economy.findEntity("B", "nobody"), nullptr);
    EXPECT_EQ(economy.consumers.size(), 2u);
}

TEST_F(Registries, swapModelExchangesEverythingAndKeepsLinksPointingAtTheirEntities)
{
    TalvorEntity& a1 = economy.consumers["A"]["a1"];
    EconomyBuilder::link(a1, "Tax", "Tax", economy.governments["A"]);
    economy.MaxCash = 77;
    economy.captureLoadedState();

    TalvorEconomy other;
    other.swapModel(economy);
    EXPECT_TRUE(economy.governments.empty());
    EXPECT_EQ(economy.MaxCash, 1.0);
    EXPECT_EQ(other.MaxCash, 77);
    EXPECT_EQ(other.DataYears, 4);
    TalvorEntity* moved = other.findConsumer("A", "a1");
    ASSERT_EQ(moved, &a1);
    EXPECT_EQ(moved->Links[0].Target, &other.governments["A"].Data);

    other.runSimulation();
    other.runSimulation();
    EXPECT_EQ(other.MaxTotalCash, 77);

    other.clearRegistries();
    EXPECT_TRUE(other.governments.empty() && other.consumers.empty() && other.producers.empty());
    EXPECT_EQ(other.DataYears, 4);
}

TEST(Simulation, oneInitialPeriodOnlySetsUpAndScales)
{
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    build.government("G", 1000).MaxCash = 300;
    TalvorEntity& c = build.consumer("G", "C", 50, 10);
    economy.DataYears = 0;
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
    EconomyBuilder::product(p, "Bread", 10, 1, 0.5, "Pay");
    for (TalvorEntity* c : {&rich, &poor}) EconomyBuilder::link(*c, "Shop", "Products", p).ProductName = "Bread";
    economy.DataYears = 2;
    economy.runSimulation();
    // "B" sorts before "a": its purchase of 100 pays "a" wages of 50, enough for 5 baskets,
    // which pay "a" another 25.
    EXPECT_EQ(at(rich, "ProductsPurchased", 1), 10);
    EXPECT_EQ(at(poor, "Income", 1), 75);
    EXPECT_EQ(at(poor, "ProductsPurchased", 1), 5);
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
    EXPECT_EQ(at(g, "Count", 4), 0);
}

namespace {

// Shortfalls, stability, welfare to producers (whose rules never size "MaxExpense"), a
// series loaded longer than the run and a flow named "Balance": the cases where values
// reached directly during a run could part from the plain find-or-create look-ups.
void buildAwkwardEconomy(TalvorEconomy& economy)
{
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 50);
    g.StabilityPercent = 5;
    TalvorEntity& poor = build.government("Poor", 1);
    TalvorEntity& p = build.producer("G", "P", 20);
    TalvorEntity& q = build.producer("Poor", "Q", 5);
    TalvorEntity& c = build.consumer("G", "C", 30, 10);
    TalvorEntity& d = build.consumer("Poor", "D", 2, 40);
    c.TaxRate = 0.1;
    EconomyBuilder::link(p, "Wages", "Wages", c);
    EconomyBuilder::product(p, "Bread", 2, 0.5, 0.4, "Wages");
    for (TalvorEntity* buyer : {&c, &d}) {
        EconomyBuilder::link(*buyer, "Shop", "Products", p).ProductName = "Bread";
        EconomyBuilder::link(*buyer, "Tax", "Tax", g);
        EconomyBuilder::link(*buyer, "Save", "Investment", p).LinkValue = 0.3;
    }
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    EconomyBuilder::link(g, "Stability", "StabilityPayment", d);
    EconomyBuilder::link(poor, "Welfare", "Welfare", q);
    EconomyBuilder::link(poor, "Stability", "StabilityPayment", p);
    EconomyBuilder::link(p, "Owner", "Owner", c).LinkValue = 0.05;
    EconomyBuilder::link(q, "Tax", "Tax", poor);
    TalvorEntityLink& odd = EconomyBuilder::link(d, "Balance", "Expenses", poor);
    odd.UseConstant = true;
    odd.LinkValue = 1;
    EconomyBuilder::resolveWageLinks(p);
    EconomyBuilder::data(p, "MaxExpense", {4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7});
    EconomyBuilder::data(d, "PopulationGrowth", {1, -2, 3});
    economy.DataYears = 8;
}

// Everything the dense run covers at its hardest: shortfalls that scale flows twice,
// stable and unstable governments, welfare, stability payments and taxes, investments
// past their waiting periods, owner payments, a constant flow, chains of inputs (one
// unpriced, one without a wage link), a product link to a missing product, an unresolved
// link, a consumer of no government and one buying nothing, a government without
// consumers, loaded income, expenses and flows, and loaded series shorter and longer
// than the run.
void buildDenseEconomy(TalvorEconomy& economy)
{
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 40);
    g.StabilityPercent = 5;
    g.StabilityTaxRate = 0.02;
    TalvorEntity& h = build.government("H", 3);
    build.government("Empty", 7);
    TalvorEntity& p = build.producer("G", "P", 20);
    TalvorEntity& q = build.producer("H", "Q", 1);
    TalvorEntity& r = build.producer("H", "R", 0);
    TalvorEntity& c = build.consumer("G", "C", 30, 10);
    TalvorEntity& d = build.consumer("H", "D", 2, 40);
    TalvorEntity& stray = build.consumer("Nowhere", "S", 9, 3);
    TalvorEntity& idle = build.consumer("H", "E", 4, 5);  // buys nothing
    EconomyBuilder::link(idle, "Tax", "Tax", h);
    for (TalvorEntity* e : {&c, &d, &stray, &idle}) e->TaxRate = 0.1;
    p.TaxRate = q.TaxRate = 0.2;
    p.InvestmentRate = q.InvestmentRate = 0.5;
    p.ProfitMargin = 0.1;
    EconomyBuilder::link(p, "Wages", "Wages", c);
    EconomyBuilder::link(q, "Wages", "Wages", d);
    EconomyBuilder::product(p, "Bread", 2, 0.5, 0.4, "Wages");
    EconomyBuilder::product(q, "Flour", 1.5, 0.7, 0.3, "Wages");
    EconomyBuilder::product(q, "Free", 0, 0.5, 0.3, "Wages");
    EconomyBuilder::product(r, "Salt", 1, 0.2, 0.2);
    p.Data.Products["Bread"].SecondaryProducts["Flour"].ProductRatio = 0.4;
    p.Data.Products["Bread"].SecondaryProducts["Flour"].Product = &q.Data.Products["Flour"];
    q.Data.Products["Flour"].SecondaryProducts["Free"].ProductRatio = 0.5;
    q.Data.Products["Flour"].SecondaryProducts["Free"].Product = &q.Data.Products["Free"];
    q.Data.Products["Flour"].SecondaryProducts["Salt"].ProductRatio = 0.1;
    q.Data.Products["Flour"].SecondaryProducts["Salt"].Product = &r.Data.Products["Salt"];
    for (TalvorEntity* buyer : {&c, &d, &stray}) {
        EconomyBuilder::link(*buyer, "Shop", "Products", p).ProductName = "Bread";
        EconomyBuilder::link(*buyer, "Tax", "Tax", g);
        EconomyBuilder::link(*buyer, "Steady", "StabilityTax", g);
    }
    EconomyBuilder::link(d, "Flour", "Products", q).ProductName = "Flour";
    EconomyBuilder::link(d, "Missing", "Products", q).ProductName = "Cake";
    TalvorEntityLink& save = EconomyBuilder::link(c, "Save", "Investment", p);
    save.LinkValue = 0.3;
    save.Flow.Values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    EconomyBuilder::link(g, "Stability", "StabilityPayment", d);
    EconomyBuilder::link(h, "Welfare", "Welfare", d);
    EconomyBuilder::link(p, "Owner", "Owner", c).LinkValue = 0.05;
    EconomyBuilder::link(p, "Invest", "Investment", q);
    EconomyBuilder::link(q, "Tax", "Tax", h);
    EconomyBuilder::link(q, "Steady", "StabilityTax", g);
    TalvorEntityLink& fixed = EconomyBuilder::link(q, "Fixed", "Tax", h);
    fixed.UseConstant = true;
    fixed.LinkValue = 0.25;
    TalvorEntityLink& lost = EconomyBuilder::link(c, "Lost", "Tax", g);
    lost.Target = nullptr;
    EconomyBuilder::resolveWageLinks(p);
    EconomyBuilder::resolveWageLinks(q);
    EconomyBuilder::data(p, "Inflation", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.11, 0.12});
    EconomyBuilder::data(d, "PopulationGrowth", {1, -2, 3});
    EconomyBuilder::data(c, "Income", {0, 5, 0, 7});
    EconomyBuilder::data(q, "Expenses", {0, 0, 30});
    EconomyBuilder::data(h, "WelfareInput", {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    economy.DataYears = 8;
}

void expectSameSeries(TalvorEntity& a, TalvorEntity& b)
{
    ASSERT_EQ(a.Data.Series.size(), b.Data.Series.size()) << a.Name;
    for (auto ia = a.Data.Series.begin(), ib = b.Data.Series.begin(); ia != a.Data.Series.end(); ++ia, ++ib) {
        EXPECT_EQ(ia->first, ib->first) << a.Name;
        ASSERT_EQ(ia->second.Values.size(), ib->second.Values.size()) << a.Name << " " << ia->first;
        for (std::size_t k = 0; k < ia->second.Values.size(); ++k) {
            const double x = ia->second.Values[k], y = ib->second.Values[k];
            EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << a.Name << " " << ia->first << " " << k;
        }
    }
    ASSERT_EQ(a.Links.size(), b.Links.size());
    for (std::size_t j = 0; j < a.Links.size(); ++j) EXPECT_EQ(a.Links[j].Flow.Values, b.Links[j].Flow.Values);
}

void expectSameEconomies(TalvorEconomy& fast, TalvorEconomy& plain)
{
    EXPECT_EQ(fast.MaxTotalCash, plain.MaxTotalCash);
    expectSameSeries(fast.governments["G"], plain.governments["G"]);
    expectSameSeries(fast.governments["Poor"], plain.governments["Poor"]);
    expectSameSeries(fast.producers["G"]["P"], plain.producers["G"]["P"]);
    expectSameSeries(fast.producers["Poor"]["Q"], plain.producers["Poor"]["Q"]);
    expectSameSeries(fast.consumers["G"]["C"], plain.consumers["G"]["C"]);
    expectSameSeries(fast.consumers["Poor"]["D"], plain.consumers["Poor"]["D"]);
}

void runPlainly(TalvorEconomy& economy)
{
    SeriesCache::setEnabled(false);
    economy.runSimulation();
    SeriesCache::setEnabled(true);
}

// Two economies built alike, each to start every run from its loaded state, for `years`.
void buildRestoredPair(void (*build)(TalvorEconomy&), TalvorEconomy& fast, TalvorEconomy& plain, double years)
{
    build(fast);
    build(plain);
    fast.DataYears = plain.DataYears = years;
    fast.captureLoadedState();
    plain.captureLoadedState();
}

}  // namespace

TEST(Simulation, directValuesAndPlainLookUpsGiveTheSameRun)
{
    // Runs of one period, of a few, and of more than any loaded series holds.
    for (double years : {1.0, 7.0, 8.0, 9.0, 23.0}) {
        SCOPED_TRACE(years);
        TalvorEconomy fast, plain;
        buildRestoredPair(buildAwkwardEconomy, fast, plain, years);
        for (int run = 0; run < 2; ++run) {
            fast.runSimulation();
            runPlainly(plain);
            expectSameEconomies(fast, plain);
        }
        // The lazily made series grew only as far as the rules reached, and the long one kept its tail.
        if (years > 1) {
            EXPECT_EQ(fast.producers["Poor"]["Q"].Data.Series.count("MaxExpense"), 1u);
        }
        if (years == 8) {
            EXPECT_EQ(fast.producers["G"]["P"].Data.getSeries("MaxExpense").Values.size(), 12u);
        }
    }
}

namespace {

void expectSameEntities(TalvorEconomy& fast, TalvorEconomy& plain)
{
    EXPECT_EQ(fast.MaxTotalCash, plain.MaxTotalCash);
    EXPECT_EQ(fast.MaxCash, plain.MaxCash);
    auto same = [](TalvorEntity& a, TalvorEntity& b) {
        expectSameSeries(a, b);
        EXPECT_EQ(a.LinkAmounts, b.LinkAmounts) << a.Name;
        EXPECT_EQ(a.CountStartedAt, b.CountStartedAt) << a.Name;
        for (auto ia = a.Data.Products.begin(), ib = b.Data.Products.begin(); ia != a.Data.Products.end(); ++ia, ++ib) {
            EXPECT_EQ(ia->second.UnitPrice, ib->second.UnitPrice) << ia->first;
            EXPECT_EQ(ia->second.WageRate, ib->second.WageRate) << ia->first;
            EXPECT_EQ(ia->second.SoldUnits, ib->second.SoldUnits) << ia->first;
            EXPECT_EQ(ia->second.LabourUnits, ib->second.LabourUnits) << ia->first;
        }
    };
    for (auto& [name, g] : fast.governments) same(g, plain.governments[name]);
    for (GroupedEntityRegistry TalvorEconomy::*registry : {&TalvorEconomy::consumers, &TalvorEconomy::producers})
        for (auto& [gov, group] : fast.*registry)
            for (auto& [name, e] : group) same(e, (plain.*registry)[gov][name]);
}

}  // namespace

TEST(Simulation, theDenseRunGivesThePlainRulesResultsBitForBit)
{
    for (double years : {2.0, 3.0, 8.0, 9.0, 16.0, 17.0, 26.0}) {
        SCOPED_TRACE(years);
        TalvorEconomy fast, plain;
        buildRestoredPair(buildDenseEconomy, fast, plain, years);
        for (int run = 0; run < 2; ++run) {
            fast.runSimulation();
            EXPECT_TRUE(fast.lastRunDense());
            runPlainly(plain);
            EXPECT_FALSE(plain.lastRunDense());
            expectSameEntities(fast, plain);
        }
    }
    // Without a loaded state, each run goes on from what the last one left.
    TalvorEconomy fast, plain;
    buildDenseEconomy(fast);
    buildDenseEconomy(plain);
    for (int run = 0; run < 3; ++run) {
        fast.runSimulation();
        runPlainly(plain);
        expectSameEntities(fast, plain);
    }
}

TEST(Simulation, aDenseRunStoppedPartWayLeavesWhatTheGeneralRunLeaves)
{
    // Stopped inside the third block of periods, after two have gone back to the series,
    // and again at the very first period.
    for (int32_t stopAt : {1, 19}) {
        SCOPED_TRACE(stopAt);
        TalvorEconomy fast, plain;
        buildRestoredPair(buildDenseEconomy, fast, plain, 30);
        auto stop = [stopAt](int32_t i, int32_t) {
            if (i == stopAt) throw std::runtime_error("stopped");
        };
        fast.progress = stop;
        plain.progress = stop;
        EXPECT_THROW(fast.runSimulation(), std::runtime_error);
        EXPECT_TRUE(fast.lastRunDense());
        SeriesCache::setEnabled(false);
        EXPECT_THROW(plain.runSimulation(), std::runtime_error);
        SeriesCache::setEnabled(true);
        expectSameEntities(fast, plain);

        fast.progress = plain.progress = nullptr;
        fast.runSimulation();
        runPlainly(plain);
        expectSameEntities(fast, plain);
    }
}

TEST(Simulation, whatTheDenseRunDoesNotCoverRunsTheGeneralWay)
{
    // Welfare to a producer makes a series the producer's kind lacks; a flow named
    // "Balance" stands in for a balance in the totals.
    TalvorEconomy awkward;
    buildAwkwardEconomy(awkward);
    awkward.runSimulation();
    EXPECT_FALSE(awkward.lastRunDense());

    TalvorEconomy dense;
    buildDenseEconomy(dense);
    dense.runSimulation();
    ASSERT_TRUE(dense.lastRunDense());
    // A stability tax paid to a consumer would make it a "CashRelease".
    EconomyBuilder::link(dense.consumers["G"]["C"], "Odd", "StabilityTax", dense.consumers["H"]["D"]);
    dense.runSimulation();
    EXPECT_FALSE(dense.lastRunDense());

    // Each of these would make the rules reach a series the entity's kind lacks, or read
    // a flow in place of a series; the general run must take them, and give what the
    // plain look-ups give.
    using Change = void (*)(TalvorEconomy&);
    const Change changes[] = {
        [](TalvorEconomy& e) { EconomyBuilder::link(e.governments["G"], "W", "Welfare", e.producers["G"]["P"]); },
        [](TalvorEconomy& e) { EconomyBuilder::link(e.governments["G"], "S", "StabilityPayment", e.governments["H"]); },
        [](TalvorEconomy& e) {
            EconomyBuilder::link(e.producers["H"]["Q"], "TotalCash", "Owner", e.consumers["G"]["C"]);
            EconomyBuilder::resolveWageLinks(e.producers["H"]["Q"]);
        },
        [](TalvorEconomy& e) {
            EconomyBuilder::product(e.consumers["H"]["E"], "Jam", 1, 0.5, 0.5);
            EconomyBuilder::link(e.consumers["G"]["C"], "Jam", "Products", e.consumers["H"]["E"]).ProductName = "Jam";
        },
        [](TalvorEconomy& e) { e.consumers["G"]["C"].Links[0].Source = &e.consumers["H"]["D"].Data; },
    };
    for (Change change : changes) {
        TalvorEconomy fast, plain;
        buildDenseEconomy(fast);
        buildDenseEconomy(plain);
        change(fast);
        change(plain);
        fast.runSimulation();
        EXPECT_FALSE(fast.lastRunDense());
        runPlainly(plain);
        expectSameEntities(fast, plain);
    }

    // A run someone inspects keeps its values in the series all along.
    TalvorEconomy inspected;
    buildDenseEconomy(inspected);
    double balanceSeen = 0;
    inspected.inspect = [&](int32_t i, int32_t) {
        balanceSeen = inspected.consumers["G"]["C"].Data.getSeries("Balance").Values.at(static_cast<std::size_t>(i));
    };
    inspected.runSimulation();
    EXPECT_FALSE(inspected.lastRunDense());
    EXPECT_EQ(balanceSeen, inspected.consumers["G"]["C"].Data.getSeries("Balance").Values.back());
}

TEST(Simulation, withoutLoadedStateARunStartsFromWhatTheLastOneLeftBothWays)
{
    TalvorEconomy fast, plain;
    buildAwkwardEconomy(fast);
    buildAwkwardEconomy(plain);
    fast.DataYears = plain.DataYears = 23;
    for (int run = 0; run < 2; ++run) {
        fast.runSimulation();
        runPlainly(plain);
        expectSameEconomies(fast, plain);
    }
    // The second run added to what the first left in the series.
    EXPECT_NE(fast.consumers["G"]["C"].Data.getSeries("Income").Values.at(20), 0);
}
