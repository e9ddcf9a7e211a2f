/*
 * Checks that an experiment's tidy CSV, optional SQLite database and printed summary come out
 * byte-identical however the runs are made: on one thread, on several, as shards merged
 * afterwards, or through a transport whose workers answer out of order. TwoScenarios over
 * FormulaModel gives values that can be worked out by hand, so whole rows and deltas are checked
 * exactly. ScrambledTransport stands in for remote ranks: assign makes each run's answer at once,
 * passing the task and the answer through their byte encodings, and receive hands answers back in
 * a scrambled but repeatable order. Other tests cover merge refusals, encoding round trips with
 * truncated messages, and a failing run that must end with one message and no files.
 */
#include "ExperimentReader.h"
#include "ExperimentRunner.h"
#include "ExperimentTestSupport.h"
#include "RunGrid.h"
#include "RunWork.h"
#include "ShardMerge.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Two scenarios times three MaxCash values give six runs, scenario outermost: runs 1 to 3 are base
// at 10, 20 and 30, and runs 4 to 6 are the shocked scenario at the same points. The comma in the
// second name makes the CSV quote that field, as rows[37] below shows.
const std::string TwoScenarios =
    "<Output Series=\"Balance,TaxRate,TotalCash\" Entities=\"G,G/P\"/>\n"
    "<Scenario Name=\"base\"/>\n"
    "<Scenario Name=\"shocked, a bit\">\n"
    "  <Set Target=\"G/P\" Attribute=\"TaxRate\" Value=\"0.5\"/>\n"
    "  <Shock Target=\"G/P\" Series=\"TaxRate\" From=\"1\" To=\"2\" Value=\"9\"/>\n"
    "</Scenario>\n"
    "<Sweep Target=\"G\" Attribute=\"MaxCash\" Values=\"10,20,30\"/>\n";

// Runs the experiment into string streams and returns the runner's failure text, or nullopt on
// success; what went to the output stream is copied into printed when one is given.
std::optional<std::string> run(const Experiment& experiment, const ExperimentModel& model, ExperimentSettings settings,
                               std::string* printed = nullptr)
{
    std::ostringstream out, err;
    auto failure = runExperiment(experiment, model, settings, out, err);
    if (printed) *printed = out.str();
    return failure;
}

// The database holds exactly the rows of the CSV (of a study over G.MaxCash and G/C.Count),
// `count` of them, the delta column aside.
void expectDatabaseHolds(const fs::path& path, const std::string& csv, int count)
{
    // Each stored value is joined to its run's parameters, its entity and its period's year, so
    // every row can be rebuilt as the CSV line it came from. The ORDER BY must give the CSV's own
    // row order, or the line-by-line comparison fails.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT v.run, r.scenario, r.\"G.MaxCash\", r.\"G/C.Count\", v.period, p.year,"
                                 " e.government, e.name, e.kind, v.series, v.value"
                                 " FROM series_values v JOIN runs r ON r.run = v.run"
                                 " JOIN entities e ON e.id = v.entity"
                                 " JOIN periods p ON p.run = v.run AND p.period = v.period"
                                 " ORDER BY v.run, v.period, e.id, v.series",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    std::istringstream lines(csv);
    std::string line;
    // Skips the CSV's header line.
    std::getline(lines, line);
    int found = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ASSERT_TRUE(std::getline(lines, line));
        std::string expected;
        for (int column = 0; column < 11; ++column) {
            // REAL columns are printed with the stream's default format, which gives the same text
            // as the CSV (10.2, 110). Integer and text columns are taken as their text, and text
            // holding a comma is quoted the way the CSV quotes it.
            const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
            const bool number = sqlite3_column_type(rows, column) == SQLITE_FLOAT;
            std::ostringstream cell;
            if (number) cell << sqlite3_column_double(rows, column);  // "%g", as the CSV
            expected += (column ? "," : "") + (number ? cell.str() : text.find(',') != std::string::npos ? "\"" + text + "\"" : text);
        }
        // The CSV line is cut at its last comma, which drops the delta column that the database
        // does not hold.
        EXPECT_EQ(line.substr(0, line.rfind(',')), expected);
        ++found;
    }
    // Every CSV line must have been matched by a database row, so a row missing from the database
    // shows up here.
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(found, count) << path;
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

