#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "MoneyAudit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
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
    fs::path dir = fs::path(::testing::TempDir()) / ("brennic-audit-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

CliResult runCli(const std::string& arguments, const fs::path& dir)
{
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string command =
        std::string("'") + BRENNIC_CLI + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliResult result;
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
        EXPECT_TRUE(report.balanced()) << file << ": largest relative remainder "
                                       << report.largestRelativeRemainder;
        ++audited;
    }
    EXPECT_GE(audited, 3);
}

TEST(AuditTest, everyMechanismThatMakesMoneyHasItsTermAndNothingIsLeftOver)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(mechanisms).ok);

    const MoneyAuditReport report = auditMoney(document);

    ASSERT_EQ(report.periods.size(), 11u);
    auto anyPeriod = [&](double MoneyAuditPeriod::*term) {
        for (const MoneyAuditPeriod& row : report.periods)
            if (row.*term != 0) return true;
        return false;
    };
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::stabilityPayments));
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::cashRelease));
    EXPECT_TRUE(anyPeriod(&MoneyAuditPeriod::settlementCuts));
    EXPECT_DOUBLE_EQ(report.periods[0].givenIncome, 25);
    EXPECT_DOUBLE_EQ(report.periods[1].givenWelfare, 15);
    EXPECT_DOUBLE_EQ(report.periods[2].givenExpenses, -12);
    EXPECT_DOUBLE_EQ(report.periods[0].constantFlows, 4);
    for (const MoneyAuditPeriod& row : report.periods)
        EXPECT_NEAR(row.remainder, 0, 1e-9 * report.money) << "period " << row.period;
    EXPECT_TRUE(report.balanced());
}

TEST(AuditTest, theDocumentAfterAnAuditIsAsAfterANormalRun)
{
    CBrennicDoc audited;
    CBrennicDoc calculated;
    ASSERT_TRUE(audited.open(mechanisms).ok);
    ASSERT_TRUE(calculated.open(mechanisms).ok);

    auditMoney(audited);
    calculated.calculate();

    EXPECT_EQ(buildCsv(audited), buildCsv(calculated));
    EXPECT_EQ(audited.MaxCash, calculated.MaxCash);
    EXPECT_EQ(audited.MaxTotalCash, calculated.MaxTotalCash);
}

TEST(AuditTest, cliPrintsOneRowPerPeriodAndWritesTheSameCsvAsWithoutTheAudit)
{
    const fs::path dir = scratch("cli");
    const CliResult plain = runCli("'" + archipelago + "' --csv '" + (dir / "plain.csv").string() + "'", dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CliResult audit =
        runCli("'" + archipelago + "' --audit --csv '" + (dir / "audited.csv").string() + "'", dir);

    ASSERT_EQ(audit.status, 0) << audit.err;
    EXPECT_NE(audit.out.find("Period"), std::string::npos);
    EXPECT_NE(audit.out.find("Remainder"), std::string::npos);
    EXPECT_NE(audit.out.find("\n99 "), std::string::npos);
    EXPECT_EQ(audit.out.find("\n100 "), std::string::npos);
    EXPECT_NE(audit.out.find("Money audit: balanced\n"), std::string::npos);
    EXPECT_EQ(readText(dir / "audited.csv"), readText(dir / "plain.csv"));
}

TEST(AuditTest, cliAuditOfAFileThatIsRefusedReportsTheLoadFailure)
{
    const fs::path dir = scratch("refused");
    std::ofstream(dir / "broken.xml") << "<Settings><Entity";

    const CliResult result = runCli("'" + (dir / "broken.xml").string() + "' --audit", dir);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("broken.xml"), std::string::npos);
    EXPECT_EQ(result.out.find("Money audit"), std::string::npos);
}

}  // namespace
