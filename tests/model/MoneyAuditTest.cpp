#include "EconomyBuilder.h"
#include "MoneyAudit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Rounding = 1e-9;

class MoneyAuditTest : public ::testing::Test {
protected:
    TalvorEconomy economy;
    EconomyBuilder build{economy};

    void SetUp() override { economy.DataYears = 4; }

    MoneyAuditReport audit(const MoneyAuditHook& hook = {})
    {
        economy.captureLoadedState();
        return auditMoney(economy, hook);
    }
};

TEST_F(MoneyAuditTest, stabilityPaymentsAndCashReleaseExplainAStableGovernment)
{
    TalvorEntity& government = build.government("G", 100);
    government.StabilityPercent = 5;
    TalvorEntity& consumer = build.consumer("G", "C", -100, 10);
    EconomyBuilder::link(government, "Stability", "StabilityPayment", consumer);

    const MoneyAuditReport report = audit();

    ASSERT_EQ(report.periods.size(), 3u);
    const MoneyAuditPeriod& first = report.periods[0];
    EXPECT_EQ(first.period, 1);
    EXPECT_DOUBLE_EQ(first.start, 0);
    // 5 % of the consumer's lack of 100, handed over as balance it already held.
    EXPECT_DOUBLE_EQ(first.stabilityPayments, 5);
    // The government gives up its balance of 100 and has no expenses to release cash for.
    EXPECT_DOUBLE_EQ(first.cashRelease, -100);
    EXPECT_DOUBLE_EQ(first.end, -95);
    EXPECT_NEAR(first.remainder, 0, Rounding);
    EXPECT_TRUE(report.balanced());
}

TEST_F(MoneyAuditTest, settlementCutsExplainTheExpensesAShortProducerCouldNotPay)
{
    TalvorEntity& producer = build.producer("G", "P", 100);
    TalvorEntity& owner = build.consumer("G", "Owner", 0, 1);
    EconomyBuilder::link(producer, "Dividend", "Owner", owner).LinkValue = 3;

    const MoneyAuditReport report = audit();

    const MoneyAuditPeriod& first = report.periods.at(0);
    // The owner receives 300 in full while the producer's balance only falls from 100 to 0.
    EXPECT_DOUBLE_EQ(first.settlementCuts, 200);
    EXPECT_DOUBLE_EQ(first.end - first.start, 200);
    EXPECT_NEAR(first.remainder, 0, Rounding);
    EXPECT_DOUBLE_EQ(report.periods.at(1).settlementCuts, 0);
    EXPECT_TRUE(report.balanced());
}

TEST_F(MoneyAuditTest, moneyTheFileGivesIsCountedOnceAndConstantFlowsMoveNothing)
{
    TalvorEntity& government = build.government("G", 10);
    TalvorEntity& consumer = build.consumer("G", "C", 50, 1);
    EconomyBuilder::data(consumer, "Income", {0, 40});
    EconomyBuilder::data(consumer, "Expenses", {0, 5});
    EconomyBuilder::data(consumer, "WelfareInput", {0, 0, 10});
    TalvorEntityLink& fixed = EconomyBuilder::link(consumer, "Fixed", "Tax", government);
    fixed.UseConstant = true;
    fixed.LinkValue = 7;

    const MoneyAuditReport report = audit();
    // A second audit must not count the same given values twice.
    const MoneyAuditReport again = audit();

    for (const MoneyAuditReport* r : {&report, &again}) {
        EXPECT_DOUBLE_EQ(r->periods.at(0).givenIncome, 40);
        EXPECT_DOUBLE_EQ(r->periods.at(0).givenExpenses, -5);
        EXPECT_DOUBLE_EQ(r->periods.at(1).givenWelfare, 10);
        EXPECT_DOUBLE_EQ(r->periods.at(2).end, 10 + 50 + 40 - 5 + 10);
        for (const MoneyAuditPeriod& row : r->periods) {
            EXPECT_DOUBLE_EQ(row.constantFlows, 7) << "period " << row.period;
            EXPECT_NEAR(row.remainder, 0, Rounding) << "period " << row.period;
        }
        EXPECT_TRUE(r->balanced());
    }
}

TEST_F(MoneyAuditTest, aRuleThatForgetsOneSideLeavesItsAmountAsRemainder)
{
    build.government("G", 10);
    TalvorEntity& consumer = build.consumer("G", "C", 50, 1);

    const MoneyAuditReport report = audit([&](TalvorEconomy&, int32_t period) {
        if (period != 2) return;
        consumer.Data.addIncome(7, 2);
        consumer.Data.getSeries("Balance").valueAt(2) += 7;
    });

    EXPECT_NEAR(report.periods.at(0).remainder, 0, Rounding);
    EXPECT_NEAR(report.periods.at(1).remainder, 7, Rounding);
    EXPECT_NEAR(report.periods.at(2).remainder, 0, Rounding);
    EXPECT_DOUBLE_EQ(report.money, 67);
    EXPECT_NEAR(report.largestRelativeRemainder, 7.0 / 67, Rounding);
    EXPECT_FALSE(report.balanced());
}

TEST_F(MoneyAuditTest, aBalanceThatIsNotANumberFailsTheAudit)
{
    build.consumer("G", "C", std::numeric_limits<double>::quiet_NaN(), 1);

    const MoneyAuditReport report = audit();

    EXPECT_TRUE(std::isnan(report.largestRelativeRemainder));
    EXPECT_TRUE(report.nonFiniteBalances);
    EXPECT_FALSE(report.balanced());
}

TEST_F(MoneyAuditTest, theAuditIsANormalRunThatReportsProgressAndKeepsTheCallbacks)
{
    TalvorEntity& producer = build.producer("G", "P", 100);
    TalvorEntity& owner = build.consumer("G", "Owner", 0, 1);
    EconomyBuilder::link(producer, "Dividend", "Owner", owner).LinkValue = 0.5;
    economy.captureLoadedState();
    economy.runSimulation();
    const auto afterRun = owner.Data.getSeries("Balance").Values;
    int calls = 0;
    economy.progress = [&](int32_t, int32_t) { ++calls; };
    int inspections = 0;
    economy.inspect = [&](int32_t, int32_t) { ++inspections; };

    auditMoney(economy);

    EXPECT_EQ(owner.Data.getSeries("Balance").Values, afterRun);
    EXPECT_EQ(calls, economy.PeriodCount - 1);
    ASSERT_TRUE(economy.inspect);
    economy.inspect(1, 1);
    EXPECT_EQ(inspections, 1);
}

TEST_F(MoneyAuditTest, aSinglePeriodRunHasNothingToExplain)
{
    economy.DataYears = 1;
    build.consumer("G", "C", 50, 1);

    const MoneyAuditReport report = audit();

    EXPECT_TRUE(report.periods.empty());
    EXPECT_TRUE(report.balanced());
}

}  // namespace
