// The period rules' hand-worked cases, each through a whole run of a small economy: the
// figures are worked out by hand from the rules, period 1 unless said otherwise.

#include "EconomyBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PeriodRule : ::testing::Test {
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 0);

    // A run of `periods` periods, period 0 included.
    void run(int periods)
    {
        economy.DataYears = periods;
        economy.runSimulation();
    }
};

}  // namespace

TEST_F(PeriodRule, aConsumerShortOfMoneyBuysWhatItCanAffordAndItsBasketIsPricedOnePeriodLate)
{
    TalvorEntity& c = build.consumer("G", "C", 150, 100);
    TalvorEntity& p = build.producer("G", "P", 0);
    EconomyBuilder::product(p, "Bread", 2, 0, 1);
    EconomyBuilder::link(c, "Shop", "Products", p).ProductName = "Bread";
    run(2);
    // Planned 100 x 2 = 200 against 150: r = 0.75, 75 baskets.
    EXPECT_EQ(at(c, "Price", 0), 2);
    EXPECT_EQ(at(c, "MaxExpense", 0), 200);
    EXPECT_EQ(at(c, "Price", 1), 0);
    EXPECT_EQ(at(c, "Expenses", 1), 150);
    EXPECT_EQ(at(p, "Income", 1), 150);
    EXPECT_EQ(at(p, "SalesCount", 1), 75);
    EXPECT_EQ(at(c, "ProductsPurchased", 1), 75);
    EXPECT_EQ(at(c, "Distress", 1), 0.25);
    EXPECT_EQ(at(c, "Balance", 1), 0);
}

TEST_F(PeriodRule, aConsumerWithoutProductsBuysNoBasketsAndAnEmptyGroupIsNotDistressed)
{
    TalvorEntity& c = build.consumer("G", "C", 10, 4);
    TalvorEntity& empty = build.consumer("G", "Empty", 10, 0);
    EconomyBuilder::data(c, "PopulationGrowth", {2, 5});
    run(3);
    EXPECT_EQ(at(c, "ProductsPurchased", 1), 0);
    EXPECT_EQ(at(c, "Distress", 1), 1);
    // Consumers grow by the previous period's growth.
    EXPECT_EQ(at(c, "Count", 1), 6);
    EXPECT_EQ(at(c, "Count", 2), 11);
    EXPECT_EQ(at(empty, "Distress", 1), 0);
    EXPECT_EQ(at(g, "Count", 2), 11);
}

TEST_F(PeriodRule, paymentsAreScaledByAnEarlierShortfallOnlyAndTaxFollowsIncome)
{
    TalvorEntity& c = build.consumer("G", "C", 100, 0);
    c.TaxRate = 0.1;
    EconomyBuilder::data(c, "Income", {0, 40});
    EconomyBuilder::data(c, "Expenses", {0, 280});
    EconomyBuilder::link(c, "Dues", "Tax", g);
    run(2);
    // Tax 40 x 0.1 = 4, scaled by (100 + 40) / 280 = 0.5 before posting, then settled.
    EXPECT_DOUBLE_EQ(at(g, "Income", 1), 2);
    EXPECT_DOUBLE_EQ(at(c, "Expenses", 1), 282);
    EXPECT_NEAR(at(c, "Balance", 1), 0, 1e-12);
}

TEST_F(PeriodRule, inflationRaisesPriceAndWageRateAfterThePeriodsPurchases)
{
    TalvorEntity& c = build.consumer("G", "C", 1000, 10);
    TalvorEntity& p = build.producer("G", "P", 1000);
    p.ProfitMargin = 0.1;
    EconomyBuilder::link(p, "Pay", "Wages", c);
    EconomyBuilder::product(p, "Bread", 10, 0.5, 4, "Pay");
    EconomyBuilder::link(c, "Shop", "Products", p).ProductName = "Bread";
    EconomyBuilder::data(p, "Inflation", {0, 0.02});
    run(2);
    // Bought at 10 with the wage rate as loaded: 10 units, 5 labour, wages 5 x 10 x 4.
    EXPECT_EQ(at(p, "Wages", 1), 200);
    EXPECT_EQ(at(c, "Income", 1), 200);
    EXPECT_EQ(p.Links[0].Flow.Values.at(1), 200);
    const TalvorProduct& bread = p.Data.Products["Bread"];
    EXPECT_EQ(bread.SoldUnits, 10);
    EXPECT_EQ(bread.LabourUnits, 5);
    EXPECT_DOUBLE_EQ(bread.UnitPrice, 10.2);
    EXPECT_DOUBLE_EQ(bread.WageRate, 10.2 * 0.5 * 0.9);
}

