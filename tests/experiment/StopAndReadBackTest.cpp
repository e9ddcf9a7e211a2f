/*
 * Tests that stopping an experiment, whether by keepGoing returning false, by the cancel flag or
 * by a failed run, writes no output and leaves any file already in place untouched. It also checks
 * that a run cancelled inside a workspace leaves that workspace fit for the next run. The cancel
 * test uses the archipelago example model so that real periods exist to stop between. The last
 * test reads a series back from the database with readSeriesOverRuns and checks it, run by run,
 * against values the model recomputes, including runs of different lengths and NaN values.
 */
#include "ExperimentReader.h"
#include "ExperimentRunner.h"
#include "ExperimentTestSupport.h"
#include "RunGrid.h"
#include "SqliteSeries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Runs the experiment into discarded string streams and returns its failure text, or nullopt.
std::optional<std::string> run(const Experiment& experiment, const ExperimentModel& model,
                               const ExperimentSettings& settings)
{
    std::ostringstream out, err;
    return runExperiment(experiment, model, settings, out, err);
}

}  // namespace

TEST(ExperimentStop, stoppingAfterSomeRunsWritesNothingAndLeavesTheFilesThatWereThere)
{
    const fs::path folder = scratchFolder("stop");
    // From 0 to 1 in steps of 0.1 gives 11 runs.
    const Experiment experiment = readStudy(folder, "<Sweep Target=\"G/P\" Attribute=\"TaxRate\" From=\"0\" To=\"1\" Step=\"0.1\"/>\n");
    const FormulaModel model(3);
    writeText(folder / "out.csv", "the user's own file\n");
    for (unsigned jobs : {1u, 2u}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
        ExperimentSettings settings;
        settings.out = (folder / "out.csv").string();
        settings.db = (folder / "out.sqlite").string();
        settings.jobs = jobs;
        // Called after each finished run with the number done and the total. It returns false at
        // the third call, which stops the experiment.
        settings.keepGoing = [&](std::uint64_t done, std::uint64_t total) {
            asked.emplace_back(done, total);
            return done < 3;
        };
        EXPECT_EQ(run(experiment, model, settings), std::optional<std::string>(ExperimentStopped));
        // With one thread or two, keepGoing is asked in run order and is not asked again once it
        // says stop.
        EXPECT_EQ((std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 11}, {2, 11}, {3, 11}}), asked);
        // The user's file is untouched and no database is created.
        EXPECT_EQ(readText(folder / "out.csv"), "the user's own file\n");
        EXPECT_FALSE(fs::exists(folder / "out.sqlite"));
    }
    // Going on to the end asks once per run and writes everything.
    std::uint64_t last = 0;
    ExperimentSettings settings;
    settings.out = (folder / "out.csv").string();
    // Returns true once a run is done and records the last count seen.
    settings.keepGoing = [&](std::uint64_t done, std::uint64_t) { return (last = done) > 0; };
    EXPECT_EQ(run(experiment, model, settings), std::nullopt);
    // keepGoing is asked once for each of the 11 runs.
    EXPECT_EQ(last, 11u);
    EXPECT_NE(readText(folder / "out.csv"), "the user's own file\n");
}

