/*
 * Unit tests for the per-entity series store: finding or creating a series by name, resizing and
 * zero-growing access, dividing values into a separate scaled copy, posting into the income,
 * expense and investment series, the name tables for each entity kind, and the anchor points
 * placed around an entity's position. Each test builds its own TalvorEntityData or
 * TalvorEntityDataTimeSeries, so no state carries from one test to the next.
 */
#include "SeriesNames.h"
#include "TalvorEntityData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

TEST(Series, getSeriesCreatesOneEmptySeriesAndThenFindsIt)
{
    TalvorEntityData data;
    TalvorEntityDataTimeSeries& first = data.getSeries("Balance");
    first.Values = {1, 2};
    // Asking again for the same name must return the very same object, so a reference taken
    // earlier stays valid and sees later writes.
    TalvorEntityDataTimeSeries& second = data.getSeries("Balance");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(data.Series.size(), 1u);
    // A name not yet present yields a fresh series with no values and an empty Name, so getSeries
    // does not copy the key into the series.
    EXPECT_TRUE(data.getSeries("Other").Values.empty());
    EXPECT_TRUE(data.getSeries("Other").Name.empty());
}

TEST(Series, resizeKeepsValuesPadsWithZerosAndCuts)
{
    TalvorEntityDataTimeSeries s;
    s.Values = {1, 2, 3};
    // Growing from three to five appends two zeros; shrinking to two drops the tail and keeps the
    // front values.
    s.resizeValues(5);
    EXPECT_EQ(s.Values, (std::vector<double>{1, 2, 3, 0, 0}));
    s.resizeValues(2);
    EXPECT_EQ(s.Values, (std::vector<double>{1, 2}));
}

TEST(Series, rescaleDividesIntoScaledValuesOnly)
{
    TalvorEntityDataTimeSeries s;
    s.Values = {4, 6};
    s.ScaledValues = {9, 9, 9};
    // ScaledValues is rebuilt from Values alone: its three old entries are discarded, its length
    // becomes two, and it holds 4/2 and 6/2.
    s.rescale(2);
    EXPECT_EQ(s.ScaledValues, (std::vector<double>{2, 3}));
    EXPECT_EQ(s.Values, (std::vector<double>{4, 6}));
}

TEST(Series, rescaleGivesEveryValueTheQuotientOfDividingItAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The values cover signed zero, a near-overflow number, infinity, NaN and the smallest
    // denormal, and the scales include 0.0 and 1e-300, so quotients run into infinities, NaNs and
    // overflow.
    const std::vector<double> values = {1, -0.0, 1e308, -7.25, inf, std::nan(""), tiny, 3, 1.0 / 3};
    for (double scale : {3.0, 0.1, -2.5, 0.0, 1e-300}) {
        // Every length, so each value falls in both the paired and the single steps.
        for (std::size_t n = 0; n <= values.size(); ++n) {
            TalvorEntityDataTimeSeries s;
            s.Values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
            s.rescale(scale);
            ASSERT_EQ(s.ScaledValues.size(), n);
            for (std::size_t j = 0; j < n; ++j) {
                const double alone = values[j] / scale;
                // memcmp compares bit patterns, so a NaN must match the NaN of plain division and
                // -0.0 must keep its sign, which == could not check.
                EXPECT_EQ(std::memcmp(&s.ScaledValues[j], &alone, sizeof alone), 0) << values[j] << " / " << scale;
            }
        }
    }
}

TEST(Series, valueAtGrowsAShortSeriesWithZeros)
{
    TalvorEntityDataTimeSeries s;
    s.Values = {7};
    // Reading index 3 of a one-element series grows it to four entries filled with zeros and
    // returns a writable reference to the new last one.
    EXPECT_EQ(s.valueAt(3), 0.0);
    EXPECT_EQ(s.Values, (std::vector<double>{7, 0, 0, 0}));
    s.valueAt(1) = 5;
    EXPECT_EQ(s.valueOr0(1), 5.0);
    // valueOr0 reads without growing: index 10 gives 0 and the size stays at four.
    EXPECT_EQ(s.valueOr0(10), 0.0);
    EXPECT_EQ(s.Values.size(), 4u);
}

TEST(Series, postingsAddToIncomeExpensesAndInvestmentInput)
{
    TalvorEntityData data;
    data.addIncome(5, 2);
    data.addIncome(1.5, 2);
    data.addExpenses(3, 1);
    data.addInvestmentInput(4, 0);
    // Postings add up, so two incomes at period 2 make 6.5, and each series grows only to its
    // highest posted period plus one, so Expenses at period 1 has length 2.
    EXPECT_EQ(data.getSeries("Income").Values, (std::vector<double>{0, 0, 6.5}));
    EXPECT_EQ(data.getSeries("Expenses").Values, (std::vector<double>{0, 3}));
    EXPECT_EQ(data.getSeries("InvestmentInput").Values, (std::vector<double>{4}));
}

TEST(Series, seriesIterateInByteWiseNameOrder)
{
    TalvorEntityData data;
    for (const char* name : {"TotalCash", "CashRelease", "TaxRate", "Balance", "balance", "Tax"}) data.getSeries(name);
    std::vector<std::string> order;
    for (const auto& [name, series] : data.Series) order.push_back(name);
    // Names compare byte by byte, so every capitalised name sorts before "balance", and "Tax"
    // comes before "TaxRate" because it is a prefix of it.
    EXPECT_EQ(order, (std::vector<std::string>{"Balance", "CashRelease", "Tax", "TaxRate", "TotalCash", "balance"}));
}

TEST(Series, nameTablesHoldEachKindsSeriesWithTheGovernmentRateSpelledAsStored)
{
    EXPECT_EQ(consumerSeriesNames.front(), "Balance");
    EXPECT_EQ(consumerSeriesNames.back(), "WelfarePayment");
    EXPECT_EQ(producerSeriesNames[5], "Wages");
    EXPECT_EQ(producerSeriesNames.back(), "Inflation");
    EXPECT_EQ(governmentSeriesNames.back(), "StabiltyRate");
    EXPECT_EQ(governmentSeriesNames[8], "TotalCash");
}

TEST(Series, anchorsSurroundThePosition)
{
    TalvorEntityData data;
    data.X = 6;
    data.Y = 0;
    data.Z = 2;
    // With X 6, Y 0 and Z 2, the in-anchor lands at x 7, y 0.5 and the out-anchor at y -0.5; of
    // the eight surrounding anchors, index 2 sits at (5.5, 1) and index 7 at (6.5, -1) with Z kept
    // at 2.
    data.computeAnchors();
    EXPECT_EQ(data.InAnchor.x, 7);
    EXPECT_EQ(data.InAnchor.y, 0.5);
    EXPECT_EQ(data.OutAnchor.y, -0.5);
    ASSERT_EQ(data.Anchors.size(), 8u);
    EXPECT_EQ(data.Anchors[2].x, 5.5);
    EXPECT_EQ(data.Anchors[2].y, 1);
    EXPECT_EQ(data.Anchors[7].x, 6.5);
    EXPECT_EQ(data.Anchors[7].y, -1);
    EXPECT_EQ(data.Anchors[7].z, 2);
}
