#include "CBrennicDoc.h"
#include "ScratchFolder.h"
#include "CsvExport.h"
#include "FlowsText.h"
#include "ModelGenerator.h"
#include "MoneyFlows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using T = FlowTransaction;
using S = FlowSector;

const std::string worked = std::string(BRENNIC_EXAMPLES) + "/worked.xml";
const std::string archipelago = std::string(BRENNIC_EXAMPLES) + "/archipelago.xml";

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& line, char separator = ',')
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, separator)) cells.push_back(cell);
    if (!line.empty() && line.back() == separator) cells.emplace_back();
    return cells;
}

// Each entity's "Balance" column of the CSV export, by period, summed per economy and
// sector as the matrices group them: the numbers the user sees, not the run's own.
struct CsvBalances {
    // [period][economy or "all"][sector] = sum of Balance, six digits as exported
    std::vector<std::map<std::string, std::map<S, double>>> sums;
    // [period][economy or "all"] = sum of |Balance|
    std::vector<std::map<std::string, double>> held;
};

CsvBalances balancesFromCsv(const CBrennicDoc& document)
{
    // The export's blocks: governments, producers, consumers, each in registry order; a
    // block is the name, the series in name order, an empty cell, the links, an empty cell.
    struct Column {
        std::size_t at;
        std::string economy;
        S sector;
    };
    std::vector<Column> columns;
    std::size_t start = 0;
    auto block = [&](const TalvorEntity& e, const std::string& economy, S sector) {
        auto balance = e.Data.Series.find("Balance");
        if (balance != e.Data.Series.end())
            columns.push_back({start + 1 + static_cast<std::size_t>(std::distance(e.Data.Series.begin(), balance)),
                               economy, sector});
        start += e.Data.Series.size() + e.Links.size() + 3;
    };
    for (const auto& [name, g] : document.governments) block(g, name, S::Government);
    for (const auto& [gov, group] : document.producers)
        for (const auto& [name, e] : group) block(e, gov, S::Firms);
    for (const auto& [gov, group] : document.consumers)
        for (const auto& [name, e] : group) block(e, gov, S::Households);

    CsvBalances out;
    std::istringstream lines(buildCsv(document));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const std::vector<std::string> cells = split(line);
        auto& sums = out.sums.emplace_back();
        auto& held = out.held.emplace_back();
        for (const Column& c : columns) {
            const double b = std::stod(cells.at(c.at));
            sums[c.economy][c.sector] += b;
            sums["all"][c.sector] += b;
            held[c.economy] += std::fabs(b);
            held["all"] += std::fabs(b);
        }
    }
    return out;
}

// The identities a model's matrices must keep, every period: every transfer row sums to
// 0 across the sectors (with other economies), and every sector's sum of flows is the
// change of its "Balance" sum as the CSV export shows it. The export rounds to six
// digits, so the comparison with it allows for that; the run's own balances must meet
// the identities to 1e-9 of the money held.
void expectIdentities(const CBrennicDoc& document, const std::string& label)
{
    const MoneyFlows flows(document);
    const CsvBalances csv = balancesFromCsv(document);
    ASSERT_EQ(csv.sums.size(), static_cast<std::size_t>(flows.periodCount())) << label;
    for (int32_t i = 0; i < flows.periodCount(); ++i) {
        const PeriodFlows period = flows.period(i);
        ASSERT_EQ(period.unrecovered, 0u) << label << " period " << i;
        for (const FlowMatrix& m : period.economies) {
            for (const FlowBreak& b : flowBreaks(m, 1e-9))
                ADD_FAILURE() << label << " period " << i << " economy " << m.economy << ": "
                              << (b.column ? "column " + std::string(flowSectorName(b.sector))
                                           : "row " + std::string(flowTransactionName(b.transaction)))
                              << " off by " << b.remainder;
            auto heldAt = [&](int32_t k) {
                const auto& byEconomy = csv.held[static_cast<std::size_t>(k)];
                auto e = byEconomy.find(m.economy);
                return e == byEconomy.end() ? 0.0 : e->second;
            };
            const double scale = heldAt(i) + (i > 0 ? heldAt(i - 1) : 0.0);
            for (S s : m.sectors()) {
                if (s == S::OtherEconomies) continue;
                auto sumAt = [&](int32_t k) {
                    const auto& byEconomy = csv.sums[static_cast<std::size_t>(k)];
                    auto e = byEconomy.find(m.economy);
                    if (e == byEconomy.end()) return 0.0;
                    auto v = e->second.find(s);
                    return v == e->second.end() ? 0.0 : v->second;
                };
                const double csvChange = sumAt(i) - (i > 0 ? sumAt(i - 1) : 0.0);
                // Six digits per balance: each is off by at most half a unit of its sixth digit.
                EXPECT_NEAR(m.flowSum(s), csvChange, 5e-6 * scale + 1e-12)
                    << label << " period " << i << " economy " << m.economy << " " << flowSectorName(s);
            }
        }
    }
}

