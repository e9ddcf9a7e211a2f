// Every folder under tests/cases is one model with the results it must give: model.xml,
// expected.csv (the CSV export after the load's run) and, where present, expected-audit
// ("balanced" or "unbalanced", the money audit's verdict). Adding a case needs no code.
// Each case's CSV is also written straight from a run's rows, as the command line does.

#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "MoneyAudit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> caseFolders()
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(BRENNIC_CASES))
        if (entry.is_directory() && fs::exists(entry.path() / "model.xml")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The first line where two texts part, so a failure names the period and not a blob.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::istringstream a(got), b(expected);
    std::string x, y;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, x));
        const bool moreB = static_cast<bool>(std::getline(b, y));
        if (!moreA && !moreB) return "texts equal line by line but differ in their ends";
        if (x != y || moreA != moreB)
            return "line " + std::to_string(line) + "\n  got:      " + x.substr(0, 400) + "\n  expected: " + y.substr(0, 400);
    }
}

TEST(GoldenCases, everyCaseGivesItsExpectedCsvAfterLoadCalculateAndAudit)
{
    const std::vector<fs::path> folders = caseFolders();
    ASSERT_GE(folders.size(), 16u) << "cases missing from " << BRENNIC_CASES;
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const std::string expected = readText(folder / "expected.csv");
        ASSERT_FALSE(expected.empty()) << "no expected.csv";

        CBrennicDoc document;
        const CBrennicDoc::OpenOutcome outcome = document.open((folder / "model.xml").string());
        ASSERT_TRUE(outcome.ok) << outcome.message;
        const std::string loaded = buildCsv(document);
        EXPECT_EQ(loaded, expected) << firstDifference(loaded, expected);

        // Every later run starts from the loaded model again.
        document.calculate();
        document.calculate();
        const std::string again = buildCsv(document);
        EXPECT_EQ(again, expected) << "after Calculate: " << firstDifference(again, expected);

        const MoneyAuditReport audit = auditMoney(document);
        if (fs::exists(folder / "expected-audit")) {
            std::string verdict = readText(folder / "expected-audit");
            verdict.erase(verdict.find_last_not_of(" \n") + 1);
            EXPECT_EQ(audit.balanced() ? "balanced" : "unbalanced", verdict);
        }
        const std::string audited = buildCsv(document);
        EXPECT_EQ(audited, expected) << "after the audit: " << firstDifference(audited, expected);

        // Written straight from a run's rows, the results never in the series.
        CBrennicDoc compiled;
        ASSERT_TRUE(compiled.open((folder / "model.xml").string(), nullptr, CBrennicDoc::FirstRun::Compiled).ok);
        const fs::path written = fs::path(testing::TempDir()) / ("run-" + folder.filename().string() + ".csv");
        ASSERT_EQ(compiled.exportFirstRunCsv(written.string()), std::nullopt);
        const std::string fromRun = readText(written);
        EXPECT_EQ(fromRun, expected) << "from the run's rows: " << firstDifference(fromRun, expected);
        fs::remove(written);
    }
}

}  // namespace
