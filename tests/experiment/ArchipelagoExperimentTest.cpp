/*
 * Runs experiments over the archipelago example model end to end and checks their tidy CSV against
 * what the document and a direct model run produce. runStudy copies the model into a scratch
 * folder and wraps a given body in an <Experiment>. It then reads, loads, checks and runs the
 * experiment, throwing on the first refusal, and splits the CSV into Row values. The tests compare
 * plain runs with the document's series, the model's series list with a finished run, and shocked
 * runs with a base run. They also compare flow rows with MoneyFlows matrices and with balance
 * changes, later runs on one thread with runs made alone, and output from one, two and three jobs.
 */
#include "CBrennicDoc.h"
#include "ExperimentCheck.h"
#include "ExperimentReader.h"
#include "ExperimentRunner.h"
#include "ExperimentTestSupport.h"
#include "FlowsText.h"
#include "ModelRun.h"
#include "MoneyFlows.h"
#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The path is built from the BRENNIC_EXAMPLES macro. Each study copies this file into its own
// folder instead of running it in place.
const std::string Archipelago = std::string(BRENNIC_EXAMPLES) + "/archipelago.xml";

// One data row of the tidy CSV, by the cells the tests look at.
struct Row {
    // scenario comes from cell 1 and run from cell 0. run is the run's number counted from 1, as
    // the reuse test matches it against k + 1.
    std::string scenario;
    int period = 0;
    std::string government, entity, series, value;
    std::string run;
};

// Reads an experiment over the archipelago and runs it; the rows of its CSV.
std::vector<Row> runStudy(const fs::path& folder, const std::string& body, unsigned jobs = 1,
                          std::string* bytes = nullptr)
{
    // Overwriting lets one folder serve several studies, as the reuse and threads tests call
    // runStudy repeatedly on the same folder.
    fs::copy_file(Archipelago, folder / "archipelago.xml", fs::copy_options::overwrite_existing);
    writeText(folder / "study.xml", "<Experiment Model=\"archipelago.xml\">\n" + body + "</Experiment>\n");
    auto read = readExperiment((folder / "study.xml").string());
    // readExperiment yields either the experiment or a reason string. Throwing the reason fails
    // the calling test with that text.
    if (auto* reason = std::get_if<std::string>(&read)) throw std::runtime_error(*reason);
    const Experiment& experiment = std::get<Experiment>(read);
    std::string failure;
    // The model is loaded from the path the experiment names; on failure the reason is left in
    // failure.
    auto model = loadExperimentModel(experiment.modelPath, failure);
    if (!model) throw std::runtime_error(failure);
    if (auto problem = checkExperiment(experiment, *model)) throw std::runtime_error(*problem);
    ExperimentSettings settings;
    settings.jobs = jobs;
    settings.out = (folder / "out.csv").string();
    std::ostringstream out, err;
    // Progress and error text go to string streams that are never read; only the CSV at
    // settings.out is checked.
    if (auto problem = runExperiment(experiment, *model, settings, out, err)) throw std::runtime_error(*problem);
    const std::string text = readText(folder / "out.csv");
    if (bytes) *bytes = text;
    // No name in the archipelago holds a comma, so the cells split at commas; the
    // sweeps' columns come between the scenario and the period.
    std::istringstream lines(text);
    std::string line;
    // The header line is read only to count its columns.
    std::getline(lines, line);
    const std::size_t columns = static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    // The header ends with seven fixed columns, or eight when a delta column is present, and the
    // sweep columns come before them. Example: two sweeps and a delta give 12 columns, so the
    // period sits at 12 - 8 = 4.
    const std::size_t period = columns - (line.find(",delta") != std::string::npos ? 8 : 7);
    std::vector<Row> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream cellText(line);
        for (std::string cell; std::getline(cellText, cell, ',');) cells.push_back(cell);
        // Counting from the period, government is at +2, entity at +3, series at +5 and value at
        // +6; cells +1 and +4 are not kept. Example: in
        // "12,calm,0.3,1,0,0,Nordia,Nordia,Government,Balance,..." the period is cell 4, the
        // entity is cell 7 and the value is cell 10.
        rows.push_back({cells[1], std::stoi(cells[period]), cells[period + 2], cells[period + 3], cells[period + 5],
                        cells[period + 6], cells[0]});
    }
    return rows;
}

