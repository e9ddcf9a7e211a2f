/*
 * Checks the amount each kind of entity link computes for one period, using a fixture that builds
 * a government G with a consumer C and a producer P in its economy. Each test fills the series a
 * link kind reads through EconomyBuilder, calls computeAmount for a period and compares the
 * result. Several tests also check the series that computeAmount writes back, such as MaxIncome,
 * IncomeChange, CumulativeLoss and CashRelease. The fixture members are initialised in declaration
 * order, so the economy and builder exist before the three entities are built.
 */
#include "EconomyBuilder.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh economy, so series filled in one test never reach another.
struct LinkAmount : ::testing::Test {
    TalvorEconomy economy;
    // The builder keeps a reference to economy, which is declared first and so is already
    // constructed.
    EconomyBuilder build{economy};
    // The government is built before C and P, which are both placed under the name "G".
    TalvorEntity& g = build.government("G");
    TalvorEntity& c = build.consumer("G", "C");
    TalvorEntity& p = build.producer("G", "P");
};

}  // namespace

TEST_F(LinkAmount, productsBuyOneBasketPerHeadOfThePreviousPeriod)
{
    // The expected amount depends on this product being found by name on the producer the link
    // points to.
    EconomyBuilder::product(p, "Bread", 2, 1, 1);
    TalvorEntityLink& link = EconomyBuilder::link(c, "Shop", "Products", p);
    link.ProductName = "Bread";
    // Period 1 reads the count of period 0, so the expected 100 comes from the 50, not the 80.
    EconomyBuilder::data(c, "Count", {50, 80});
    EXPECT_EQ(link.computeAmount(1), 100);
    // A product name the producer does not carry gives 0 rather than an error.
    link.ProductName = "Cake";
    EXPECT_EQ(link.computeAmount(1), 0);
}

TEST_F(LinkAmount, taxIsNeverNegativeAndFollowsTheOwnerKind)
{
    TalvorEntityLink& producerTax = EconomyBuilder::link(p, "Tax", "Tax", g);
    EconomyBuilder::data(p, "TaxRate", {0.2});
    // The net of period 1 is 100 - 150 = -50, which gives 0 instead of a negative tax.
    EconomyBuilder::data(p, "Income", {0, 100});
    EconomyBuilder::data(p, "Expenses", {0, 150});
    EXPECT_EQ(producerTax.computeAmount(1), 0);
    // With expenses of 50 the net is 50, and 50 x 0.2 gives the expected 10.
    EconomyBuilder::data(p, "Expenses", {0, 50});
    EXPECT_DOUBLE_EQ(producerTax.computeAmount(1), 10);

    TalvorEntityLink& consumerTax = EconomyBuilder::link(c, "Tax", "Tax", g);
    EconomyBuilder::data(c, "TaxRate", {0.25});
    EconomyBuilder::data(c, "Income", {0, 40});
    // The consumer is taxed on its income alone: 40 x 0.25 = 10, and the 1000 of expenses change
    // nothing.
    EconomyBuilder::data(c, "Expenses", {0, 1000});
    EXPECT_EQ(consumerTax.computeAmount(1), 10);
}

TEST_F(LinkAmount, producerInvestmentWaitsTwoPeriodsThenInvestsItsLosses)
{
    TalvorEntityLink& link = EconomyBuilder::link(p, "Invest", "Investment", g);
    // Income falls from 20 in period 2 to 5 in period 3, which gives the IncomeChange of 15
    // checked below.
    EconomyBuilder::data(p, "Income", {0, 30, 20, 5});
    EconomyBuilder::data(p, "CumulativeLoss", {0, 0, 400});
    EconomyBuilder::data(p, "InvestmentRate", {0, 0, 0.1});
    EconomyBuilder::data(p, "Balance", {0, 0, 1000});
    // Periods 1 and 2 give nothing and write no MaxIncome or IncomeChange, as the two checks after
    // them show.
    EXPECT_EQ(link.computeAmount(1), 0);
    EXPECT_EQ(link.computeAmount(2), 0);
    EXPECT_TRUE(p.Data.getSeries("MaxIncome").Values.empty());
    EXPECT_TRUE(p.Data.getSeries("IncomeChange").Values.empty());

    // Period 3 reads the loss and rate of period 2, so 400 x 0.1 = 40, within the balance of 1000.
    EXPECT_DOUBLE_EQ(link.computeAmount(3), 40);
    EXPECT_EQ(at(p, "MaxIncome", 3), 5);
    EXPECT_EQ(at(p, "IncomeChange", 3), 15);
    // The new cumulative loss is the previous 400 plus this period's drop of 15.
    EXPECT_EQ(at(p, "CumulativeLoss", 3), 415);

    // A balance of 25 below the 40 caps the amount at 25, and a negative balance gives 0.
    EconomyBuilder::data(p, "Balance", {0, 0, 25});
    EXPECT_EQ(link.computeAmount(3), 25);
    EconomyBuilder::data(p, "Balance", {0, 0, -5});
    EXPECT_EQ(link.computeAmount(3), 0);
}

