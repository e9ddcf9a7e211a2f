/*
 * Checks the money-flow matrices built from a finished run and the audit built on them. Each test
 * builds a small economy, runs it over four periods, and reads a period's flows through MoneyFlows
 * as one matrix per economy plus a whole matrix. It then compares cells, row sums, column
 * remainders and flowBreaks with the identities the audit expects. Some tests change series or
 * flows after the run to show how a move no flow explains shows up in the matrices and fails
 * auditMoney's report.
 */
#include "EconomyBuilder.h"
#include "MoneyAudit.h"
#include "MoneyFlows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The tolerance passed to flowBreaks and used in EXPECT_NEAR.
constexpr double Rounding = 1e-9;
using T = FlowTransaction;
using S = FlowSector;

class MoneyFlowsTest : public ::testing::Test {
protected:
    TalvorEconomy economy;
    EconomyBuilder build{economy};

    // Every test runs four periods unless it changes DataYears before run().
    void SetUp() override { economy.DataYears = 4; }

    void run()
    {
        // The loaded state must be captured before the run, so the tests build everything they
        // need first.
        economy.captureLoadedState();
        economy.runSimulation();
    }

    // Builds a fresh MoneyFlows on each call, so changes made to the economy after run() are seen.
    PeriodFlows flowsOf(int32_t period) const { return MoneyFlows(economy).period(period); }

    // Finds a period's matrix by economy name and throws if there is none.
    static const FlowMatrix& named(const PeriodFlows& flows, const std::string& economyName)
    {
        for (const FlowMatrix& m : flows.economies)
            if (m.economy == economyName) return m;
        throw std::runtime_error("no economy " + economyName);
    }

    // Every identity of every matrix of every period holds.
    void expectConsistent()
    {
        // Checks every period from 0 up to periodCount: no unrecovered flows and no broken
        // identity in any economy's matrix.
        const MoneyFlows flows(economy);
        for (int32_t i = 0; i < flows.periodCount(); ++i) {
            const PeriodFlows period = flows.period(i);
            EXPECT_EQ(period.unrecovered, 0u) << "period " << i;
            for (const FlowMatrix& m : period.economies)
                EXPECT_TRUE(flowBreaks(m, Rounding).empty()) << "period " << i << ", economy " << m.economy;
        }
    }
};

TEST_F(MoneyFlowsTest, stabilityPaymentsAreBookedInThePeriodWhoseBalanceTheyRaiseAndCashReleaseEndsAtZero)
{
    TalvorEntity& government = build.government("G", 100);
    government.StabilityPercent = 5;
    TalvorEntity& consumer = build.consumer("G", "C", -100, 10);
    EconomyBuilder::link(government, "Stability", "StabilityPayment", consumer);
    run();

    const FlowMatrix opening = flowsOf(0).whole();
    // 5 % of the consumer's lack of 100, paid in period 1 as balance of period 0.
    EXPECT_DOUBLE_EQ(opening.at(T::StabilityPayments, S::Households), 5);
    // The opening balances are booked as money given: -100 to the households and 100 to the
    // government.
    EXPECT_DOUBLE_EQ(opening.at(T::Given, S::Households), -100);
    EXPECT_DOUBLE_EQ(opening.at(T::Given, S::Government), 100);
    // Households end period 0 at -100 + 5 = -95.
    EXPECT_DOUBLE_EQ(opening.at(T::MoneyAtEnd, S::Households), -95);

    const FlowMatrix first = flowsOf(1).whole();
    // The government gives up its balance of 100, having nothing to spend.
    EXPECT_DOUBLE_EQ(first.at(T::CashRelease, S::Government), -100);
    // After releasing its 100 the government holds 0.
    EXPECT_DOUBLE_EQ(first.at(T::MoneyAtEnd, S::Government), 0);
    expectConsistent();

    const MoneyAuditReport report = auditMoney(economy);
    ASSERT_EQ(report.periods.size(), 4u);
    EXPECT_EQ(report.periods[0].period, 0);
    // The audit puts the 5 in period 0, both as the change in money and as a stability payment.
    EXPECT_DOUBLE_EQ(report.periods[0].change, 5);
    EXPECT_DOUBLE_EQ(report.periods[0].stabilityPayments, 5);
    EXPECT_DOUBLE_EQ(report.periods[1].cashRelease, -100);
    EXPECT_TRUE(report.balanced());
}