TEST_F(PeriodRule, inputsAreBoughtAtTheirRatioAndTheirMakerPaysTheWages)
{
    TalvorEntity& c = build.consumer("G", "C", 1000, 10);
    TalvorEntity& p = build.producer("G", "P", 1000);
    TalvorEntity& q = build.producer("G", "Q", 1000);
    EconomyBuilder::link(q, "Pay", "Wages", c);
    EconomyBuilder::product(q, "Flour", 3, 1, 1, "Pay");
    EconomyBuilder::product(p, "Bread", 10, 0, 1);
    TalvorSecondaryProduct& input = p.Data.Products["Bread"].SecondaryProducts["toFlour"];
    input.ProductRatio = 0.3;
    input.Product = &q.Data.Products["Flour"];
    EconomyBuilder::link(c, "Shop", "Products", p).ProductName = "Bread";
    run(2);
    // A purchase of 100 buys flour for 30: 10 units, 10 labour, wages 10 x 3 x 1 from Q.
    EXPECT_EQ(q.Data.Products["Flour"].SoldUnits, 10);
    EXPECT_EQ(at(q, "Wages", 1), 30);
    EXPECT_EQ(at(q, "Income", 1), 0);
    EXPECT_EQ(at(c, "Income", 1), 30);
}

TEST_F(PeriodRule, aProducerPaysItsOwnerAndTaxesInFull)
{
    TalvorEntity& c = build.consumer("G", "C", 0, 0);
    TalvorEntity& p = build.producer("G", "P", 1000);
    p.TaxRate = 0.5;
    EconomyBuilder::data(p, "Income", {0, 60});
    EconomyBuilder::link(p, "Dividend", "Owner", c).LinkValue = 0.1;
    EconomyBuilder::link(p, "Levy", "Tax", g);
    run(2);
    // Owner 1000 x 0.1; tax (60 - 0) x 0.5, both worked out before either is posted.
    EXPECT_EQ(at(c, "Income", 1), 100);
    EXPECT_EQ(at(g, "Income", 1), 30);
    EXPECT_EQ(at(p, "Balance", 1), 1000 + 60 - 130);
}

TEST_F(PeriodRule, welfareIsCappedByAGovernmentWithoutStabilityAndPaidInFullWithIt)
{
    TalvorEntity& stable = build.government("S", 20);
    stable.StabilityPercent = 5;
    g.Balance = 20;
    TalvorEntity& c = build.consumer("G", "C", 30, 40);
    TalvorEntity& d = build.consumer("S", "D", 30, 40);
    for (TalvorEntity* e : {&c, &d}) EconomyBuilder::data(*e, "MaxExpense", {80});
    EconomyBuilder::link(g, "Relief", "Welfare", c);
    EconomyBuilder::link(stable, "Relief", "Welfare", d);
    run(2);
    EXPECT_EQ(at(c, "Income", 1), 20);
    EXPECT_EQ(at(c, "WelfarePayment", 1), 20);
    EXPECT_EQ(at(d, "WelfarePayment", 1), 50);
    // The stable government releases what it lacks: expenses 50 against no inflow.
    EXPECT_EQ(at(stable, "CashRelease", 1), 50);
    EXPECT_EQ(at(stable, "Balance", 1), 0);
}

TEST_F(PeriodRule, stabilityPaymentsRaiseThePreviousBalanceAndTheLastLinkSetsTheRate)
{
    g.Balance = 10;
    g.StabilityPercent = 50;
    TalvorEntity& c = build.consumer("G", "C", 100, 100);
    TalvorEntity& d = build.consumer("G", "D", 0, 10);
    c.StabilityTaxRate = 0.1;
    EconomyBuilder::data(c, "MaxExpense", {200});
    EconomyBuilder::data(d, "MaxExpense", {40});
    EconomyBuilder::link(g, "Support", "StabilityPayment", c);
    EconomyBuilder::link(g, "Support2", "StabilityPayment", d);
    run(2);
    // Rate 40 / 10 = 4 from the second link. C: M = 100 x 0.1 + 4 x 100 + 0 - 100 = 310,
    // half paid: 155 into its period-0 balance; what the government lacks is released.
    EXPECT_EQ(at(g, "StabiltyRate", 1), 4);
    EXPECT_EQ(at(c, "Balance", 0), 255);
    EXPECT_EQ(at(c, "Income", 1), 0);
    EXPECT_EQ(at(c, "Balance", 1), 255);
    // D: M = 0 + 4 x 10 + 0 - 0 = 40, half paid.
    EXPECT_EQ(at(d, "Balance", 0), 20);
    EXPECT_EQ(at(g, "CashRelease", 1), 0);
}

