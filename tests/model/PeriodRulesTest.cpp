/*
 * Drives one entity's single phases for period 1 (startPeriod, purchasePhase, paymentPhase,
 * populationPhase, settle) or a government's startPeriod and settle, instead of a whole run, so
 * each rule is checked alone. The fixture builds government G, producer P and consumer C with 150
 * of balance and 100 heads. Each test sets links, rates and balance fields before setUp and writes
 * series values with EconomyBuilder::data after it. The expected figures are the rules worked by
 * hand.
 */
#include "EconomyBuilder.h"

#include <gtest/gtest.h>

namespace {

// One government, one producer selling bread at 2 and one consumer of 100 heads,
// sized for a run of three periods.
struct PeriodRules : ::testing::Test {
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G");
    TalvorEntity& p = build.producer("G", "P");
    TalvorEntity& c = build.consumer("G", "C", 150, 100);

    // Adds Bread at a unit price of 2 to P and gives C a Products link to it. It returns the link
    // so a test can write its flow.
    TalvorEntityLink& shop()
    {
        EconomyBuilder::product(p, "Bread", 2, 1, 1);
        TalvorEntityLink& link = EconomyBuilder::link(c, "Shop", "Products", p);
        link.ProductName = "Bread";
        return link;
    }
    // Sizes every entity for three periods, 0 to 2, so period 1 has a period before and after it.
    void setUp() { economy.setUpRun(0, 3); }
};

}  // namespace

TEST_F(PeriodRules, consumerShortOfMoneyBuysWhatItCanAfford)
{
    shop();
    setUp();
    c.startPeriod(1);
    c.purchasePhase(1);
    c.populationPhase(1);
    // Planned 100 heads x 2 = 200 against 150 held gives a ratio of 0.75, so 75 baskets, and
    // distress is 1 - 0.75. The price and planned spend land on period 0, one period before the
    // purchase.
    EXPECT_EQ(at(c, "Price", 0), 2);
    EXPECT_EQ(at(c, "MaxExpense", 0), 200);
    EXPECT_EQ(at(c, "ProductsPurchased", 1), 75);
    EXPECT_EQ(at(p, "SalesCount", 1), 75);
    EXPECT_EQ(at(c, "Expenses", 1), 150);
    EXPECT_EQ(at(p, "Income", 1), 150);
    EXPECT_EQ(c.Links[0].Flow.valueAt(1), 150);
    EXPECT_EQ(at(c, "Distress", 1), 0.25);
    // The basket of the last period is priced by nobody.
    EXPECT_EQ(at(c, "Price", 2), 0);
}

TEST_F(PeriodRules, paymentsAfterPurchasesThatUsedAllMoneyAreNotScaled)
{
    shop();
    EconomyBuilder::link(c, "StabTax", "StabilityTax", g);
    g.StabilityTaxRate = 0.1;
    setUp();
    c.startPeriod(1);
    c.purchasePhase(1);
    c.paymentPhase(1);
    // 0.1 of C's 150 balance is 15, paid whole even though the purchases spent all 150, so
    // expenses become 150 + 15.
    EXPECT_DOUBLE_EQ(c.Links[1].Flow.valueAt(1), 15);
    EXPECT_DOUBLE_EQ(at(g, "Income", 1), 15);
    EXPECT_DOUBLE_EQ(at(c, "Expenses", 1), 165);
}

TEST_F(PeriodRules, consumerTaxIsScaledByAnEarlierShortfall)
{
    EconomyBuilder::link(c, "Tax", "Tax", g);
    c.TaxRate = 0.5;
    setUp();
    EconomyBuilder::data(c, "Balance", {10});
    EconomyBuilder::data(c, "Income", {0, 30});
    EconomyBuilder::data(c, "Expenses", {0, 80});
    c.startPeriod(1);
    c.paymentPhase(1);
    // Expenses 80 against 40 available halve the tax of 15.
    EXPECT_DOUBLE_EQ(c.Links[0].Flow.valueAt(1), 7.5);
    EXPECT_DOUBLE_EQ(at(g, "Income", 1), 7.5);
}