// Workers that answer in a scrambled order, as ranks of different speeds do; tasks and
// answers go as the bytes a rank sends.
class ScrambledTransport : public RunTransport {
public:
    // maker_ is built from the same experiment, model and settings as the runner this transport
    // serves, so answers are made from the same inputs the runner's own threads would use.
    ScrambledTransport(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings,
                       int workers)
        : maker_(experiment, model, settings), workers_(workers)
    {
    }
    int workerCount() const override { return workers_; }
    // Makes the run's answer immediately. The task is encoded and then decoded first, so the
    // baseline reaches the maker only in the form it would have after crossing the wire. The
    // resulting record is encoded to the answer bytes that receive later decodes.
    void assign(int worker, std::uint64_t run, const RunResult* baseline) override
    {
        Pending pending{worker, run, {}, {}};
        // A run listed in failing gets no answer, only the failure text that receive passes back
        // to the runner.
        if (failing.count(run) != 0) {
            pending.failure = "rank gone";
        } else {
            std::optional<RunResult> base;
            RunRecord record;
            record.run = decodeTask(encodeTask(run, baseline), base);
            record.result = maker_.run(nullptr, record.run);
            maker_.make(record, base ? &*base : nullptr, [] { return std::size_t{0}; });
            pending.message = encodeAnswer(record);
        }
        pending_.push_back(std::move(pending));
    }
    // Returns one pending answer chosen by a fixed-seed linear congruential step, so answers come
    // back out of assignment order yet in the same order on every test run. pending_ must not be
    // empty here, since the pick takes a remainder by its size.
    Answer receive(const std::function<Place(std::uint64_t run)>& place) override
    {
        seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
        // The high bits are used because the low bits of a power-of-two-modulus LCG repeat with
        // short periods.
        const std::size_t pick = (seed_ >> 33) % pending_.size();
        const Pending pending = std::move(pending_[pick]);
        pending_.erase(pending_.begin() + static_cast<long>(pick));
        if (!pending.failure) {
            const Place into = place(pending.run);
            // The runner's place gives the record and the offset where the run's text must start
            // in the output. The text is cleared to that lead before the answer's bytes go in, and
            // decodeAnswer then splits them into the record's fields while keeping the lead.
            into.record->csv.clear(into.lead);
            into.record->csv.append(pending.message);
            decodeAnswer(*into.record);
        }
        // A failed run returns its failure and writes nothing into any record.
        return {pending.worker, pending.run, pending.failure};
    }
    // Lets a test check that the runner closed the transport, including after a failed run.
    void finish() override { finished = true; }
    std::set<std::uint64_t> failing;  // runs whose worker fails
    bool finished = false;

private:
    // One answer waiting to be received: the worker that took the run, and either its encoded
    // answer or a failure text.
    struct Pending {
        int worker;
        std::uint64_t run;
        std::string message;
        std::optional<std::string> failure;
    };
    RunMaker maker_;
    int workers_;
    std::vector<Pending> pending_;
    std::uint64_t seed_ = 7;
};

