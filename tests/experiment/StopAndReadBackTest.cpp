#include "ExperimentReader.h"
#include "ExperimentRunner.h"
#include "ExperimentTestSupport.h"
#include "RunGrid.h"
#include "SqliteSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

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
    const Experiment experiment = readStudy(folder, "<Sweep Target=\"G/P\" Attribute=\"TaxRate\" From=\"0\" To=\"1\" Step=\"0.1\"/>\n");
    const FormulaModel model(3);
    writeText(folder / "out.csv", "the user's own file\n");
    for (unsigned jobs : {1u, 2u}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
        ExperimentSettings settings;
        settings.out = (folder / "out.csv").string();
        settings.db = (folder / "out.sqlite").string();
        settings.jobs = jobs;
        settings.keepGoing = [&](std::uint64_t done, std::uint64_t total) {
            asked.emplace_back(done, total);
            return done < 3;
        };
        EXPECT_EQ(run(experiment, model, settings), std::optional<std::string>(ExperimentStopped));
        EXPECT_EQ((std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 11}, {2, 11}, {3, 11}}), asked);
        EXPECT_EQ(readText(folder / "out.csv"), "the user's own file\n");
        EXPECT_FALSE(fs::exists(folder / "out.sqlite"));
    }
    // Going on to the end asks once per run and writes everything.
    std::uint64_t last = 0;
    ExperimentSettings settings;
    settings.out = (folder / "out.csv").string();
    settings.keepGoing = [&](std::uint64_t done, std::uint64_t) { return (last = done) > 0; };
    EXPECT_EQ(run(experiment, model, settings), std::nullopt);
    EXPECT_EQ(last, 11u);
    EXPECT_NE(readText(folder / "out.csv"), "the user's own file\n");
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

    const RunGrid grid(experiment);
    const ModelEntity& producer = model.entities()[1];
    const std::vector<RunSeries> runs = readSeriesOverRuns(*settings.db, producer, "TaxRate", 100);
    ASSERT_EQ(runs.size(), 4u);
    for (const RunSeries& read : runs) {
        const RunResult expected = model.run(grid.overrides(read.run), {OutputRow{1, "TaxRate"}});
        ASSERT_EQ(read.years, expected.years) << read.run;
        ASSERT_EQ(read.values.size(), expected.rows[0].size()) << read.run;
        for (std::size_t i = 0; i < read.values.size(); ++i) {
            if (std::isnan(expected.rows[0][i])) EXPECT_TRUE(std::isnan(read.values[i])) << read.run;
            else EXPECT_EQ(read.values[i], expected.rows[0][i]) << read.run;
        }
    }
    EXPECT_EQ(runs[0].run, 1u);
    EXPECT_EQ(runs[3].run, 4u);
    EXPECT_EQ(runs[0].years.size(), 2u);
    EXPECT_EQ(runs[3].years.size(), 5u);
    EXPECT_TRUE(std::isnan(runs[1].values[0]));

    // The first runs only; a government by its own name; nothing for a series not written.
    EXPECT_EQ(readSeriesOverRuns(*settings.db, producer, "TaxRate", 2).size(), 2u);
    EXPECT_EQ(readSeriesOverRuns(*settings.db, model.entities()[0], "Balance", 100).size(), 4u);
    EXPECT_TRUE(readSeriesOverRuns(*settings.db, producer, "Count", 100).empty());
    EXPECT_THROW(readSeriesOverRuns((folder / "none.sqlite").string(), producer, "TaxRate", 100), std::runtime_error);
}