// An experiment with no scenario runs one baseline, so every CSV value must equal the document's
// own series value at that period, printed the way formatGeneral6 prints it.
TEST(ArchipelagoExperiment, aRunWithTheModelsOwnValuesIsThePlainRun)
{
    const fs::path folder = scratchFolder("plain");
    const std::vector<Row> rows = runStudy(folder, "<Output Series=\"Balance,Count,FarmWages,TaxRate,TotalCash\"/>\n");
    CBrennicDoc document;
    document.onNewDocument();
    ASSERT_TRUE(document.open(Archipelago).ok);
    ASSERT_FALSE(rows.empty());
    std::size_t compared = 0;
    for (const Row& row : rows) {
        // A government's own rows name it both as government and as entity, so it is looked up as
        // a government rather than as an entity within one.
        TalvorEntity* entity = row.government == row.entity ? document.findGovernment(row.entity)
                                                            : document.findEntity(row.government, row.entity);
        ASSERT_NE(entity, nullptr) << row.entity;
        const TalvorEntityDataTimeSeries& series = entity->findSeries(row.series);
        ASSERT_LT(static_cast<std::size_t>(row.period), series.Values.size()) << row.entity << "@" << row.series;
        EXPECT_EQ(row.value, formatGeneral6(series.Values[static_cast<std::size_t>(row.period)]))
            << row.entity << "@" << row.series << " period " << row.period;
        ++compared;
    }
    EXPECT_EQ(compared, rows.size());
}

// The model lists the series without running; a finished run must have exactly those.
TEST(ArchipelagoExperiment, theModelListsEverySeriesAndFlowAFinishedRunHas)
{
    std::string failure;
    const auto model = loadExperimentModel(Archipelago, failure);
    ASSERT_TRUE(model) << failure;
    CBrennicDoc document;
    document.onNewDocument();
    ASSERT_TRUE(document.open(Archipelago).ok);
    // The run is built from the opened document's compiled model, apart from the model
    // loadExperimentModel read.
    ModelRun run(document.compiledModel());
    run.run();
    ASSERT_EQ(model->entities().size(), run.entityCount());
    for (std::size_t e = 0; e < run.entityCount(); ++e) {
        const EntityResults results = run.entity(e);
        std::set<std::string> names;
        for (const SeriesResult& series : results.series) names.emplace(series.name);
        for (const SeriesResult& flow : results.flows) names.emplace(flow.name);
        const ModelEntity& listed = model->entities()[e];
        EXPECT_EQ(listed.name.name, results.name);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), listed.series) << results.name;
    }
}

TEST(ArchipelagoExperiment, aShockChangesNothingBeforeItsWindowAndACarriedRateComesBackAfterIt)
{
    const fs::path folder = scratchFolder("shock");
    const std::vector<Row> rows =
        runStudy(folder,
                 "<Output Series=\"Balance,TaxRate,TotalCash,WelfareInput\"/>\n"
                 "<Scenario Name=\"base\"/>\n"
                 "<Scenario Name=\"shocked\">\n"
                 "  <Shock Target=\"Nordia/Townsfolk\" Series=\"TaxRate\" From=\"30\" To=\"60\" Value=\"0.25\"/>\n"
                 "  <Shock Target=\"Nordia/Townsfolk\" Series=\"WelfareInput\" From=\"70\" To=\"72\" Value=\"5\"/>\n"
                 "</Scenario>\n");
    // The base values are keyed by period, entity and series only; the government is not part of
    // the key.
    std::map<std::tuple<int, std::string, std::string>, std::string> base;
    for (const Row& row : rows)
        if (row.scenario == "base") base[{row.period, row.entity, row.series}] = row.value;
    bool changedInside = false, changedAfter = false;
    for (const Row& row : rows) {
        if (row.scenario != "shocked") continue;
        const std::string& same = base.at({row.period, row.entity, row.series});
        // Before period 30 the shocked scenario must match the base exactly, for every entity and
        // series.
        if (row.period < 30) {
            EXPECT_EQ(row.value, same) << row.entity << "@" << row.series << " " << row.period;
        }
        // For other entities it is enough that some value differs inside the window and some
        // differs after it.
        if (row.entity != "Townsfolk") {
            changedInside = changedInside || (row.period >= 30 && row.period <= 60 && row.value != same);
            changedAfter = changedAfter || (row.period > 60 && row.value != same);
            continue;
        }
        if (row.series == "TaxRate") {
            // Held inside the window; afterwards the rate it held before, 0.12 from the file.
            EXPECT_EQ(row.value, row.period >= 30 && row.period <= 60 ? "0.25" : "0.12") << row.period;
        }
        // The WelfareInput shock covers periods 70 to 72, so outside those periods the series
        // keeps the base values.
        if (row.series == "WelfareInput" && (row.period < 70 || row.period > 72)) {
            EXPECT_EQ(row.value, same) << "an input series holds the file's values outside its window";
        }
    }
    EXPECT_TRUE(changedInside) << "the shock reaches the rest of the economy";
    EXPECT_TRUE(changedAfter) << "and its effect lasts through the economy";
}