// Six runs of three periods, with four rows per period (G's Balance and TotalCash, P's Balance and
// TaxRate). Each delta is taken against the base run at the same MaxCash.
TEST(ExperimentRun, theCsvIsTidyInRunOrderWithTheDeltaOfTheFirstScenario)
{
    const fs::path folder = scratchFolder("tidy");
    const Experiment experiment = readStudy(folder, TwoScenarios);
    const FormulaModel model(3);
    ExperimentSettings settings;
    settings.out = (folder / "out.csv").string();
    ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    const std::string csv = readText(folder / "out.csv");
    std::istringstream lines(csv);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 1u + 6 * 3 * 4);  // runs x periods x (G and P: two series each)
    EXPECT_EQ(rows[0], "run,scenario,G.MaxCash,period,year,government,entity,kind,series,value,delta");
    // Run 1 has sum 10 from MaxCash; in period 0, Balance sits at place 0 on G, entity 0, so its
    // value is 0 + 0 + 10 + 0 = 10. Base runs show a delta of 0.
    EXPECT_EQ(rows[1], "1,base,10,0,0,G,G,Government,Balance,10,0");
    // TotalCash is third in G's series list, which adds 0.2.
    EXPECT_EQ(rows[2], "1,base,10,0,0,G,G,Government,TotalCash,10.2,0");
    // P is entity 1, which adds 100.
    EXPECT_EQ(rows[3], "1,base,10,0,0,G,P,Producer,Balance,110,0");
    EXPECT_EQ(rows[4], "1,base,10,0,0,G,P,Producer,TaxRate,110.2,0");
    // Period 1 falls at year 0.5, because the model spaces its years half a year apart.
    EXPECT_EQ(rows[5], "1,base,10,1,0.5,G,G,Government,Balance,11,0");
    // Run 4 is the second scenario at the first point: the scenario's Set adds 0.5, the
    // shock holds TaxRate at 9 in periods 1 and 2.
    EXPECT_EQ(rows[37], "4,\"shocked, a bit\",10,0,0,G,G,Government,Balance,10.5,0.5");
    // Rows 41 to 44 are run 4's period 1, so row 44 is P's TaxRate there. The shock gives 9, while
    // base run 1 has 1 + 0.2 + 10 + 100 = 111.2 at the same place, so the delta is -102.2.
    EXPECT_EQ(rows[44], "4,\"shocked, a bit\",10,1,0.5,G,P,Producer,TaxRate,9,-102.2");
}

TEST(ExperimentRun, threadsAndShardsMergedGiveTheSameBytes)
{
    const fs::path folder = scratchFolder("same-bytes");
    // With one flow row per sector: the database numbers sectors in the CSV's order.
    std::string study = TwoScenarios;
    // The first "/>" in the study closes the Output element, so Flows="wages" is added there and
    // flow rows join the series rows.
    study.replace(study.find("/>"), 2, " Flows=\"wages\"/>");
    const Experiment experiment =
        readStudy(folder, study + "<Sweep Target=\"G/C\" Attribute=\"Count\" From=\"1\" To=\"4\" Step=\"1\"/>\n");
    const FormulaModel model(5);
    ExperimentSettings settings;
    settings.summary = true;
    std::string summaryOne, summary;
    settings.out = (folder / "one.csv").string();
    settings.db = (folder / "one.sqlite").string();
    ASSERT_EQ(run(experiment, model, settings, &summaryOne), std::nullopt);
    const std::string one = readText(folder / "one.csv");
    // Run 24 is the shocked scenario at MaxCash 30 and Count 4, so its sum is 34.5. The figure
    // 38.70 equals G's TotalCash in the last of five periods: 4 + 0.2 + 34.5.
    EXPECT_NE(summaryOne.find("run 24, shocked, a bit: G 38.70\n"), std::string::npos) << summaryOne;
    // Each thread count must give the same CSV bytes and the same summary as the single-threaded
    // run.
    for (unsigned jobs : {2u, 5u}) {
        settings.jobs = jobs;
        settings.out = (folder / ("jobs" + std::to_string(jobs) + ".csv")).string();
        ASSERT_EQ(run(experiment, model, settings, &summary), std::nullopt);
        EXPECT_EQ(readText(*settings.out), one) << jobs;
        EXPECT_EQ(summary, summaryOne);
    }
    // Shards of three: each needs first-scenario runs that other shards write, for its delta.
    std::vector<std::string> csvParts, dbParts;
    settings.jobs = 2;
    settings.summary = false;
    settings.shardCount = 3;
    for (std::uint64_t shard = 0; shard < 3; ++shard) {
        settings.shardIndex = shard;
        settings.out = csvParts.emplace_back((folder / ("part" + std::to_string(shard) + ".csv")).string());
        settings.db = dbParts.emplace_back((folder / ("part" + std::to_string(shard) + ".sqlite")).string());
        ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    }
    // The parts are given out of order, so a merged text equal to one shows that the merge puts
    // the rows back in run order.
    ASSERT_EQ(mergeShards((folder / "merged.csv").string(), {csvParts[2], csvParts[0], csvParts[1]}), std::nullopt);
    EXPECT_EQ(readText(folder / "merged.csv"), one);
    ASSERT_EQ(mergeShards((folder / "merged.sqlite").string(), dbParts), std::nullopt);

    // The database holds exactly the CSV's rows.
    expectDatabaseHolds(folder / "one.sqlite", one, 6 * 4 * 5 * (4 + 4 + 3));  // G has four sectors, "all" three
    // The merged database must hold the same rows as the one written in a single pass.
    expectDatabaseHolds(folder / "merged.sqlite", one, 6 * 4 * 5 * (4 + 4 + 3));
}

