/*
 * Tests the money audit. auditMoney reads a loaded CBrennicDoc and returns a MoneyAuditReport of
 * per-period terms, remainders and a balanced verdict, and the command-line tool's --audit option
 * prints that report. The in-process tests open models directly. The CLI tests run the built tool
 * through the shell, redirect stdout and stderr into a per-test scratch folder, and read them
 * back. everyModelFile gathers XML models from the examples folder and from data folders under the
 * tests tree, so new model files are audited without being listed.
 */
#include "CBrennicDoc.h"
#include "ScratchFolder.h"
#include "CsvExport.h"
#include "MoneyAudit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string mechanisms = std::string(BRENNIC_TEST_DATA) + "/audit-mechanisms.xml";
const std::string archipelago = std::string(BRENNIC_EXAMPLES) + "/archipelago.xml";

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& name)
{
    // Each test passes its own name, so different tests do not share stdout and stderr files.
    return processScratchFolder("audit-" + name);
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

CliResult runCli(const std::string& arguments, const fs::path& dir)
{
    const fs::path out = dir / "stdout", err = dir / "stderr";
    // The tool's path and the two output files are single-quoted for the shell. The arguments go
    // in as one string, so callers quote model paths themselves.
    const std::string command =
        std::string("'") + BRENNIC_CLI + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliResult result;
    // -1 marks a run that did not exit normally, such as one ended by a signal; otherwise this is
    // the tool's exit code.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

// Every model file the project ships or tests with, wherever it lies under the data folders.
std::vector<fs::path> everyModelFile()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(BRENNIC_EXAMPLES))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    // Two parent_path steps up from BRENNIC_TEST_DATA give the folder searched recursively. Only
    // XML files whose path contains /data/ are taken.
    const fs::path tests = fs::path(BRENNIC_TEST_DATA).parent_path().parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(tests))
        if (entry.is_regular_file() && entry.path().extension() == ".xml"
            && entry.path().string().find("/data/") != std::string::npos)
            files.push_back(entry.path());
    return files;
}

TEST(AuditTest, everyExampleAndTestModelBalancesToRounding)
{
    int audited = 0;
    for (const fs::path& file : everyModelFile()) {
        CBrennicDoc document;
        if (!document.open(file.string()).ok) continue;  // files made to be refused
        const MoneyAuditReport report = auditMoney(document);
        if (report.nonFiniteBalances) {
            // A file that gives balances that are not numbers cannot be accounted for.
            EXPECT_FALSE(report.balanced()) << file;
            continue;
        }
        EXPECT_TRUE(report.balanced()) << file << ": largest remainder " << report.largestShare << " (period "
                                       << report.worstPeriod << ", " << report.worstIdentity << ")";
        ++audited;
    }
    // At least three models must really be audited, so the test cannot pass by skipping every
    // file.
    EXPECT_GE(audited, 3);
}

TEST(AuditTest, everyMechanismThatMakesMoneyHasItsTermAndNothingIsLeftOver)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(mechanisms).ok);

    const MoneyAuditReport report = auditMoney(document);

    ASSERT_EQ(report.periods.size(), 12u);
    // Takes a pointer to a MoneyAuditPeriod member and says whether any of the 12 periods has it
    // non-zero, so each money-making mechanism is shown to contribute somewhere.
    auto anyPeriod = [&](double MoneyAuditPeriod::*term) {
        for (const MoneyAuditPeriod& row : report.periods)
            if (row.*term != 0) return true;
        return false;
    };
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::stabilityPayments));
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::cashRelease));
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::settlementCuts));
    // Period 0: the balances the file gives; then the file's income, welfare input and expenses.
    EXPECT_DOUBLE_EQ(report.periods[0].given, 300 + 80 - 20 + 500 + 50);
    EXPECT_DOUBLE_EQ(report.periods[1].given, 25);
    EXPECT_DOUBLE_EQ(report.periods[2].given, 25 + 15);
    EXPECT_DOUBLE_EQ(report.periods[3].given, 15 - 12);
    for (const MoneyAuditPeriod& row : report.periods)
        EXPECT_NEAR(row.remainder, 0, 1e-9 * row.held) << "period " << row.period;
    EXPECT_TRUE(report.balanced());
}

TEST(AuditTest, theAuditReadsTheRunAndChangesNothing)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(mechanisms).ok);
    // The run's CSV is taken before and after the audit as a fingerprint of the document's state.
    const std::string before = buildCsv(document);

    auditMoney(document);

    EXPECT_EQ(buildCsv(document), before);
}

TEST(AuditTest, cliPrintsEveryPeriodFromTheOpeningAndAVerdictAndWritesTheSameCsv)
{
    const fs::path dir = scratch("cli");
    // The same model is exported once plainly and once with --audit, so the two CSVs can be
    // compared.
    const CliResult plain = runCli("'" + archipelago + "' --csv '" + (dir / "plain.csv").string() + "'", dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CliResult audit =
        runCli("'" + archipelago + "' --audit --csv '" + (dir / "audited.csv").string() + "'", dir);

    ASSERT_EQ(audit.status, 0) << audit.err;
    EXPECT_NE(audit.out.find("Money audit of " + archipelago), std::string::npos);
    EXPECT_NE(audit.out.find("\n  remainder "), std::string::npos);
    // Period rows begin at line starts. 0 and 99 must be present and 100 must not, so the report
    // covers periods 0 to 99.
    EXPECT_NE(audit.out.find("\n0 "), std::string::npos);
    EXPECT_NE(audit.out.find("\n99 "), std::string::npos);
    EXPECT_EQ(audit.out.find("\n100 "), std::string::npos);
    EXPECT_NE(audit.out.find("\nBalanced: the largest remainder is "), std::string::npos);
    EXPECT_EQ(readText(dir / "audited.csv"), readText(dir / "plain.csv"));
}

TEST(AuditTest, cliNamesTheModelFileOfAnAuditThatFailsAndExitsWithOne)
{
    const fs::path dir = scratch("unbalanced");
    // A balance that is not a number leaves nothing to account for.
    std::ofstream(dir / "nan.xml") << "<Settings DataYears=\"3\"><Entity Name=\"G\" Type=\"Government\" "
                                      "Balance=\"nan\"/></Settings>";

    const CliResult result = runCli("'" + (dir / "nan.xml").string() + "' --audit", dir);

    // An unbalanced audit exits with 1 and names the model path in its error, and the verdict line
    // still appears on stdout.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("money audit of " + (dir / "nan.xml").string()), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("\nNot balanced: "), std::string::npos);
}

TEST(AuditTest, cliAuditOfAFileThatIsRefusedReportsTheLoadFailure)
{
    const fs::path dir = scratch("refused");
    // An unterminated tag makes the load fail, so no report is printed.
    std::ofstream(dir / "broken.xml") << "<Settings><Entity";

    const CliResult result = runCli("'" + (dir / "broken.xml").string() + "' --audit", dir);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("broken.xml"), std::string::npos);
    EXPECT_EQ(result.out.find("Money audit"), std::string::npos);
}

}  // namespace