TEST(FlowsTest, theWorkedExampleByHandForItsFirstTwoPeriods)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(worked).ok);
    const MoneyFlows flows(document);
    ASSERT_EQ(flows.economyNames(), (std::vector<std::string>{"G1", "all"}));

    // Period 0: the balances the file gives.
    const FlowMatrix opening = flows.period(0).whole();
    EXPECT_EQ(opening.at(T::Given, S::Households), 50);
    EXPECT_EQ(opening.at(T::Given, S::Firms), 200);
    EXPECT_EQ(opening.at(T::Given, S::Government), 1000);
    EXPECT_EQ(opening.at(T::MoneyAtEnd, S::Households), 50);
    EXPECT_EQ(opening.at(T::MoneyAtEnd, S::Firms), 200);
    EXPECT_EQ(opening.at(T::MoneyAtEnd, S::Government), 1000);

    // Period 1. C1 prices its basket at 2 a head for 100 heads: 200, and has 50. G1 pays
    // the 150 it lacks as welfare. C1 buys 100 loaves for 200; selling them takes 50
    // labour units paid 2 x 1 each: wages of 100 from P1 to C1. Balances: C1 50 + 150 +
    // 100 - 200 = 100, P1 200 + 200 - 100 = 300, G1 1000 - 150 = 850.
    // Period 2. P1's wage rate is now 2 x 0.5 x (1 - 0.1) = 0.9. C1 lacks 200 - 100 = 100,
    // paid as welfare; buys 100 loaves for 200; wages 50 x 2 x 0.9 = 90. Balances: C1
    // 100 + 100 + 90 - 200 = 90, P1 300 + 200 - 90 = 410, G1 850 - 100 = 750.
    struct Expected {
        double wages, purchases, welfare, households, firms, government;
    };
    const Expected byHand[] = {{100, 200, 150, 100, 300, 850}, {90, 200, 100, 90, 410, 750}};
    for (int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE("period " + std::to_string(i));
        const PeriodFlows period = flows.period(i);
        ASSERT_EQ(period.economies.size(), 2u);
        const Expected& e = byHand[i - 1];
        for (const FlowMatrix* m : {&period.economies[0], &period.whole()}) {
            std::map<std::pair<T, S>, double> expected = {
                {{T::Wages, S::Households}, e.wages},         {{T::Wages, S::Firms}, -e.wages},
                {{T::ProductPurchases, S::Households}, -e.purchases}, {{T::ProductPurchases, S::Firms}, e.purchases},
                {{T::Welfare, S::Households}, e.welfare},     {{T::Welfare, S::Government}, -e.welfare},
                {{T::MoneyAtEnd, S::Households}, e.households}, {{T::MoneyAtEnd, S::Firms}, e.firms},
                {{T::MoneyAtEnd, S::Government}, e.government},
            };
            // Every other cell, other economies included, is 0.
            for (std::size_t t = 0; t < FlowTransactionCount; ++t)
                for (S s : m->sectors()) {
                    auto it = expected.find({static_cast<T>(t), s});
                    EXPECT_DOUBLE_EQ(m->at(static_cast<T>(t), s), it == expected.end() ? 0.0 : it->second)
                        << m->economy << ": " << flowTransactionName(static_cast<T>(t)) << ", "
                        << flowSectorName(s);
                }
            EXPECT_TRUE(flowBreaks(*m, 1e-12).empty());
        }
    }
}

TEST(FlowsTest, bothExamplesAndEveryGoldenCaseKeepTheIdentitiesAgainstTheirCsvBalances)
{
    std::vector<fs::path> models = {worked, archipelago};
    const fs::path cases = fs::path(BRENNIC_TEST_DATA).parent_path().parent_path() / "cases";
    for (const auto& entry : fs::directory_iterator(cases))
        if (fs::exists(entry.path() / "model.xml")) models.push_back(entry.path() / "model.xml");
    ASSERT_GE(models.size(), 10u);
    for (const fs::path& model : models) {
        CBrennicDoc document;
        ASSERT_TRUE(document.open(model.string()).ok) << model;
        expectIdentities(document, model.string());
    }
}

fs::path scratch(const std::string& name)
{
    return processScratchFolder("flows-" + name);
}

TEST(FlowsTest, generatedModelsKeepTheIdentities)
{
    const fs::path dir = scratch("generated");
    fs::create_directories(dir);
    for (uint32_t seed : {1u, 2u, 3u}) {
        const fs::path file = dir / ("generated-" + std::to_string(seed) + ".xml");
        std::ofstream(file) << generateModelXml({120, 30, seed});
        CBrennicDoc document;
        ASSERT_TRUE(document.open(file.string()).ok) << file;
        expectIdentities(document, file.string());
    }
}

// --- the command line -------------------------------------------------------------------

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