// Runs whose text spans many of the file's blocks, of sizes that differ from run to run:
// each run's text lines up with its place in the file or is copied, whatever the threads
// made first, and the bytes are the same.
TEST(ExperimentRun, longRunsOnSeveralThreadsAndShardsGiveTheSameBytes)
{
    const fs::path folder = scratchFolder("long-runs");
    const Experiment experiment =
        readStudy(folder, TwoScenarios + "<Sweep Target=\"G/C\" Attribute=\"Count\" From=\"1\" To=\"5\" Step=\"1\"/>\n");
    // With 2500 periods each run's text is large: over 300,000 bytes on average across the 30 runs
    // (6 x Count 1 to 5), as the next check asserts.
    const FormulaModel model(2500);
    ExperimentSettings settings;
    settings.out = (folder / "one.csv").string();
    ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    const std::string one = readText(folder / "one.csv");
    ASSERT_GT(one.size(), 30u * 300000u);
    for (unsigned jobs : {2u, 3u, 7u}) {
        settings.jobs = jobs;
        settings.out = (folder / ("jobs" + std::to_string(jobs) + ".csv")).string();
        ASSERT_EQ(run(experiment, model, settings), std::nullopt);
        // EXPECT_TRUE on the comparison reports a mismatch without printing both multi-megabyte
        // texts, which EXPECT_EQ would do.
        EXPECT_TRUE(readText(*settings.out) == one) << jobs << " threads";
    }
    std::vector<std::string> parts;
    settings.shardCount = 2;
    for (std::uint64_t shard = 0; shard < 2; ++shard) {
        settings.shardIndex = shard;
        settings.out = parts.emplace_back((folder / ("part" + std::to_string(shard) + ".csv")).string());
        ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    }
    ASSERT_EQ(mergeShards((folder / "merged.csv").string(), parts), std::nullopt);
    EXPECT_TRUE(readText(folder / "merged.csv") == one);
    // Through workers, each answer put where its text falls in its block when it can be.
    settings.shardCount = 1;
    settings.shardIndex = 0;
    settings.out = (folder / "spread.csv").string();
    ScrambledTransport transport(experiment, model, settings, 3);
    std::ostringstream out, err;
    ASSERT_EQ(runExperimentDistributed(experiment, model, settings, out, err, transport), std::nullopt);
    EXPECT_TRUE(readText(folder / "spread.csv") == one);
}

TEST(ExperimentRun, mergeRefusesPartsThatDoNotBelongTogether)
{
    const fs::path folder = scratchFolder("merge-refusals");
    const Experiment experiment = readStudy(folder, TwoScenarios);
    const FormulaModel model(2);
    ExperimentSettings settings;
    settings.out = (folder / "all.csv").string();
    ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    const Experiment other = readStudy(folder, "<Sweep Target=\"G\" Attribute=\"Balance\" Values=\"1\"/>\n");
    settings.out = (folder / "other.csv").string();
    ASSERT_EQ(run(other, model, settings), std::nullopt);
    writeText(folder / "junk.csv", "run,scenario,x\nnot a run\n");

    const std::string merged = (folder / "merged.csv").string();
    // value_or turns a successful merge into text that holds none of the expected messages, so
    // each check then fails.
    auto refusal = [&](std::vector<std::string> parts) { return mergeShards(merged, parts).value_or("(merged)"); };
    // A run number must not appear in more than one part.
    EXPECT_NE(refusal({folder / "all.csv", folder / "all.csv"}).find("run 1 comes twice"), std::string::npos);
    // other.csv sweeps G.Balance, so its header differs from the one in all.csv.
    EXPECT_NE(refusal({folder / "all.csv", folder / "other.csv"}).find("the header differs"), std::string::npos);
    EXPECT_NE(refusal({folder / "junk.csv"}).find("junk.csv:2: not a row"), std::string::npos);
    EXPECT_NE(refusal({folder / "absent.csv"}).find("absent.csv"), std::string::npos);
    // study.xml is the XML that readStudy wrote, not CSV.
    EXPECT_NE(refusal({folder / "study.xml"}).find("not an experiment's CSV"), std::string::npos);
    // No refusal leaves a merged file behind.
    EXPECT_FALSE(fs::exists(merged));
}

