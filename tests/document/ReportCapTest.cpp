/*
 * Checks that unresolved link names found while opening a model are reported one by one up to
 * ReaderLimits::MaxUnresolvedReports, and that past the limit a single closing report counts the
 * rest. A helper builds a consumer with a chosen number of broken links, opens it with a recording
 * observer and returns the reports. The two tests compare the count and the first, last and
 * closing reports.
 */
#include "DocumentTestSupport.h"

#include "ReaderLimits.h"

#include <gtest/gtest.h>

namespace {

using doctest::RecordingObserver;

// A consumer with `broken` links to nobody, opened with a recording observer.
std::vector<std::string> reportsOfBrokenLinks(int broken)
{
    // Link k points at "Nobody<k>", so each report is distinct and its position can be checked; a
    // report reads "C G Nobody<k>", giving entity, government and the missing name.
    std::string links;
    for (int k = 0; k < broken; ++k) {
        links += "<Link Name=\"L" + std::to_string(k) + "\" LinkTo=\"Nobody" + std::to_string(k) + "\" LinkToGov=\"G\"/>\n";
    }
    // The scratch folder is named by the count, so the two tests write separate files.
    std::string path = doctest::scratchDirectory("reports-" + std::to_string(broken)) + "/model.xml";
    doctest::writeText(path, "<Settings DataYears=\"1\"><Entity Name=\"C\" GovName=\"G\" Type=\"Consumer\">\n" + links
                                 + "</Entity></Settings>\n");
    CBrennicDoc document;
    RecordingObserver observer;
    // Broken links do not make the open fail, and the one entity is still accepted.
    EXPECT_TRUE(document.open(path, &observer).ok);
    EXPECT_EQ(observer.accepted, 1);
    return observer.unresolved;
}

TEST(ReportCap, upToTheLimitEveryNameNotFoundIsReported)
{
    auto reports = reportsOfBrokenLinks(ReaderLimits::MaxUnresolvedReports);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(ReaderLimits::MaxUnresolvedReports));
    EXPECT_EQ(reports.front(), "C G Nobody0");
    EXPECT_EQ(reports.back(), "C G Nobody" + std::to_string(ReaderLimits::MaxUnresolvedReports - 1));
}

TEST(ReportCap, beyondTheLimitOneLastReportCountsTheRest)
{
    // With 250 links past the limit, the closing report reads "... and 250 more not found", so
    // there are limit + 1 reports in all.
    auto reports = reportsOfBrokenLinks(ReaderLimits::MaxUnresolvedReports + 250);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(ReaderLimits::MaxUnresolvedReports) + 1);
    EXPECT_EQ(reports[ReaderLimits::MaxUnresolvedReports - 1],
              "C G Nobody" + std::to_string(ReaderLimits::MaxUnresolvedReports - 1));
    EXPECT_EQ(reports.back(), "... and 250 more not found");
}

}  // namespace