TEST_F(PeriodRules, consumerWithoutProductsBuysNoBasketsAndIsFullyDistressed)
{
    // With no Products link nothing is bought, and distress is 1.
    setUp();
    c.startPeriod(1);
    c.purchasePhase(1);
    c.populationPhase(1);
    EXPECT_EQ(at(c, "ProductsPurchased", 1), 0);
    EXPECT_EQ(at(c, "Distress", 1), 1);
}

TEST_F(PeriodRules, populationGrowsByThePreviousGrowthAndAnEmptyGroupIsNotDistressed)
{
    setUp();
    EconomyBuilder::data(c, "PopulationGrowth", {-100, 7});
    // Period 1 takes period 0's growth of -100, leaving 0 heads, and a group of 0 heads has
    // distress 0, not 1.
    c.populationPhase(1);
    EXPECT_EQ(at(c, "Count", 1), 0);
    EXPECT_EQ(at(c, "Distress", 1), 0);
}

TEST_F(PeriodRules, inflationRaisesPriceAndWageRate)
{
    EconomyBuilder::product(p, "Bread", 10, 0.5, 4);
    p.ProfitMargin = 0.1;
    setUp();
    EconomyBuilder::data(p, "Inflation", {0, 0.02});
    EconomyBuilder::data(p, "PopulationGrowth", {5, 3});
    p.Count = 10;
    p.prepareForRun(3);
    p.startPeriod(1);
    p.paymentPhase(1);
    const TalvorProduct& bread = p.Data.Products["Bread"];
    // The price is 10 x (1 + 0.02). The wage rate is that price x 0.5 x (1 - the 0.1 margin).
    EXPECT_DOUBLE_EQ(bread.UnitPrice, 10.2);
    EXPECT_DOUBLE_EQ(bread.WageRate, 10.2 * 0.5 * 0.9);
    EXPECT_EQ(at(p, "ProfitMargin", 1), 0.1);
    EXPECT_EQ(at(p, "Count", 1), 13);
}

TEST_F(PeriodRules, producerPaysItsOwnerAndTaxesInFull)
{
    EconomyBuilder::link(p, "Owner", "Owner", c).LinkValue = 0.1;
    EconomyBuilder::link(p, "Tax", "Tax", g);
    EconomyBuilder::link(p, "Pay", "Wages", c);
    p.Balance = 1000;
    p.TaxRate = 0.5;
    setUp();
    EconomyBuilder::data(p, "Income", {0, 40});
    p.startPeriod(1);
    p.populationPhase(1);
    // 1000 x 0.1 goes to the owner. Tax is 0.5 x 40 of income. The Wages link posts 0 because P
    // has no product using it.
    EXPECT_DOUBLE_EQ(at(c, "Income", 1), 100);
    // Every amount is worked out before any is posted: the tax sees no owner payment yet.
    EXPECT_DOUBLE_EQ(at(g, "Income", 1), 20);
    EXPECT_DOUBLE_EQ(at(p, "Expenses", 1), 120);
    EXPECT_EQ(p.Links[2].Flow.valueAt(1), 0);
}

TEST_F(PeriodRules, welfareIsCappedByABalanceWithoutStability)
{
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    g.Balance = 20;
    setUp();
    EconomyBuilder::data(c, "MaxExpense", {80});
    EconomyBuilder::data(c, "Balance", {30});
    g.startPeriod(1);
    // C wants 80 - 30 = 50, but a government with StabilityPercent 0 pays no more than its balance
    // of 20, which settling brings to 0.
    EXPECT_EQ(at(c, "Income", 1), 20);
    EXPECT_EQ(at(c, "WelfarePayment", 1), 20);
    g.settle(1);
    EXPECT_EQ(at(g, "Balance", 1), 0);
}