TEST(ExperimentRun, workersAnsweringInAnyOrderGiveTheSameBytes)
{
    const fs::path folder = scratchFolder("distributed");
    // Count values 1, 2 and 3 give 6 x 3 = 18 runs of four periods.
    const Experiment experiment =
        readStudy(folder, TwoScenarios + "<Sweep Target=\"G/C\" Attribute=\"Count\" Values=\"1,2,3\"/>\n");
    const FormulaModel model(4);
    ExperimentSettings settings;
    settings.summary = true;
    settings.out = (folder / "one.csv").string();
    std::string summaryOne, summary;
    ASSERT_EQ(run(experiment, model, settings, &summaryOne), std::nullopt);
    const std::string one = readText(folder / "one.csv");
    // Runs the experiment through the given transport and checks that the runner finished the
    // transport, whatever the outcome.
    auto spread = [&](ScrambledTransport& transport, std::string* printed = nullptr) {
        std::ostringstream out, err;
        auto failure = runExperimentDistributed(experiment, model, settings, out, err, transport);
        EXPECT_TRUE(transport.finished);
        if (printed) *printed = out.str();
        return failure;
    };
    // Workers make the text, the summary and the database's values; a run of the second
    // scenario waits for its baseline to come back before it goes out.
    settings.db = (folder / "spread.sqlite").string();
    // receive picks by a remainder of the number pending, which depends on how many runs are out
    // at once, so each worker count is a separate check against the single-threaded bytes and
    // summary.
    for (int workers : {1, 2, 5}) {
        ScrambledTransport transport(experiment, model, settings, workers);
        settings.out = (folder / "spread.csv").string();
        ASSERT_EQ(spread(transport, &summary), std::nullopt);
        EXPECT_EQ(readText(folder / "spread.csv"), one) << workers;
        EXPECT_EQ(summary, summaryOne);
    }
    // 18 runs x 4 periods x 4 rows. Each loop pass writes the same database file, so the last
    // pass, with five workers, is the one checked.
    expectDatabaseHolds(folder / "spread.sqlite", one, 6 * 3 * 4 * 4);

    // A shard's baselines that other shards write are run silently by the workers.
    settings.db.reset();
    settings.summary = false;
    settings.shardCount = 2;
    settings.shardIndex = 1;
    settings.out = (folder / "shard-threads.csv").string();
    // The shard run on threads is the reference for the same shard run through workers.
    ASSERT_EQ(run(experiment, model, settings), std::nullopt);
    ScrambledTransport sharded(experiment, model, settings, 3);
    settings.out = (folder / "shard-spread.csv").string();
    ASSERT_EQ(spread(sharded), std::nullopt);
    EXPECT_EQ(readText(folder / "shard-spread.csv"), readText(folder / "shard-threads.csv"));
    settings.shardCount = 1;
    settings.shardIndex = 0;

    // The first run that fails is named, whichever answer came first.
    settings.out = (folder / "failed.csv").string();
    for (int workers : {1, 3, 6}) {
        ScrambledTransport failing(experiment, model, settings, workers);
        failing.failing = {5, 6};
        // Runs 5 and 6 both fail. With any worker count and any answer order, the message names
        // run 5, the lower number, and no CSV is left.
        EXPECT_EQ(spread(failing), "run 5: rank gone") << workers;
        EXPECT_FALSE(fs::exists(folder / "failed.csv"));
    }
}