// The flow rows of a run with the model's own values are the rows `--flows` writes for
// the model: the same matrices, whether read from the document or from a run.
TEST(ArchipelagoExperiment, flowRowsAreTheModelsOwnMoneyFlows)
{
    const fs::path folder = scratchFolder("flows");
    const std::vector<Row> rows =
        runStudy(folder, "<Output Series=\"Balance\" Flows=\"money at end, wages,taxes,welfare,given in the model file\"/>\n");
    CBrennicDoc document;
    document.onNewDocument();
    ASSERT_TRUE(document.open(Archipelago).ok);
    const MoneyFlows flows(document);
    std::string expected;
    // appendFlowsCsv adds lines of seven cells for each period, the same cells the header comment
    // below names.
    for (int32_t i = 0; i < flows.periodCount(); ++i) appendFlowsCsv(expected, flows.period(i));
    // period,year,economy,sector,transaction,kind,amount
    std::map<std::string, std::string> byCell;
    std::istringstream lines(expected);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream cellText(line);
        for (std::string cell; std::getline(cellText, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 7u) << line;
        // The key has the same shape as the row key built below: the economy takes the place of
        // the row's government and the sector the place of its entity.
        byCell[cells[0] + "|" + cells[2] + "|" + cells[3] + "|flow:" + cells[4]] = cells[6];
    }
    std::size_t compared = 0;
    std::set<std::string> transactions;
    for (const Row& row : rows) {
        // rfind at position 0 is a prefix test, so only rows whose series starts with "flow:" are
        // compared.
        if (row.series.rfind("flow:", 0) != 0) continue;
        const std::string key = std::to_string(row.period) + "|" + row.government + "|" + row.entity + "|" + row.series;
        auto found = byCell.find(key);
        ASSERT_NE(found, byCell.end()) << key;
        EXPECT_EQ(row.value, found->second) << key;
        transactions.insert(row.series);
        ++compared;
    }
    EXPECT_EQ(transactions.size(), 5u);
    // Every economy's every sector of the five rows, every period.
    std::size_t cells = 0;
    // This counts the expected cells of the five requested transactions. Because compared must
    // equal it, every such cell has to be matched by exactly one row.
    for (const auto& [key, value] : byCell)
        for (const char* t : {"|flow:money at end", "|flow:wages", "|flow:taxes", "|flow:welfare", "|flow:given in the model file"})
            if (key.size() > std::strlen(t) && key.compare(key.size() - std::strlen(t), std::string::npos, t) == 0) ++cells;
    EXPECT_EQ(compared, cells);
    EXPECT_GT(compared, 0u);
}

// A run that changes starting values and holds an input at a shock still has matrices
// that add up: its flows are read from that run, not from the model as loaded.
TEST(ArchipelagoExperiment, aChangedRunsFlowsExplainItsOwnBalances)
{
    const fs::path folder = scratchFolder("changedFlows");
    std::string transactions;
    // Every transaction's name is joined by commas, so money at end is requested along with the
    // flows it should explain.
    for (std::size_t t = 0; t < FlowTransactionCount; ++t)
        transactions += (t == 0 ? "" : ",") + std::string(flowTransactionName(static_cast<FlowTransaction>(t)));
    const std::vector<Row> rows = runStudy(
        folder, "<Scenario Name=\"rich\"><Set Target=\"Nordia/Farm\" Attribute=\"Balance\" Value=\"12345\"/>"
                "<Shock Target=\"Sudmark/Miners\" Series=\"WelfareInput\" From=\"3\" To=\"6\" Value=\"40\"/></Scenario>\n"
                "<Output Series=\"Balance\" Flows=\"" + transactions + "\"/>\n");
    // Per period and economy: each sector's flows and its money at the end.
    std::map<std::string, double> flowSum, moneyAtEnd;
    double largest = 0;
    for (const Row& row : rows) {
        // Rows for "other economies" are left out of the sum.
        if (row.series.rfind("flow:", 0) != 0 || row.entity == "other economies") continue;
        // The largest magnitude sets the tolerance below, relative to the biggest number in the
        // output.
        largest = std::max(largest, std::fabs(std::stod(row.value)));
        const std::string key = row.government + "|" + row.entity;
        if (row.series == "flow:money at end") moneyAtEnd[std::to_string(row.period) + "|" + key] = std::stod(row.value);
        else flowSum[std::to_string(row.period) + "|" + key] += std::stod(row.value);
    }
    ASSERT_FALSE(flowSum.empty());
    for (const auto& [key, sum] : flowSum) {
        const std::size_t bar = key.find('|');
        const int period = std::stoi(key.substr(0, bar));
        // Flows in a period must add up to that period's change in money at end, starting from
        // zero at period 0. Example: 100 at the end of period 4 and 130 at the end of period 5
        // require period 5's flows to sum to 30.
        const double before = period == 0 ? 0.0 : moneyAtEnd[std::to_string(period - 1) + key.substr(bar)];
        // The CSV holds six significant digits.
        EXPECT_NEAR(moneyAtEnd.at(key) - before, sum, 1e-5 * largest) << key;
    }
}