TEST_F(LinkAmount, consumerInvestmentIsCappedAtTheBalance)
{
    TalvorEntityLink& link = EconomyBuilder::link(c, "Invest", "Investment", p);
    // Here the investment rate is the link's LinkValue.
    link.LinkValue = 0.1;
    // With no series filled the amount is 0, and CumulativeLoss is left unwritten.
    EXPECT_EQ(link.computeAmount(1), 0);
    EXPECT_TRUE(c.Data.getSeries("CumulativeLoss").Values.empty());

    EconomyBuilder::data(c, "CumulativeLoss", {0, 1000});
    EconomyBuilder::data(c, "Balance", {0, 60});
    EconomyBuilder::data(c, "Income", {0, 50, 70});
    EconomyBuilder::data(c, "Expenses", {0, 10, 50});
    // 1000 x 0.1 would be 100, but the consumer holds 60; its net fell from 40 to 20.
    EXPECT_EQ(link.computeAmount(2), 60);
    // MaxIncome and IncomeChange are both 20: the net of period 2 is 70 - 50 = 20, and the drop
    // from the previous net of 40 is also 20. The loss then grows by 20 from 1000 to 1020.
    EXPECT_EQ(at(c, "MaxIncome", 2), 20);
    EXPECT_EQ(at(c, "IncomeChange", 2), 20);
    EXPECT_EQ(at(c, "CumulativeLoss", 2), 1020);
}

TEST_F(LinkAmount, welfareFillsTheBasketGapCappedByAGovernmentWithoutStability)
{
    TalvorEntityLink& link = EconomyBuilder::link(g, "Welfare", "Welfare", c);
    // Each series has one value, and period 1 reads it as the period before.
    EconomyBuilder::data(c, "MaxExpense", {80});
    EconomyBuilder::data(c, "Balance", {30});
    EconomyBuilder::data(g, "Balance", {1000});
    // The consumer's gap is 80 - 30 = 50, which the government's 1000 covers.
    EXPECT_EQ(link.computeAmount(1), 50);
    EconomyBuilder::data(g, "Balance", {20});
    // A government holding 20 pays only 20 while it has no StabilityPercent.
    EXPECT_EQ(link.computeAmount(1), 20);
    EconomyBuilder::data(g, "StabilityPercent", {5});
    // With a StabilityPercent set, the government's balance no longer caps the payment.
    EXPECT_EQ(link.computeAmount(1), 50);
    EconomyBuilder::data(c, "Balance", {100});
    // A balance of 100 above the 80 leaves no gap, and the result is 0 rather than negative.
    EXPECT_EQ(link.computeAmount(1), 0);
}

TEST_F(LinkAmount, welfareToAProducerReadsItsMissingSeriesAsZero)
{
    TalvorEntityLink& link = EconomyBuilder::link(g, "Welfare", "Welfare", p);
    EconomyBuilder::data(p, "Balance", {-10});
    EconomyBuilder::data(g, "Balance", {100});
    // A producer has no MaxExpense series, so the gap is 0 - (-10) = 10.
    EXPECT_EQ(link.computeAmount(1), 10);
}