// A task and an answer arrive as they left; one cut short is refused, not read past its end.
TEST(ExperimentRun, tasksAndAnswersSurviveTheTripAndACutShortOneIsRefused)
{
    RunResult result;
    result.years = {2000, 2001};
    result.rows = {{1, 2}, {}, {3}};
    std::optional<RunResult> baseline;
    // A task carries the run number and, when a baseline is given, that baseline's years and rows;
    // decoding returns the run and fills baseline.
    EXPECT_EQ(decodeTask(encodeTask(7, &result), baseline), 7u);
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->years, result.years);
    EXPECT_EQ(baseline->rows, result.rows);
    EXPECT_EQ(decodeTask(encodeTask(8, nullptr), baseline), 8u);
    // Decoding a task without a baseline clears a baseline left over from an earlier decode.
    EXPECT_FALSE(baseline);
    std::vector<double> task = encodeTask(7, &result);
    // A task missing its last value must be refused rather than read past its end.
    task.pop_back();
    EXPECT_THROW(decodeTask(task, baseline), std::runtime_error);
    task = encodeTask(7, &result);
    task[1] = 1e300;  // the years' count, beyond the message
    EXPECT_THROW(decodeTask(task, baseline), std::runtime_error);
    // A count that is not a whole number is refused as well.
    task[1] = 0.5;
    EXPECT_THROW(decodeTask(task, baseline), std::runtime_error);
    // An empty task lacks even a run number.
    EXPECT_THROW(decodeTask({}, baseline), std::runtime_error);

    RunRecord record;
    record.run = 12;
    record.csv.append("12,a,b\n");
    record.summary = "run 12, base: G 1\n";
    record.result = result;
    const std::string message(encodeAnswer(record));
    RunRecord arrived;
    arrived.csv.clear(100);  // where the writer wants the text to start
    arrived.csv.append(message);
    decodeAnswer(arrived);
    EXPECT_EQ(arrived.run, 12u);
    EXPECT_EQ(arrived.csv.view(), "12,a,b\n");
    // decodeAnswer keeps the lead the writer set, so the text stays at its place in the output.
    EXPECT_EQ(arrived.csv.lead(), 100u);
    EXPECT_EQ(arrived.summary, record.summary);
    EXPECT_EQ(arrived.result.rows, result.rows);
    // An answer cut to nothing, to five bytes, or to one byte short of the whole is refused in
    // each case.
    for (std::size_t keep : {std::size_t{0}, std::size_t{5}, message.size() - 1}) {
        RunRecord cut;
        cut.csv.append(std::string_view(message).substr(0, keep));
        EXPECT_THROW(decodeAnswer(cut), std::runtime_error) << keep;
    }
}

// A model whose third run fails, as a rank or a thread may.
class FailingModel : public FormulaModel {
public:
    RunResult run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const override
    {
        // Throws for any run whose last start value is 30; in TwoScenarios the first such run is
        // run 3, base at MaxCash 30.
        if (overrides.starts.back().value == 30) throw std::runtime_error("the run went wrong");
        return FormulaModel::run(overrides, rows);
    }
};

TEST(ExperimentRun, aFailedRunEndsTheExperimentWithOneLineAndNoFile)
{
    const fs::path folder = scratchFolder("failure");
    const Experiment experiment = readStudy(folder, TwoScenarios);
    const FailingModel model;
    for (unsigned jobs : {1u, 3u}) {
        ExperimentSettings settings;
        settings.jobs = jobs;
        settings.out = (folder / "out.csv").string();
        settings.db = (folder / "out.sqlite").string();
        // With one thread or three, the failure named is run 3's, and neither the CSV nor the
        // database is left.
        EXPECT_EQ(run(experiment, model, settings), "run 3: the run went wrong");
        EXPECT_FALSE(fs::exists(*settings.out));
        EXPECT_FALSE(fs::exists(*settings.db));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);  // no temporaries
    }
    ExperimentSettings settings;
    settings.out = (folder / "absent" / "out.csv").string();
    // An output folder that does not exist ends the experiment with a message that names the path.
    EXPECT_NE(run(experiment, FormulaModel(), settings).value_or("").find("absent/out.csv"), std::string::npos);
}

}  // namespace