TEST_F(MoneyFlowsTest, aShortPayerPaysWhatItHasAndItsFlowsAreReadBackThroughBothSettlements)
{
    TalvorEntity& producer = build.producer("G", "P", 100);
    build.government("G", 0);
    // The owner's economy has no government, so it is settled once and the producer twice.
    TalvorEntity& owner = build.consumer("Elsewhere", "Owner", 0, 1);
    // The dividend asks for 3 x 100 = 300, while the producer holds only 100.
    EconomyBuilder::link(producer, "Dividend", "Owner", owner).LinkValue = 3;
    run();

    const PeriodFlows first = flowsOf(1);
    const FlowMatrix& all = first.whole();
    // The owner receives 300 in full while the producer's balance only falls from 100 to 0.
    EXPECT_DOUBLE_EQ(all.at(T::OwnerPayments, S::Firms), -300);
    EXPECT_DOUBLE_EQ(all.at(T::OwnerPayments, S::Households), 300);
    // The 200 the producer could not pay is booked as a settlement cut on the firms.
    EXPECT_DOUBLE_EQ(all.at(T::SettlementCuts, S::Firms), 200);
    // In the whole economy the owner's money does not come from another economy, so there is no
    // OtherEconomies column.
    EXPECT_FALSE(all.hasSector(S::OtherEconomies));

    const FlowMatrix& home = named(first, "G");
    const FlowMatrix& away = named(first, "Elsewhere");
    // Seen from each economy, the dividend crosses to the other one, with opposite signs.
    EXPECT_DOUBLE_EQ(home.at(T::OwnerPayments, S::OtherEconomies), 300);
    EXPECT_DOUBLE_EQ(away.at(T::OwnerPayments, S::OtherEconomies), -300);
    EXPECT_FALSE(away.hasGovernment);
    EXPECT_TRUE(home.hasGovernment);
    // The periods hold Elsewhere, G and the whole, with Elsewhere first and the whole last.
    EXPECT_EQ(first.economies.size(), 3u);
    EXPECT_EQ(first.economies[0].economy, "Elsewhere");
    EXPECT_EQ(first.economies.back().economy, "all");
    expectConsistent();
}

TEST_F(MoneyFlowsTest, valuesTheFileGivesAreCreationsAndAConstantFlowHidesNoPayment)
{
    TalvorEntity& government = build.government("G", 10);
    TalvorEntity& consumer = build.consumer("G", "C", 50, 1);
    consumer.TaxRate = 0.1;
    EconomyBuilder::data(consumer, "Income", {0, 40});
    EconomyBuilder::data(consumer, "Expenses", {0, 5});
    EconomyBuilder::data(consumer, "WelfareInput", {0, 0, 10});
    TalvorEntityLink& fixed = EconomyBuilder::link(consumer, "Fixed", "Tax", government);
    // A constant flow always shows the LinkValue of 7, so the tax paid has to be read from the
    // series.
    fixed.UseConstant = true;
    fixed.LinkValue = 7;
    run();

    const FlowMatrix first = flowsOf(1).whole();
    // Income of 40 and expenses of 5 given by the file count as money created: 35.
    EXPECT_DOUBLE_EQ(first.at(T::Given, S::Households), 40 - 5);
    // The flow shows 7 whatever was paid; the expenses beyond the given 5 tell the tax of 4.
    EXPECT_DOUBLE_EQ(first.at(T::Taxes, S::Households), -4);
    // The 4 is 0.1 x 40, read from the expenses beyond the 5 the file gives.
    EXPECT_DOUBLE_EQ(first.at(T::Taxes, S::Government), 4);
    // The WelfareInput of 10 in period 2 is also counted as money given.
    EXPECT_DOUBLE_EQ(flowsOf(2).whole().at(T::Given, S::Households), 10);
    expectConsistent();

    // Reading twice counts nothing twice.
    const MoneyAuditReport report = auditMoney(economy);
    // A second audit of the same economy must give the same figures.
    const MoneyAuditReport again = auditMoney(economy);
    EXPECT_DOUBLE_EQ(report.periods[1].given, again.periods[1].given);
    // Money at the end is 10 + 50 held at the start, plus the 35 and the 10 given.
    EXPECT_DOUBLE_EQ(report.periods.back().money, 10 + 50 + 40 - 5 + 10);
    EXPECT_TRUE(report.balanced());
}

TEST_F(MoneyFlowsTest, twoConstantPaymentsOfOnePayerAreToldApartByTheirPayees)
{
    TalvorEntity& government = build.government("G", 0);
    TalvorEntity& producer = build.producer("G", "P", 1000);
    TalvorEntity& owner = build.consumer("G", "Owner", 0, 1);
    producer.TaxRate = 0.5;
    EconomyBuilder::data(producer, "Income", {0, 100});
    EconomyBuilder::link(producer, "Tax", "Tax", government);
    EconomyBuilder::link(producer, "Dividend", "Owner", owner);
    // Links[1] is the dividend, the second link added, so its share is 0.1.
    producer.Links[1].LinkValue = 0.1;
    producer.Links[0].UseConstant = producer.Links[1].UseConstant = true;
    run();

    const FlowMatrix first = flowsOf(1).whole();
    // Tax 0.5 x 100 = 50 and dividend 0.1 x 1000 = 100 are told apart by their payees although
    // both are constant.
    EXPECT_DOUBLE_EQ(first.at(T::Taxes, S::Government), 50);
    EXPECT_DOUBLE_EQ(first.at(T::OwnerPayments, S::Households), 100);
    expectConsistent();
}