TEST(FlowsTest, cliFlowsWritesTidyRowsInPeriodEconomyTransactionSectorOrder)
{
    const fs::path dir = scratch("tidy");
    const CliResult result = runCli("'" + archipelago + "' --flows '" + (dir / "flows.csv").string() + "'", dir);
    ASSERT_EQ(result.status, 0) << result.err;

    std::istringstream lines(readText(dir / "flows.csv"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line + '\n', flowsCsvHeader());
    const std::vector<std::string> economies = {"Nordia", "Sudmark", "all"};
    std::vector<std::string> previous;
    std::size_t rows = 0;
    auto rank = [](const std::vector<std::string>& c) {
        int e = c[2] == "Nordia" ? 0 : c[2] == "Sudmark" ? 1 : 2;
        int t = 0;
        while (t < static_cast<int>(FlowTransactionCount) && flowTransactionName(static_cast<T>(t)) != c[4]) ++t;
        int s = 0;
        while (s < static_cast<int>(FlowSectorCount) && flowSectorName(static_cast<S>(s)) != c[3]) ++s;
        return std::tuple{std::stoi(c[0]), e, t, s};
    };
    double lastYear = -1;
    while (std::getline(lines, line)) {
        const std::vector<std::string> cells = split(line);
        ASSERT_EQ(cells.size(), 7u) << line;
        EXPECT_EQ(cells[5], flowKindName(flowKindOf(static_cast<T>(std::get<2>(rank(cells)))))) << line;
        if (!previous.empty()) {
            EXPECT_LT(rank(previous), rank(cells)) << previous[0] << " then " << line;
        }
        lastYear = std::stod(cells[1]);
        previous = cells;
        ++rows;
    }
    EXPECT_EQ(lastYear, 99);
    // Per period: two economies of 7 transfer rows x 4 sectors and 5 more rows x 3, and
    // the whole model's 12 rows x 3.
    EXPECT_EQ(rows, 100u * (2 * (7 * 4 + 5 * 3) + 12 * 3));
}

TEST(FlowsTest, cliFlowsTableShowsEachEconomyWithSumsAndRefusesAPeriodOutsideTheRun)
{
    const fs::path dir = scratch("table");
    const CliResult table = runCli("'" + worked + "' --flows-table 2", dir);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Economy G1, period 2 (year 2)"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("The whole model, period 2 (year 2)"), std::string::npos);
    bool sawWages = false;
    std::istringstream lines(table.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() == 7 && w[0] == "wages") {
            EXPECT_EQ(w[1], "transfer");
            EXPECT_EQ(w[2], "90.00");
            EXPECT_EQ(w[3], "-90.00");
            sawWages = true;
        }
        if (line.rfind("money at end", 0) == 0) {
            EXPECT_NE(line.find("1,250.00"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(sawWages) << table.out;

    const fs::path csv = dir / "model.csv";
    for (const std::string period : {"10", "-1", "x", "2.5"}) {
        const CliResult refused = runCli("'" + worked + "' --flows-table " + period + " --csv '" + csv.string() + "'", dir);
        EXPECT_NE(refused.status, 0) << period;
        EXPECT_NE(refused.err.find("--flows-table"), std::string::npos) << refused.err;
        EXPECT_TRUE(refused.out.empty()) << period << ": " << refused.out;
        EXPECT_FALSE(fs::exists(csv)) << period;
    }
}

TEST(FlowsTest, tablesMarkABrokenIdentityAndQuoteWhatNeedsQuotes)
{
    FlowMatrix m;
    m.economy = "North, \"East\"";
    m.hasGovernment = true;
    m.at(T::Taxes, S::Households) = -1234567.891;
    m.at(T::Taxes, S::Government) = 1234567.891;
    m.at(T::MoneyAtEnd, S::Households) = -1234567.891;
    m.at(T::MoneyAtEnd, S::Government) = 1234568.891;  // one more than its flows explain
    m.held = 2469136.782;

    const FlowTable table = flowTable(m, 3, 3);
    EXPECT_TRUE(table.anyBroken);
    const std::string text = flowTableText(table);
    // Amounts read in full, not as "1.23457e+06"; the mark stands after the number.
    EXPECT_NE(text.find("-1,234,567.89 "), std::string::npos) << text;
    EXPECT_NE(text.find("1,234,568.89!"), std::string::npos) << text;
    EXPECT_EQ(text.find("e+06"), std::string::npos) << text;
    // What a spreadsheet reads keeps plain numbers, without thousands separators.
    EXPECT_NE(flowTableTabs(table).find("taxes\ttransfer\t-1.23457e+06\t"), std::string::npos)
        << flowTableTabs(table);
    EXPECT_NE(text.find("! an identity that does not hold"), std::string::npos);
    EXPECT_EQ(flowTableCsv(table).rfind("\"Economy North, \"\"East\"\", period 3 (year 3)\"\n", 0), 0u)
        << flowTableCsv(table);

    PeriodFlows flows;
    flows.period = 3;
    flows.year = 0.25;
    flows.economies.push_back(m);
    std::string rows;
    appendFlowsCsv(rows, flows);
    EXPECT_EQ(rows.rfind("3,0.25,\"North, \"\"East\"\"\",households,wages,transfer,0\n", 0), 0u) << rows;
}

}  // namespace
