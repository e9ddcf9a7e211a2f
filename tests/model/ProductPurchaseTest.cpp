/*
 * Calls TalvorProduct::purchase directly on products of two producers and checks the units sold,
 * the labour units and where wages are posted. Wages go through the product's named wage link to
 * the worker. Inputs are bought from SecondaryProducts at their ratio of the purchase and the
 * input's maker pays their wages. Cycles of inputs must end with finite wages, and a price of 0
 * must not give NaN.
 */
#include "EconomyBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct ProductPurchase : ::testing::Test {
    TalvorEconomy economy;
    EconomyBuilder build{economy};
    TalvorEntity& worker = build.consumer("G", "Worker");
    TalvorEntity& baker = build.producer("G", "Baker");
    TalvorEntity& miller = build.producer("G", "Miller");
};

}  // namespace

TEST_F(ProductPurchase, paysWagesThroughTheWageLink)
{
    EconomyBuilder::link(baker, "Pay", "Wages", worker);
    TalvorProduct& bread = EconomyBuilder::product(baker, "Bread", 10, 0.5, 4, "Pay");
    // 100 at 10 buys 10 units, and 10 x 0.5 = 5 labour units. Wages of 5 x 10 x 4 = 200 are posted
    // as the baker's expenses and wages, the worker's income and the link's flow.
    bread.purchase(100, 1);
    EXPECT_EQ(bread.SoldUnits, 10);
    EXPECT_EQ(bread.LabourUnits, 5);
    EXPECT_EQ(at(baker, "Expenses", 1), 200);
    EXPECT_EQ(at(baker, "Wages", 1), 200);
    EXPECT_EQ(at(worker, "Income", 1), 200);
    EXPECT_EQ(baker.Links[0].Flow.valueAt(1), 200);
}

TEST_F(ProductPurchase, withoutAWageLinkRecordsUnitsAndPaysNothing)
{
    TalvorProduct& bread = EconomyBuilder::product(baker, "Bread", 10, 0.5, 4);
    // Without a wage link, labour is still counted but no expense is posted.
    bread.purchase(100, 1);
    EXPECT_EQ(bread.LabourUnits, 5);
    EXPECT_EQ(baker.Data.getSeries("Expenses").valueOr0(1), 0);
}

TEST_F(ProductPurchase, unresolvedWageLinkPostsNothing)
{
    EconomyBuilder::link(baker, "Pay", "Wages", worker).Target = nullptr;
    TalvorProduct& bread = EconomyBuilder::product(baker, "Bread", 10, 0.5, 4, "Pay");
    // A link whose Target is null still sells the units but posts nothing, neither to expenses nor
    // to the flow.
    bread.purchase(100, 1);
    EXPECT_EQ(bread.SoldUnits, 10);
    EXPECT_EQ(baker.Data.getSeries("Expenses").valueOr0(1), 0);
    EXPECT_EQ(baker.Links[0].Flow.valueOr0(1), 0);
}

TEST_F(ProductPurchase, buysInputsAtTheirRatioAndTheirMakerPaysTheWages)
{
    EconomyBuilder::link(miller, "Pay", "Wages", worker);
    TalvorProduct& flour = EconomyBuilder::product(miller, "Flour", 3, 1, 1, "Pay");
    TalvorProduct& bread = EconomyBuilder::product(baker, "Bread", 10, 0.5, 4);
    bread.SecondaryProducts["Flour"].Product = &flour;
    bread.SecondaryProducts["Flour"].ProductRatio = 0.3;
    bread.SecondaryProducts["Missing"].ProductRatio = 1;
    // 0.3 x 100 buys flour for 30, which at 3 is 10 units. The miller pays 10 x 3 x 1 in wages.
    // The "Missing" input, whose Product is never set, does not stop the flour purchase.
    bread.purchase(100, 1);
    EXPECT_DOUBLE_EQ(flour.SoldUnits, 10);
    EXPECT_DOUBLE_EQ(at(miller, "Wages", 1), 30);
    EXPECT_DOUBLE_EQ(at(worker, "Income", 1), 30);
}

TEST_F(ProductPurchase, aCycleOfInputsEndsAndWagesStayFinite)
{
    EconomyBuilder::link(baker, "Pay", "Wages", worker);
    TalvorProduct& a = EconomyBuilder::product(baker, "A", 1, 1, 1, "Pay");
    TalvorProduct& b = EconomyBuilder::product(baker, "B", 1, 1, 1, "Pay");
    a.SecondaryProducts["B"].Product = &b;
    a.SecondaryProducts["B"].ProductRatio = 1;
    b.SecondaryProducts["A"].Product = &a;
    b.SecondaryProducts["A"].ProductRatio = 1;
    // A and B feed each other at ratio 1, so the expansion must be cut off: wages exceed the one
    // unit of the first level but stay within 64.
    a.purchase(1, 1);
    // Each level of the bounded expansion pays one unit of wages.
    const double wages = at(baker, "Wages", 1);
    EXPECT_GT(wages, 1);
    EXPECT_LE(wages, 64);
}

TEST_F(ProductPurchase, aBranchingCycleOfInputsEnds)
{
    EconomyBuilder::link(baker, "Pay", "Wages", worker);
    TalvorProduct& a = EconomyBuilder::product(baker, "A", 1, 1, 1, "Pay");
    for (const char* name : {"Left", "Right"}) {
        a.SecondaryProducts[name].Product = &a;
        a.SecondaryProducts[name].ProductRatio = 1;
    }
    // Two self-references at ratio 1 double the work at each level, so the allowed wages rise well
    // past the linear cycle's bound but stay finite.
    a.purchase(1, 1);
    const double wages = at(baker, "Wages", 1);
    EXPECT_GT(wages, 64);
    EXPECT_LE(wages, 131072);
}

TEST_F(ProductPurchase, aProductWithoutPriceSellsNoUnitsInsteadOfNotANumber)
{
    EconomyBuilder::link(baker, "Pay", "Wages", worker);
    TalvorProduct& free = EconomyBuilder::product(baker, "Free", 0, 1, 1, "Pay");
    // At a price of 0, spending 0 or 5 sells no units and posts no wages, rather than dividing by
    // zero into NaN.
    free.purchase(0, 1);
    free.purchase(5, 1);
    EXPECT_EQ(free.SoldUnits, 0);
    EXPECT_EQ(at(baker, "Expenses", 1), 0);
    EXPECT_FALSE(std::isnan(at(worker, "Income", 1)));
}