TEST_F(MoneyFlowsTest, constantPaymentsOfOnePayerToOnePayeeAreBookedAsOneAndFileFlowsAreNoPayment)
{
    TalvorEntity& government = build.government("G", 0);
    TalvorEntity& producer = build.producer("G", "P", 100);
    producer.TaxRate = 0.5;
    EconomyBuilder::data(producer, "Income", {0, 100});
    TalvorEntity& owner = build.consumer("G", "Owner", 0, 1);
    EconomyBuilder::link(producer, "Tax", "Tax", government);
    EconomyBuilder::link(producer, "Levy", "Tax", government);
    EconomyBuilder::link(producer, "Dividend", "Owner", owner);
    producer.Links[0].UseConstant = producer.Links[1].UseConstant = true;
    // Flow values the file gives are no payment; the settlement scales them with the rest.
    producer.Links[2].LinkValue = 2;
    // The file's flow of 30 per period is not taken as a payment.
    producer.Links[2].Flow.Values = {0, 30, 30, 30};
    run();

    const PeriodFlows first = flowsOf(1);
    // Taxes of 50 each on a net income of 100, a dividend of 200: 300 from 200 at hand.
    EXPECT_DOUBLE_EQ(first.whole().at(T::Taxes, S::Government), 100);
    // The dividend is 2 x 100 = 200, and 300 owed from 200 at hand leaves cuts of 100.
    EXPECT_DOUBLE_EQ(first.whole().at(T::OwnerPayments, S::Households), 200);
    EXPECT_DOUBLE_EQ(first.whole().at(T::SettlementCuts, S::Firms), 100);
    // The two constant taxes to the same government are counted as one merged payment.
    EXPECT_EQ(first.merged, 1u);
    EXPECT_EQ(first.unrecovered, 0u);
    expectConsistent();
    EXPECT_TRUE(auditMoney(economy).balanced());
}

TEST_F(MoneyFlowsTest, aPayerWithNoMoneyAtAllHasItsPaymentsReadFromItsPayees)
{
    TalvorEntity& government = build.government("G", 0);
    TalvorEntity& producer = build.producer("G", "P", -50);
    TalvorEntity& owner = build.consumer("G", "Owner", 0, 1);
    producer.TaxRate = 0.5;
    EconomyBuilder::data(producer, "Income", {0, 50});
    EconomyBuilder::link(producer, "Tax", "Tax", government);
    EconomyBuilder::link(producer, "Dividend", "Owner", owner);
    // The dividend share is 0.1 of the balance of -50, which gives -5.
    producer.Links[1].LinkValue = 0.1;
    run();

    // 50 at hand less 50 owed: the settlement scales every flow by 0. The tax of 25 is
    // what the government received; the dividend, -5 on a balance of -50, is the rest.
    const FlowMatrix first = flowsOf(1).whole();
    EXPECT_DOUBLE_EQ(first.at(T::Taxes, S::Firms), -25);
    EXPECT_DOUBLE_EQ(first.at(T::OwnerPayments, S::Firms), 5);
    EXPECT_DOUBLE_EQ(first.at(T::OwnerPayments, S::Households), -5);
    // The cut of 20 is what the settlement took from the 25 of tax and the -5 of dividend, which
    // sum to 20.
    EXPECT_DOUBLE_EQ(first.at(T::SettlementCuts, S::Firms), 20);
    expectConsistent();
}

TEST_F(MoneyFlowsTest, aMoveNoRuleMadeIsLeftAsRemainderInItsSectorAndPeriod)
{
    build.government("G", 10);
    TalvorEntity& consumer = build.consumer("G", "C", 50, 1);
    run();
    // As if a rule had paid the consumer 7 in period 2 and posted no flow for it.
    consumer.Data.getSeries("Income").Values[2] += 7;
    // The balance of period 2 and of every later period is raised, so only period 2 shows an
    // unexplained change.
    for (std::size_t k = 2; k < 4; ++k) consumer.Data.getSeries("Balance").Values[k] += 7;

    const FlowMatrix second = flowsOf(2).whole();
    // The 7 appears only as the households' remainder in period 2. Period 3 starts from the raised
    // balance and breaks nothing.
    EXPECT_NEAR(second.columnRemainder(S::Households), 7, Rounding);
    EXPECT_NEAR(second.columnRemainder(S::Government), 0, Rounding);
    ASSERT_EQ(flowBreaks(second, Rounding).size(), 1u);
    EXPECT_TRUE(flowBreaks(flowsOf(3).whole(), Rounding).empty());

    const MoneyAuditReport report = auditMoney(economy);
    EXPECT_NEAR(report.periods[1].remainder, 0, Rounding);
    EXPECT_NEAR(report.periods[2].remainder, 7, Rounding);
    EXPECT_NEAR(report.periods[3].remainder, 0, Rounding);
    // The share is 7 over all the money held, 10 + 50 + 7 = 67.
    EXPECT_NEAR(report.largestShare, 7.0 / 67, Rounding);
    EXPECT_EQ(report.worstPeriod, 2);
    // The worst break is named by the identity it broke.
    EXPECT_EQ(report.worstIdentity, "all money");
    EXPECT_FALSE(report.balanced());
}

