#include "EconomyBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One government paying welfare, one producer selling bread, one consumer of 100 heads.
struct SmallEconomy : ::testing::Test {
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g1 = build.government("G1", 1000);
    TalvorEntity& p1 = build.producer("G1", "P1", 200);
    TalvorEntity& c1 = build.consumer("G1", "C1", 50, 100);

    SmallEconomy()
    {
        economy.Profit = 1.02;
        economy.DataYears = 10;
        economy.MaxCash = 500;
        g1.MaxCash = 100;
        EconomyBuilder::data(g1, "Balance", {1000, 1000, 1000});
        TalvorEntityLink& welfare = EconomyBuilder::link(g1, "Welfare", "Welfare", c1);
        welfare.LinkValue = 0.1;
        welfare.LinkFactor = 10;
        p1.TaxRate = 0.2;
        p1.ProfitMargin = 0.1;
        p1.InvestmentRate = 0.05;
        EconomyBuilder::link(p1, "Wages", "Wages", c1).LinkValue = 10;
        EconomyBuilder::product(p1, "Bread", 2, 0.5, 1, "Wages");
        c1.TaxRate = 0.2;
        EconomyBuilder::link(c1, "Products", "Products", p1).ProductName = "Bread";
    }
};

using Snapshot = std::map<std::string, std::vector<double>>;

Snapshot snapshot(TalvorEconomy& economy)
{
    Snapshot out;
    auto take = [&out](TalvorEntity& e) {
        for (auto& [name, series] : e.Data.Series) {
            out[e.Name + "/" + name] = series.Values;
            out[e.Name + "/" + name + "/scaled"] = series.ScaledValues;
        }
        for (TalvorEntityLink& link : e.Links) out[e.Name + "/link/" + link.Name] = link.Flow.Values;
        for (auto& [name, product] : e.Data.Products)
            out[e.Name + "/product/" + name] = {product.UnitPrice, product.WageRate, product.SoldUnits};
    };
    for (auto& [name, e] : economy.governments) take(e);
    for (auto& [gov, group] : economy.consumers)
        for (auto& [name, e] : group) take(e);
    for (auto& [gov, group] : economy.producers)
        for (auto& [name, e] : group) take(e);
    out["MaxCash"] = {economy.MaxCash, economy.MaxTotalCash};
    return out;
}

}  // namespace

// Period 1. A: C1 prices its basket at period 0: Price 2, MaxExpense 200. G1's welfare is
// what C1 lacks: 200 - 50 = 150, within G1's 1000; C1 income 150.
// B: C1 plans 100 x 2 = 200 against 50 + 150 available: buys all 100 baskets; P1 income
// 200. Bread: 100 units, 50 labour units, wages 50 x 2 x 1 = 100 from P1 to C1.
// C: wage rate becomes 2 x 0.5 x 0.9 = 0.9. E: C1 balance 50 + 250 - 200 = 100;
// P1 200 + 200 - 100 = 300. F: G1 1000 - 150 = 850; total cash 850 + 100 + 300 = 1250.
// Period 2. Welfare 200 - 100 = 100. C1 buys 200 with 100 + 100; wages 50 x 2 x 0.9 = 90.
// C1 100 + 190 - 200 = 90; P1 300 + 200 - 90 = 410; G1 850 - 100 = 750; total 1250.
TEST_F(SmallEconomy, firstTwoPeriodsMatchAHandCalculation)
{
    economy.runSimulation();
    EXPECT_EQ(economy.PeriodCount, 10);

    EXPECT_EQ(at(c1, "Price", 0), 2);
    EXPECT_EQ(at(c1, "MaxExpense", 0), 200);
    EXPECT_EQ(at(c1, "WelfarePayment", 1), 150);
    EXPECT_EQ(at(c1, "ProductsPurchased", 1), 100);
    EXPECT_EQ(at(c1, "Distress", 1), 0);
    EXPECT_EQ(at(p1, "SalesCount", 1), 100);
    EXPECT_EQ(at(p1, "Wages", 1), 100);
    EXPECT_EQ(at(c1, "Income", 1), 250);
    EXPECT_EQ(at(c1, "Expenses", 1), 200);
    EXPECT_EQ(at(c1, "Balance", 1), 100);
    EXPECT_EQ(at(p1, "Balance", 1), 300);
    EXPECT_EQ(at(g1, "Balance", 1), 850);
    EXPECT_EQ(at(g1, "Count", 1), 100);
    EXPECT_EQ(at(g1, "TotalCash", 1), 1250);

    EXPECT_EQ(at(c1, "WelfarePayment", 2), 100);
    EXPECT_DOUBLE_EQ(at(p1, "Wages", 2), 90);
    EXPECT_DOUBLE_EQ(p1.Links[0].Flow.valueAt(2), 90);
    EXPECT_DOUBLE_EQ(at(c1, "Balance", 2), 90);
    EXPECT_DOUBLE_EQ(at(p1, "Balance", 2), 410);
    EXPECT_EQ(at(g1, "Balance", 2), 750);
    EXPECT_DOUBLE_EQ(at(g1, "TotalCash", 2), 1250);
}

TEST_F(SmallEconomy, moneyIsConservedAndSetsTheScale)
{
    economy.runSimulation();
    for (int i = 1; i < 10; ++i) EXPECT_NEAR(at(g1, "TotalCash", i), 1250, 1e-9) << i;
    EXPECT_DOUBLE_EQ(economy.MaxTotalCash, 1250);
    EXPECT_DOUBLE_EQ(economy.MaxCash, 12.5);
    // The government runs dry in the last period and can pay only what it has left.
    EXPECT_GE(at(g1, "Balance", 9), 0);
}

TEST_F(SmallEconomy, repeatedRunsFromTheLoadedStateGiveIdenticalResults)
{
    EconomyBuilder::data(p1, "Inflation", {0, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02});
    EconomyBuilder::link(c1, "Tax", "Tax", g1);
    EconomyBuilder::link(p1, "Invest", "Investment", g1);
    g1.StabilityPercent = 5;
    g1.StabilityTaxRate = 0.01;
    EconomyBuilder::link(g1, "Stability", "StabilityPayment", c1);
    EconomyBuilder::link(c1, "StabTax", "StabilityTax", g1);
    // P1's links grew after Bread named its wage link: the product still pays through it.
    economy.captureLoadedState();

    economy.runSimulation();
    const Snapshot first = snapshot(economy);
    EXPECT_GT(first.at("P1/link/Wages").at(1), 0);
    economy.runSimulation();
    EXPECT_EQ(snapshot(economy), first);
    economy.runSimulation();
    EXPECT_EQ(snapshot(economy), first);
    EXPECT_EQ(g1.Data.getSeries("Balance").Values.size(), 10u);
}

TEST_F(SmallEconomy, runsWithoutALoadedStateAccumulate)
{
    economy.runSimulation();
    const double income = at(c1, "Income", 1);
    economy.runSimulation();
    EXPECT_GT(at(c1, "Income", 1), income);
}