// Cancel, set before anything ran: every run ends at its first period, and no run is
// written. A run stopped so leaves its thread's workspace fit for the next run.
TEST(ExperimentStop, cancelEndsRunsUnderWayAtTheEndOfAPeriod)
{
    const fs::path folder = scratchFolder("cancel");
    // BRENNIC_EXAMPLES is a macro holding the examples folder; the archipelago model has real
    // periods to stop between.
    fs::copy_file(std::string(BRENNIC_EXAMPLES) + "/archipelago.xml", folder / "archipelago.xml",
                  fs::copy_options::overwrite_existing);
    writeText(folder / "study.xml", "<Experiment Model=\"archipelago.xml\">\n"
                                    "  <Sweep Target=\"Nordia/Farm\" Attribute=\"TaxRate\" Values=\"0.1,0.2,0.3,0.4\"/>\n"
                                    "</Experiment>\n");
    auto read = readExperiment((folder / "study.xml").string());
    ASSERT_TRUE(std::holds_alternative<Experiment>(read));
    const Experiment& experiment = std::get<Experiment>(read);
    std::string failure;
    const std::unique_ptr<ExperimentModel> model = loadExperimentModel(experiment.modelPath, failure);
    ASSERT_TRUE(model) << failure;

    const std::vector<OutputRow> rows = runRows(experiment, *model, true);
    // These are the overrides of run 2, TaxRate 0.2.
    const RunOverrides overrides = RunGrid(experiment).overrides(2);
    const std::unique_ptr<RunWorkspace> workspace = model->workspace();
    int asked = 0;
    try {
        // carryOn answers true twice and then false, so the run stops at the end of period 3 and
        // throws RunCancelled.
        model->runIn(workspace.get(), overrides, rows, [&] { return ++asked < 3; });
        ADD_FAILURE() << "the run was not stopped";
    } catch (const RunCancelled& stopped) {
        EXPECT_EQ(stopped.period, 3);
    }
    EXPECT_EQ(asked, 3);
    // Running again in the same workspace must match a fresh run, which shows the cancelled run
    // left no state behind.
    const RunResult again = model->runIn(workspace.get(), overrides, rows);
    const RunResult fresh = model->run(overrides, rows);
    EXPECT_EQ(again.years, fresh.years);
    EXPECT_EQ(again.rows, fresh.rows);
    // Having more than three years shows the cancelled run was stopped before its end.
    EXPECT_GT(fresh.years.size(), 3u);

    writeText(folder / "out.csv", "the user's own file\n");
    const std::atomic<bool> cancel{true};
    for (unsigned jobs : {1u, 3u}) {
        ExperimentSettings settings;
        settings.out = (folder / "out.csv").string();
        settings.db = (folder / "out.sqlite").string();
        settings.jobs = jobs;
        settings.cancel = &cancel;
        std::uint64_t written = 0;
        settings.keepGoing = [&](std::uint64_t done, std::uint64_t) { return (written = done) > 0; };
        EXPECT_EQ(run(experiment, *model, settings), std::optional<std::string>(ExperimentStopped));
        // No run counted as done, with either one thread or three.
        EXPECT_EQ(written, 0u) << jobs;
        EXPECT_EQ(readText(folder / "out.csv"), "the user's own file\n");
        EXPECT_FALSE(fs::exists(folder / "out.sqlite"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);  // no temporaries
    }
}

// A run that would go on until told to stop, and a run before it that fails.
class NeverEndingModel : public FormulaModel {
public:
    RunResult run(const RunOverrides& overrides, const std::vector<OutputRow>& rows) const override
    {
        if (overrides.starts.back().value == 2) throw std::runtime_error("the run went wrong");
        return FormulaModel::run(overrides, rows);
    }
    RunResult runIn(RunWorkspace* workspace, const RunOverrides& overrides, const std::vector<OutputRow>& rows,
                    const std::function<bool()>& carryOn) const override
    {
        // A run whose last start is 3 waits until carryOn says stop and then throws RunCancelled;
        // reaching the deadline first sets ranOut instead.
        if (overrides.starts.back().value == 3) {
            // Bounded, so that the fault this looks for fails the test rather than hangs it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // An empty carryOn never ends the loop, so only the deadline can end it.
            while (!carryOn || carryOn()) {
                if (std::chrono::steady_clock::now() > until) {
                    ranOut = true;
                    return FormulaModel::run(overrides, rows);
                }
                std::this_thread::yield();
            }
            throw RunCancelled(1);
        }
        // Every other run goes through the base runIn.
        return ExperimentModel::runIn(workspace, overrides, rows, carryOn);
    }
    // It is atomic and mutable because runIn is const and runs on several threads.
    mutable std::atomic<bool> ranOut{false};
};

TEST(ExperimentStop, aFailedRunStopsTheLaterRunsUnderWay)
{
    const fs::path folder = scratchFolder("failure-stops");
    const Experiment experiment = readStudy(folder, "<Sweep Target=\"G/P\" Attribute=\"TaxRate\" Values=\"1,2,3,4\"/>\n");
    const NeverEndingModel model;
    ExperimentSettings settings;
    settings.out = (folder / "out.csv").string();
    settings.jobs = 3;
    // Values 1 to 4 are runs 1 to 4. Run 2 fails, and run 3, under way on another of the three
    // threads, must then be told to stop through carryOn rather than wait out its deadline.
    EXPECT_EQ(run(experiment, model, settings), "run 2: the run went wrong");
    EXPECT_FALSE(model.ranOut);
    EXPECT_FALSE(fs::exists(folder / "out.csv"));
}

TEST(ExperimentReadBack, aSeriesOverRunsIsWhatEachRunGaveWithItsOwnYearsAndNotANumberKept)
{
    const fs::path folder = scratchFolder("readback");
    // Runs of two lengths, and a run whose values are all not a number.
    const Experiment experiment = readStudy(folder,
                                            "<Output Series=\"Balance,TaxRate\" Entities=\"G,G/P\"/>\n"
                                            "<Sweep Target=\"Settings\" Attribute=\"DataYears\" Values=\"2,5\"/>\n"
                                            "<Sweep Target=\"G/P\" Attribute=\"TaxRate\" Values=\"0.25,nan\"/>\n");
    const FormulaModel model(3);
    ExperimentSettings settings;
    settings.db = (folder / "results.sqlite").string();
    ASSERT_EQ(run(experiment, model, settings), std::nullopt);

    // The grid gives each run's overrides, so the expected values come from the model itself.
    const RunGrid grid(experiment);
    const ModelEntity& producer = model.entities()[1];
    // Asks for up to 100 runs of the producer's TaxRate; four exist.
    const std::vector<RunSeries> runs = readSeriesOverRuns(*settings.db, producer, "TaxRate", 100);
    ASSERT_EQ(runs.size(), 4u);
    for (const RunSeries& read : runs) {
        // Recomputes each run on its own with a single TaxRate row for the producer, entity 1.
        const RunResult expected = model.run(grid.overrides(read.run), {OutputRow{1, "TaxRate"}});
        ASSERT_EQ(read.years, expected.years) << read.run;
        ASSERT_EQ(read.values.size(), expected.rows[0].size()) << read.run;
        for (std::size_t i = 0; i < read.values.size(); ++i) {
            // NaN never equals itself, so NaN values are checked with isnan.
            if (std::isnan(expected.rows[0][i])) EXPECT_TRUE(std::isnan(read.values[i])) << read.run;
            else EXPECT_EQ(read.values[i], expected.rows[0][i]) << read.run;
        }
    }
    EXPECT_EQ(runs[0].run, 1u);
    EXPECT_EQ(runs[3].run, 4u);
    // The Settings sweep is outermost: runs 1 and 2 have 2 years, with run 2 at TaxRate NaN, and
    // runs 3 and 4 have 5 years.
    EXPECT_EQ(runs[0].years.size(), 2u);
    EXPECT_EQ(runs[3].years.size(), 5u);
    EXPECT_TRUE(std::isnan(runs[1].values[0]));

    // The first runs only; a government by its own name; nothing for a series not written.
    EXPECT_EQ(readSeriesOverRuns(*settings.db, producer, "TaxRate", 2).size(), 2u);
    EXPECT_EQ(readSeriesOverRuns(*settings.db, model.entities()[0], "Balance", 100).size(), 4u);
    // Count belongs to the producer but is not among the output series, so no rows are stored for
    // it.
    EXPECT_TRUE(readSeriesOverRuns(*settings.db, producer, "Count", 100).empty());
    // A database file that does not exist throws rather than returning an empty list.
    EXPECT_THROW(readSeriesOverRuns((folder / "none.sqlite").string(), producer, "TaxRate", 100), std::runtime_error);
}