TEST_F(MoneyFlowsTest, errorsOfTwoEconomiesThatCancelInTheWholeStillFailTheAudit)
{
    build.government("A", 10);
    build.government("B", 10);
    TalvorEntity& north = build.consumer("A", "C", 50, 1);
    TalvorEntity& south = build.consumer("B", "C", 50, 1);
    run();
    // Money moved from one economy's households to the other's with no flow behind it.
    for (std::size_t k = 2; k < 4; ++k) {
        // North gains 7 and south loses 7, so the whole economy's columns still balance.
        north.Data.getSeries("Balance").Values[k] += 7;
        south.Data.getSeries("Balance").Values[k] -= 7;
    }

    // The whole matrix shows no break, but the audit also checks each economy.
    EXPECT_TRUE(flowBreaks(flowsOf(2).whole(), Rounding).empty());
    const MoneyAuditReport report = auditMoney(economy);
    EXPECT_FALSE(report.balanced());
    EXPECT_EQ(report.worstPeriod, 2);
    // The same 7 weighs most where less is held.
    EXPECT_EQ(report.worstIdentity, "the households column of economy B");
}

TEST_F(MoneyFlowsTest, aFlowThatDisagreesWithTheSeriesBreaksTheColumnsOfBothSides)
{
    TalvorEntity& government = build.government("G", 100);
    TalvorEntity& consumer = build.consumer("G", "C", 50, 1);
    EconomyBuilder::link(government, "Welfare", "Welfare", consumer);
    EconomyBuilder::data(consumer, "MaxExpense", {80, 80, 80, 80});
    run();
    // The welfare paid is the gap of 80 - 50 = 30.
    ASSERT_DOUBLE_EQ(flowsOf(1).whole().at(T::Welfare, S::Households), 30);
    // The flow claims twice what the consumer received and the government paid.
    government.Links[0].Flow.Values[1] *= 2;

    const FlowMatrix first = flowsOf(1).whole();
    // The doubled flow still sums to 0 across its row, but both columns are now out by 30, in
    // opposite directions.
    EXPECT_DOUBLE_EQ(first.rowSum(T::Welfare), 0);
    EXPECT_NEAR(first.columnRemainder(S::Households), -30, Rounding);
    EXPECT_NEAR(first.columnRemainder(S::Government), 30, Rounding);
    EXPECT_EQ(flowBreaks(first, Rounding).size(), 2u);
    EXPECT_FALSE(auditMoney(economy).balanced());
}

TEST_F(MoneyFlowsTest, balancesThatAreNotNumbersFailTheAudit)
{
    // The consumer starts with a NaN balance.
    build.consumer("G", "C", std::numeric_limits<double>::quiet_NaN(), 1);
    run();

    const MoneyAuditReport report = auditMoney(economy);

    EXPECT_TRUE(report.nonFiniteBalances);
    // The largest share is NaN, and the report is not balanced.
    EXPECT_TRUE(std::isnan(report.largestShare));
    EXPECT_FALSE(report.balanced());
}

TEST_F(MoneyFlowsTest, aSinglePeriodRunHasOnlyItsOpeningAndAPeriodOutsideTheRunIsRefused)
{
    // Set before run(), so the one-period length is the one captured.
    economy.DataYears = 1;
    build.consumer("G", "C", 50, 1);
    run();

    const MoneyAuditReport report = auditMoney(economy);
    ASSERT_EQ(report.periods.size(), 1u);
    EXPECT_DOUBLE_EQ(report.periods[0].money, 50);
    // With one period, the starting 50 is both the money given and the money held.
    EXPECT_DOUBLE_EQ(report.periods[0].given, 50);
    EXPECT_TRUE(report.balanced());
    // Only period 0 exists, so asking for period 1 or period -1 throws invalid_argument.
    EXPECT_THROW(MoneyFlows(economy).period(1), std::invalid_argument);
    EXPECT_THROW(MoneyFlows(economy).period(-1), std::invalid_argument);
}

}  // namespace
