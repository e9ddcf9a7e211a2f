/*
 * Checks that a run stopped partway, by a RunCancelled throw or by any other exception from
 * progress reporting, leaves the document as it was: the same path, the same exported CSV, the
 * same cash scale and the same scaled series for drawing. A StoppingObserver throws at one chosen
 * period. It is handed straight to open, or tied to calculate through the document's progress
 * function.
 */
#include "DocumentTestSupport.h"

#include "CsvExport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using doctest::examplePath;

// Stops the work at a chosen period, by cancelling or by failing.
struct StoppingObserver : LoadObserver {
    // The period at which to stop; every other period passes through untouched.
    int32_t at = 3;
    bool fail = false;
    void periodSimulated(int32_t period, int32_t) override
    {
        if (period != at) {
            return;
        }
        // When fail is set, a plain runtime_error replaces RunCancelled, so the test covers a
        // failure that calculate lets escape as well as a cancel.
        if (fail) {
            throw std::runtime_error("stop");
        }
        throw RunCancelled(period);
    }
};

void stopCalculateAt(CBrennicDoc& document, StoppingObserver& observer)
{
    // The lambda holds the observer by reference, so setting observer.fail later changes what the
    // next calculate does, and the observer must outlive this use of progress.
    document.progress = [&observer](int32_t period, int32_t count) { observer.periodSimulated(period, count); };
}

TEST(CancelledRun, aCancelledOpenKeepsThePreviousModelPathAndResults)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(examplePath("worked.xml")).ok);
    const std::string before = buildCsv(document);
    const std::string path = document.PathName;

    StoppingObserver observer;
    // Stopping early, midway and late must each leave the same state behind.
    for (int32_t at : {1, 5, 9}) {
        observer.at = at;
        auto outcome = document.open(examplePath("archipelago.xml"), &observer);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.cancelled);
        // A cancel is reported with an empty message, unlike a failure.
        EXPECT_TRUE(outcome.message.empty()) << outcome.message;
        EXPECT_EQ(document.PathName, path);
        EXPECT_EQ(buildCsv(document), before) << "cancelled at period " << at;
    }
    ASSERT_TRUE(document.calculate());
    EXPECT_EQ(buildCsv(document), before) << "the kept model still runs as before";
}

TEST(CancelledRun, aCancelledOrFailedCalculateKeepsTheResultsOfTheRunBefore)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(examplePath("archipelago.xml")).ok);
    const std::string before = buildCsv(document);
    const double scale = document.MaxCash;
    // The reference is held across the runs below, so the checks read the very series the document
    // keeps.
    const TalvorEntityDataTimeSeries& drawn = document.governments.begin()->second.Data.Series.at("Balance");
    const std::vector<double> scaled = drawn.ScaledValues;
    ASSERT_FALSE(scaled.empty());

    StoppingObserver observer;
    stopCalculateAt(document, observer);
    EXPECT_FALSE(document.calculate());
    EXPECT_EQ(buildCsv(document), before);
    EXPECT_EQ(document.MaxCash, scale);
    EXPECT_EQ(drawn.ScaledValues, scaled) << "the time graph still has the results to draw";

    observer.fail = true;
    EXPECT_THROW(document.calculate(), std::runtime_error);
    EXPECT_EQ(buildCsv(document), before);
    EXPECT_EQ(drawn.ScaledValues, scaled);

    // With progress cleared the run goes through, and it must give the same results again.
    document.progress = nullptr;
    EXPECT_TRUE(document.calculate());
    EXPECT_EQ(buildCsv(document), before);
}

}  // namespace