TEST_F(LinkAmount, stabilityPaymentReleasesTheCashTheGovernmentLacks)
{
    TalvorEntityLink& link = EconomyBuilder::link(g, "Stability", "StabilityPayment", c);
    EconomyBuilder::data(g, "StabilityPercent", {50});
    // The series name is used exactly as the link reads it.
    EconomyBuilder::data(g, "StabiltyRate", {0, 2});
    EconomyBuilder::data(g, "Balance", {10});
    EconomyBuilder::data(c, "Balance", {100});
    EconomyBuilder::data(c, "StabilityTaxRate", {0.1});
    EconomyBuilder::data(c, "Count", {100});
    EconomyBuilder::data(c, "Income", {0, 50});
    EconomyBuilder::data(c, "TaxRate", {0.2});
    // M = 100*0.1 + 2*100 + 50*0.2 - 100 = 120, half of it paid.
    EXPECT_DOUBLE_EQ(link.computeAmount(1), 60);
    // The payment of 60 exceeds the government's balance of 10, and CashRelease records the 50 it
    // lacks.
    EXPECT_DOUBLE_EQ(at(g, "CashRelease", 1), 50);

    EconomyBuilder::data(c, "Balance", {1000});
    // Once M is negative nothing is paid and the CashRelease written earlier stays as it was.
    EXPECT_EQ(link.computeAmount(1), 0);
    EXPECT_DOUBLE_EQ(at(g, "CashRelease", 1), 50);
}

TEST_F(LinkAmount, stabilityTaxOnANegativeBalanceRaisesThePreviousCashRelease)
{
    TalvorEntityLink& link = EconomyBuilder::link(c, "StabTax", "StabilityTax", g);
    EconomyBuilder::data(g, "StabilityTaxRate", {0, 0.01});
    EconomyBuilder::data(g, "CashRelease", {0, 7});
    EconomyBuilder::data(c, "Balance", {0, -500});
    // Period 2 reads the balance of period 1: -500 x 0.01 = -5, which is a negative amount.
    EXPECT_DOUBLE_EQ(link.computeAmount(2), -5);
    // The 5 is added to the CashRelease of the period before (7 + 5 = 12), and the current period
    // is written as 0.
    EXPECT_DOUBLE_EQ(at(g, "CashRelease", 1), 12);
    EXPECT_EQ(at(g, "CashRelease", 2), 0);
}

TEST_F(LinkAmount, ownerTakesAShareOfTheBalance)
{
    TalvorEntityLink& link = EconomyBuilder::link(p, "Owner", "Owner", c);
    link.LinkValue = 0.1;
    EconomyBuilder::data(p, "Balance", {1000});
    // 0.1 x 1000 gives the expected 100.
    EXPECT_DOUBLE_EQ(link.computeAmount(1), 100);
}

TEST_F(LinkAmount, investment2InvestsItsCumulativeInvestment)
{
    TalvorEntityLink& link = EconomyBuilder::link(p, "Inv2", "Investment2", g);
    EconomyBuilder::data(p, "Income", {0, 100, 60});
    EconomyBuilder::data(p, "Expenses", {0, 20, 10});
    EconomyBuilder::data(p, "ProfitMargin", {0, 0.5});
    EconomyBuilder::data(p, "CumulativeInvestment", {0, 200});
    EconomyBuilder::data(p, "InvestmentRate", {0, 0.25});
    EconomyBuilder::data(p, "Balance", {0, 1000});
    // The amount is the previous cumulative investment times the previous rate, 200 x 0.25 = 50,
    // and the balance of 1000 does not cap it.
    EXPECT_DOUBLE_EQ(link.computeAmount(2), 50);
    EXPECT_DOUBLE_EQ(at(p, "MaxIncome", 2), 25);
    // The net falls from 100 - 20 = 80 to 60 - 10 = 50, so IncomeChange is 30, and the cumulative
    // investment grows from 200 to 230.
    EXPECT_DOUBLE_EQ(at(p, "IncomeChange", 2), 30);
    EXPECT_DOUBLE_EQ(at(p, "CumulativeInvestment", 2), 230);
}

TEST_F(LinkAmount, unresolvedLinksAndPeriodZeroGiveNothing)
{
    TalvorEntityLink& link = EconomyBuilder::link(p, "Owner", "Owner", c);
    link.LinkValue = 0.1;
    EconomyBuilder::data(p, "Balance", {1000, 1000});
    // Period 0 has no period before it and gives 0 even with a balance filled.
    EXPECT_EQ(link.computeAmount(0), 0);
    // A link with a null target or a null source gives 0 instead of being followed.
    link.Target = nullptr;
    EXPECT_EQ(link.computeAmount(1), 0);
    // Target and Source point at an entity's Data, so restoring it means taking c.Data's address.
    link.Target = &c.Data;
    link.Source = nullptr;
    EXPECT_EQ(link.computeAmount(1), 0);
}