TEST_F(PeriodRules, aStableGovernmentPaysFullWelfareAndReleasesTheMissingCash)
{
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    g.Balance = 20;
    g.StabilityPercent = 5;
    setUp();
    EconomyBuilder::data(c, "MaxExpense", {80});
    EconomyBuilder::data(c, "Balance", {30});
    g.startPeriod(1);
    // A non-zero StabilityPercent lifts the balance cap, so the full 50 is paid and the lack shows
    // up as CashRelease.
    EXPECT_EQ(at(c, "WelfarePayment", 1), 50);
    g.settle(1);
    EXPECT_EQ(at(g, "CashRelease", 1), 50);
    EXPECT_EQ(at(g, "Balance", 1), 0);
    g.populationPhase(1);
    EXPECT_EQ(at(g, "TotalCash", 1), 50);
}

TEST_F(PeriodRules, governmentScalesWelfareAgainstExpensesAlreadyHeld)
{
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    g.Balance = 1000;
    setUp();
    EconomyBuilder::data(c, "MaxExpense", {80});
    EconomyBuilder::data(c, "Balance", {30});
    EconomyBuilder::data(g, "Balance", {20});
    EconomyBuilder::data(g, "Expenses", {0, 40});
    g.startPeriod(1);
    // Expenses 40 against 20 available halve the 20 of welfare the balance allows.
    EXPECT_EQ(at(c, "WelfarePayment", 1), 10);
}

TEST_F(PeriodRules, stabilityPaymentRaisesTheConsumersPreviousBalance)
{
    TalvorEntity& other = build.consumer("G", "D", 0, 10);
    EconomyBuilder::link(g, "Stability", "StabilityPayment", c);
    EconomyBuilder::link(g, "Stability2", "StabilityPayment", other);
    g.StabilityPercent = 50;
    setUp();
    EconomyBuilder::data(c, "MaxExpense", {200});
    EconomyBuilder::data(other, "MaxExpense", {30});
    g.startPeriod(1);
    // The second link sets the rate: 30 for 10 heads.
    EXPECT_EQ(at(g, "StabiltyRate", 1), 3);
    // C: M = 3 x 100 - 150 = 150, half paid; D: M = 3 x 10 = 30, half paid.
    EXPECT_EQ(at(c, "Balance", 0), 225);
    EXPECT_EQ(at(other, "Balance", 0), 15);
    EXPECT_EQ(at(c, "Income", 1), 0);
    EXPECT_EQ(g.Links[0].Flow.valueAt(1), 0);
    EXPECT_EQ(at(g, "Expenses", 1), 0);
    EXPECT_EQ(at(g, "CashRelease", 1), 90);
}

TEST_F(PeriodRules, settlementScalesFlowsOfAShortEntity)
{
    TalvorEntityLink& shopLink = shop();
    setUp();
    c.Balance = 100;
    c.prepareForRun(3);
    shopLink.Flow.valueAt(1) = 30;
    EconomyBuilder::data(c, "Expenses", {0, 150});
    c.settle(1);
    EXPECT_NEAR(at(c, "Balance", 1), 0, 1e-12);
    // 100 held against 150 of expenses scales the flow by 2/3, from 30 to 20. A second settle
    // scales it by 2/3 again, so settle is not idempotent.
    EXPECT_DOUBLE_EQ(c.Links[0].Flow.valueAt(1), 20);
    c.settle(1);
    EXPECT_DOUBLE_EQ(c.Links[0].Flow.valueAt(1), 30.0 * 4 / 9);
    EXPECT_NEAR(at(c, "Balance", 1), 0, 1e-12);
}

TEST_F(PeriodRules, settlementAddsAllInflowsAndKeepsConstantFlows)
{
    TalvorEntityLink& fixed = EconomyBuilder::link(c, "Fixed", "Expenses", p);
    fixed.UseConstant = true;
    fixed.LinkValue = 5;
    setUp();
    EconomyBuilder::data(c, "Income", {0, 10});
    EconomyBuilder::data(c, "InvestmentInput", {0, 20});
    EconomyBuilder::data(c, "WelfareInput", {0, 30});
    EconomyBuilder::data(c, "Expenses", {0, 500});
    c.settle(1);
    EXPECT_NEAR(at(c, "Balance", 1), 0, 1e-12);
    // Income, investment and welfare inputs add to 60. Even with a 150 balance that falls short of
    // 500, so the balance ends at 0, but the constant flow keeps its 5.
    EXPECT_EQ(c.Links[0].Flow.valueAt(1), 5);
}