TEST_F(PeriodRule, aStabilityTaxOnANegativeBalanceRaisesThePreviousCashRelease)
{
    g.StabilityPercent = 5;
    g.StabilityTaxRate = 0.01;
    TalvorEntity& c = build.consumer("G", "C", -500, 0);
    EconomyBuilder::link(c, "Steady", "StabilityTax", g);
    run(2);
    // -500 x 0.01 = -5 paid, so the government's period-0 release rises by 5.
    EXPECT_EQ(at(g, "Income", 1), -5);
    EXPECT_EQ(at(g, "CashRelease", 0), 5);
}

TEST_F(PeriodRule, aShortEntityEndsAtZeroWithItsFlowsScaledOnceOrTwice)
{
    TalvorEntity& member = build.consumer("G", "C", 100, 0);
    TalvorEntity& stray = build.consumer("Nowhere", "D", 100, 0);
    for (TalvorEntity* e : {&member, &stray}) {
        EconomyBuilder::data(*e, "Expenses", {0, 150});
        EconomyBuilder::link(*e, "Gift", "Infrastructure", g).Flow.Values = {0, 60};
    }
    run(2);
    EXPECT_NEAR(at(member, "Balance", 1), 0, 1e-12);
    EXPECT_DOUBLE_EQ(member.Links[0].Flow.Values.at(1), 60.0 * 4 / 9);
    EXPECT_DOUBLE_EQ(stray.Links[0].Flow.Values.at(1), 60.0 * 2 / 3);
}

TEST_F(PeriodRule, investmentsWaitThenInvestTheirLossesCappedAtTheBalance)
{
    TalvorEntity& p = build.producer("G", "P", 1000);
    TalvorEntity& c = build.consumer("G", "C", 30, 0);
    p.InvestmentRate = 0.5;
    EconomyBuilder::data(p, "Income", {0, 100, 80, 50});
    EconomyBuilder::data(c, "Income", {0, 100, 80});
    EconomyBuilder::link(p, "Invest", "Investment", g);
    EconomyBuilder::link(c, "Save", "Investment", g).LinkValue = 0.5;
    run(4);
    // Producer from period 3: change 80 - 50 = 30, losses 30, invests 0 (none summed before).
    EXPECT_EQ(at(p, "IncomeChange", 2), 0);
    EXPECT_EQ(at(p, "IncomeChange", 3), 30);
    EXPECT_EQ(at(p, "CumulativeLoss", 3), 30);
    EXPECT_EQ(at(p, "MaxIncome", 3), 50);
    // Consumer from period 2: net 100 then 80, losses 20; period 3 invests 20 x 0.5 = 10.
    EXPECT_EQ(at(c, "CumulativeLoss", 2), 20);
    EXPECT_EQ(c.Links[0].Flow.Values.at(3), 10);
    EXPECT_EQ(at(g, "InvestmentInput", 3), 10);
}

TEST_F(PeriodRule, constantFlowsAndUnresolvedLinksPostNothingAndTotalsReadALinkNamedBalance)
{
    g.Balance = 5;
    TalvorEntity& c = build.consumer("G", "C", 50, 1);
    TalvorEntityLink& fixed = EconomyBuilder::link(c, "Balance", "Tax", g);
    fixed.UseConstant = true;
    fixed.LinkValue = 7;
    EconomyBuilder::link(c, "Lost", "Owner", g).Target = nullptr;
    run(3);
    EXPECT_EQ(c.Links[0].Flow.Values, (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(c.Links[1].Flow.Values, (std::vector<double>{0, 0, 0}));
    // The totals add the flow named "Balance" in place of the consumer's balance.
    EXPECT_EQ(at(g, "TotalCash", 2), 5 + 7);
}