// A thread's runs reuse one run's memory: a run must give the same rows after a longer
// run, a shorter one or a shocked one on its thread as when it runs alone.
TEST(ArchipelagoExperiment, aRunGivesTheSameRowsWhateverRanBeforeItOnItsThread)
{
    const fs::path folder = scratchFolder("reuse");
    const std::string shocked = "<Scenario Name=\"shocked\"><Shock Target=\"Nordia/Townsfolk\" Series=\"WelfareInput\" "
                                "From=\"3\" To=\"30\" Value=\"50\"/></Scenario>\n";
    const std::string plain = "<Scenario Name=\"plain\"/>\n";
    const std::string output = "<Output Series=\"Balance,TotalCash,WelfareInput\"/>\n";
    // Sweeping Settings.DataYears changes how many periods each run has.
    auto years = [](const std::string& values) {
        return "<Sweep Target=\"Settings\" Attribute=\"DataYears\" Values=\"" + values + "\"/>\n";
    };
    // One thread: 150 years, then 40 on the longer run's memory, then 100; then unshocked.
    const std::vector<Row> together = runStudy(folder, shocked + plain + output + years("150,40,100"));
    // These follow the grid's order: scenarios in file order, then the years sweep. The together
    // study's runs 1 to 6 are therefore these six pairs in this order.
    const std::vector<std::pair<std::string, std::string>> runs = {{shocked, "150"}, {shocked, "40"}, {shocked, "100"},
                                                                   {plain, "150"},   {plain, "40"},   {plain, "100"}};
    auto cells = [](const Row& row) {
        return std::to_string(row.period) + "," + row.entity + "," + row.series + "," + row.value;
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::vector<std::string> expected, got;
        // Each expected run is a separate study holding only that scenario and that year count, so
        // nothing ran before it.
        for (const Row& row : runStudy(folder, runs[k].first + output + years(runs[k].second))) expected.push_back(cells(row));
        for (const Row& row : together)
            if (row.run == std::to_string(k + 1)) got.push_back(cells(row));
        EXPECT_EQ(got.size(), expected.size()) << "run " << k + 1;
        EXPECT_TRUE(got == expected) << "run " << k + 1;
    }
}

// Two scenarios times three tax rates times two welfare rates give 12 runs. The CSV bytes must
// match whether they are run with 1, 2 or 3 jobs.
TEST(ArchipelagoExperiment, theSameBytesOnOneThreadAndOnSeveral)
{
    const fs::path folder = scratchFolder("threads");
    const std::string body = "<Scenario Name=\"base\"/>\n"
                             "<Scenario Name=\"calm\"><Set Target=\"Nordia\" Attribute=\"StabilityPercent\" Value=\"0\"/></Scenario>\n"
                             "<Sweep Target=\"Nordia/Farm\" Attribute=\"TaxRate\" Values=\"0.1,0.2,0.3\"/>\n"
                             "<Sweep Target=\"Sudmark\" Link=\"WelfareMiners\" Attribute=\"Rate\" Values=\"0.5,1\"/>\n"
                             "<Output Flows=\"wages,taxes,cash release\"/>\n";
    std::string one, two, three;
    runStudy(folder, body, 1, &one);
    runStudy(folder, body, 2, &two);
    runStudy(folder, body, 3, &three);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one, three);
    // The flows produce a row for economy "all", sector government and the cash release
    // transaction.
    EXPECT_NE(one.find(",all,government,Sector,flow:cash release,"), std::string::npos);
    // Run 12, the last, takes the calm scenario with the last point of each sweep (0.3 and 1). Its
    // first period holds a row for Nordia's government Balance.
    EXPECT_NE(one.find("\n12,calm,0.3,1,0,0,Nordia,Nordia,Government,Balance,"), std::string::npos);
}

}  // namespace
