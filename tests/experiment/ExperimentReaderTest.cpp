/*
 * Tests reading experiment files. readFrom writes a bare model, an optional design.csv and the
 * experiment text into a folder, then calls readExperiment, which yields either an Experiment or a
 * one-line reason. The tests check how RunGrid orders runs and derives their parameter values, and
 * the defaults of an empty experiment. They also check that each malformed element or design file
 * is refused with its file, line and reason. Finally, checkExperiment must refuse addresses that a
 * FormulaModel lacks.
 */
#include "ExperimentCheck.h"
#include "ExperimentReader.h"
#include "ExperimentTestSupport.h"
#include "RunGrid.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Writes the experiment text (and a design file) into a folder and reads it.
std::variant<Experiment, std::string> readFrom(const fs::path& folder, const std::string& text,
                                               const std::string& design = "")
{
    // The model is only "<Settings/>". Reading does not test addresses against the model; the last
    // test shows checkExperiment does that afterwards.
    writeText(folder / "model.xml", "<Settings/>");
    // An empty design string means no design file is written.
    if (!design.empty()) writeText(folder / "design.csv", design);
    writeText(folder / "study.xml", text);
    return readExperiment((folder / "study.xml").string());
}

TEST(ExperimentFile, theGridRunsScenariosThenSweepsInFileOrderThenDesignRows)
{
    const fs::path folder = scratchFolder("grid");
    auto read = readFrom(folder,
                         "<Experiment Model=\"model.xml\">\n"
                         "  <Scenario Name=\"base\"/>\n"
                         "  <Scenario Name=\"low\"><Set Target=\"G/P\" Attribute=\"TaxRate\" Value=\"0.1\"/></Scenario>\n"
                         "  <Sweep Target=\"G\" Link=\"Welfare\" Attribute=\"Rate\" Values=\"1, 2\"/>\n"
                         "  <Sweep Target=\"G/P\" Product=\"Bread\" Attribute=\"UnitPrice\" From=\"0.1\" To=\"0.3\" Step=\"0.1\"/>\n"
                         "  <Design File=\"design.csv\"/>\n"
                         "</Experiment>\n",
                         // As a spreadsheet saves "CSV UTF-8": a byte order mark first.
                         "\xEF\xBB\xBF\"G/C.Count\",Settings.DataYears\r\n10,5\r\n\r\n20 , 6\r\n");
    ASSERT_TRUE(std::holds_alternative<Experiment>(read)) << std::get<std::string>(read);
    const Experiment& experiment = std::get<Experiment>(read);
    EXPECT_EQ(experiment.modelPath, (folder / "model.xml").string());
    EXPECT_EQ(experiment.name, "study");

    const RunGrid grid(experiment);
    // Two scenarios times two Welfare rates times three UnitPrice points (0.1, 0.2, 0.3) times two
    // design rows give 24 runs.
    ASSERT_EQ(grid.runCount(), 2u * 2 * 3 * 2);
    ASSERT_EQ(grid.parameters().size(), 4u);
    // The parameters are the sweeps in file order, then the design columns. A link is written
    // "G:Welfare.Rate" and a product "G/P#Bread.UnitPrice".
    EXPECT_EQ(formatAddress(grid.parameters()[0]), "G:Welfare.Rate");
    EXPECT_EQ(formatAddress(grid.parameters()[1]), "G/P#Bread.UnitPrice");
    EXPECT_EQ(formatAddress(grid.parameters()[2]), "G/C.Count");
    EXPECT_EQ(formatAddress(grid.parameters()[3]), "Settings.DataYears");
    // Points of a stepped sweep are From + k * Step, not sums that drift.
    EXPECT_EQ(grid.parameterValues(1), (std::vector<double>{1, 0.1, 10, 5}));
    // Runs count from 1, and the design row varies fastest, then the stepped sweep, then the first
    // sweep, then the scenario. Run 2 takes the second design row, whose "20 , 6" is read despite
    // the spaces, while run 3 moves to the next step.
    EXPECT_EQ(grid.parameterValues(2), (std::vector<double>{1, 0.1, 20, 6}));
    EXPECT_EQ(grid.parameterValues(3), (std::vector<double>{1, 0.1 + 0.1, 10, 5}));
    EXPECT_EQ(grid.parameterValues(6), (std::vector<double>{1, 0.1 + 2 * 0.1, 20, 6}));
    // Run 7 is the first run with Rate 2, after 3 steps times 2 design rows.
    EXPECT_EQ(grid.parameterValues(7), (std::vector<double>{2, 0.1, 10, 5}));
    EXPECT_EQ(grid.parameterValues(13), grid.parameterValues(1));
    // scenarioOf counts from 0: runs 1 to 12 belong to scenario 0 and runs 13 to 24 to scenario 1.
    EXPECT_EQ(grid.scenarioOf(12), 0u);
    EXPECT_EQ(grid.scenarioOf(13), 1u);
    // Run 17 in the second scenario has the same parameters as run 17 - 12 = 5 in the first, which
    // is its baseline.
    EXPECT_EQ(grid.baselineOf(17), 5u);

    // Run 14 is in the "low" scenario, whose one Set comes first, followed by the four parameters.
    // starts[4] is DataYears 6, from the second design row.
    const RunOverrides overrides = grid.overrides(14);
    ASSERT_EQ(overrides.starts.size(), 5u);  // the scenario's, then the parameters
    EXPECT_EQ(overrides.starts[0].attribute, "TaxRate");
    EXPECT_EQ(overrides.starts[4].value, 6);
}

TEST(ExperimentFile, withoutScenariosOneBaselineRunsAndOutputHasItsDefaults)
{
    const fs::path folder = scratchFolder("defaults");
    auto read = readFrom(folder, "<Experiment Model=\"model.xml\" Name=\"plain\"/>");
    ASSERT_TRUE(std::holds_alternative<Experiment>(read)) << std::get<std::string>(read);
    const Experiment& experiment = std::get<Experiment>(read);
    // With no Scenario element a single "baseline" scenario is made, and Output defaults to three
    // series for every entity.
    ASSERT_EQ(experiment.scenarios.size(), 1u);
    EXPECT_EQ(experiment.scenarios[0].name, "baseline");
    EXPECT_EQ(experiment.output.series, (std::vector<std::string>{"Balance", "Count", "TotalCash"}));
    EXPECT_TRUE(experiment.output.allEntities);
    EXPECT_EQ(RunGrid(experiment).runCount(), 1u);

    // Steps of 0.1 from 0 to 1 end at 1 despite the rounding of 0.1.
    read = readFrom(folder, "<Experiment Model=\"model.xml\"><Sweep Target=\"G\" Attribute=\"MaxCash\" From=\"0\" "
                            "To=\"1\" Step=\"0.1\"/></Experiment>");
    ASSERT_TRUE(std::holds_alternative<Experiment>(read));
    // Eleven points, the last equal to 10 * 0.1, as From + 10 * Step rather than ten additions.
    EXPECT_EQ(std::get<Experiment>(read).sweeps[0].points.size(), 11u);
    EXPECT_EQ(std::get<Experiment>(read).sweeps[0].points.back(), 10 * 0.1);
}

TEST(ExperimentFile, everyKindOfBadFileIsRefusedWithItsLineAndAddress)
{
    const fs::path folder = scratchFolder("bad");
    struct Case {
        std::string body;  // the elements inside <Experiment>, starting on line 2
        std::string line;
        std::string reason;
    };
    const std::string shock = "<Scenario Name=\"s\">\n<Shock Target=\"G/P\" Series=";
    for (const Case& bad : std::vector<Case>{
             {"<Bogus/>", "2", "<Bogus> is not an element of an Experiment"},
             {"<Scenario Name=\"s\">\n<Unset/></Scenario>", "3", "<Unset> is not an element of a Scenario"},
             {"<Sweep Target=\"G\" Attribute=\"Rate\" Valus=\"1\"/>", "2", "has no attribute \"Valus\""},
             {"<Scenario Name=\"s\"><Set Target=\"G/P/Q\" Attribute=\"TaxRate\" Value=\"1\"/></Scenario>", "2",
              "is not a starting value's address"},
             {"<Scenario Name=\"s\"><Set Target=\"G/P\" Attribute=\"TaxRate\" Value=\"0.2x\"/></Scenario>", "2",
              "\"G/P.TaxRate\": Value \"0.2x\" is not a number"},
             {"<Scenario Name=\"s\"><Set Target=\"G\" Attribute=\"MaxCash\"/></Scenario>", "2",
              "needs the attribute \"Value\""},
             {"<Scenario Name=\"s\"/><Scenario Name=\"s\"/>", "2", "the scenario name \"s\" is given twice"},
             {shock + "\"Balance\" From=\"1\" Value=\"1\"/></Scenario>", "3",
              "\"G/P@Balance\": a shock replaces only PopulationGrowth"},
             {shock + "\"TaxRate\" From=\"-1\" Value=\"1\"/></Scenario>", "3", "From \"-1\" is not a period"},
             {shock + "\"TaxRate\" From=\"5\" To=\"4\" Value=\"1\"/></Scenario>", "3", "To comes before From"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" Values=\" \"/>", "2", "\"G.MaxCash\": the sweep has no points"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" From=\"1\" To=\"0\" Step=\"1\"/>", "2", "the sweep has no points"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" From=\"0\" To=\"1\" Step=\"0\"/>", "2", "Step not 0"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" Values=\"1\" Step=\"1\"/>", "2", "either Values or From"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" From=\"0\" To=\"1e9\" Step=\"1\"/>", "2", "more than 1000000 points"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" From=\"0\" To=\"1000\" Step=\"1\"/>\n"
              "<Sweep Target=\"G\" Attribute=\"Balance\" From=\"0\" To=\"1000\" Step=\"1\"/>",
              "1", "more than 1000000 runs"},
             {"<Sweep Target=\"G\" Attribute=\"MaxCash\" Values=\"1\"/>\n<Sweep Target=\"G\" Attribute=\"MaxCash\" Values=\"2\"/>",
              "3", "\"G.MaxCash\" is swept twice"},
             {"<Output Series=\"Balance,,Count\"/>", "2", "has an empty name"},
             {"<Output Entities=\"G/\"/>", "2", "empty name"},
             {"\n<Output Flows=\"wages, bribes\"/>", "3", "Flows \"wages, bribes\": no transaction \"bribes\""},
             {"<Design File=\"absent.csv\"/>", "2", "absent.csv"},
         }) {
        auto read = readFrom(folder, "<Experiment Model=\"model.xml\">\n" + bad.body + "\n</Experiment>\n");
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << bad.body;
        const std::string& message = std::get<std::string>(read);
        // The message must begin with the study's path and the line, as "path:line: ".
        EXPECT_EQ(message.rfind((folder / "study.xml").string() + ":" + bad.line + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(bad.reason), std::string::npos) << message;
        // Every reason fits on a single line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }

    // An unclosed <Sweep> makes the file fail as XML before any element is looked at.
    auto read = readFrom(folder, "<Experiment Model=\"model.xml\">\n<Sweep\n</Experiment>");
    EXPECT_NE(std::get<std::string>(read).find("not well-formed XML"), std::string::npos);
    read = readFrom(folder, "<Settings/>");
    EXPECT_NE(std::get<std::string>(read).find(":1: <Settings> is not an experiment"), std::string::npos);
    // A missing experiment file is refused with a message that names it.
    EXPECT_NE(std::get<std::string>(readExperiment((folder / "none.xml").string())).find("none.xml"), std::string::npos);
}

TEST(ExperimentFile, badDesignFilesAreRefusedWithTheirOwnLine)
{
    const fs::path folder = scratchFolder("design");
    const std::string experiment = "<Experiment Model=\"model.xml\">\n<Design File=\"design.csv\"/>\n</Experiment>";
    const std::string design = (folder / "design.csv").string();
    for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
             {"G.MaxCash,G/P\n1,2\n", design + ":1: the column \"G/P\" is not a starting value's address"},
             {"G.MaxCash,G.MaxCash\n1,2\n", design + ":1: the column \"G.MaxCash\" is given twice"},
             {"G.MaxCash;G.Balance\n1;2\n", design + ":1: the column \"G.MaxCash;G.Balance\""},
             {"G.MaxCash;G.Balance\n1;2\n", "(cells are separated by commas, and this line has semicolons)"},
             {"G.MaxCash,G.Balance\n1,2\n3\n", design + ":3: the row has 1 cells, the header 2"},
             {"G.MaxCash\n1\nx\n", design + ":3: \"G.MaxCash\": \"x\" is not a number"},
             {"G.MaxCash\n", design + ": the design file has no rows"},
             {"\n\n", design + ": the design file has no header line"}}) {
        auto read = readFrom(folder, experiment, text);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << text;
        const std::string& message = std::get<std::string>(read);
        EXPECT_NE(message.find(reason.starts_with("(") ? reason : ":2: <Design> " + reason), std::string::npos)
            << message;
    }
}

TEST(ExperimentFile, addressesTheModelLacksAreRefusedBeforeAnyRun)
{
    const fs::path folder = scratchFolder("model-check");
    // These files read without error; only checkExperiment, given a default-constructed
    // FormulaModel, refuses them.
    const FormulaModel model;
    struct Case {
        std::string body;
        std::string expected;
    };
    // The DataYears sweep holds a 0, and a 0 is refused as too few years.
    for (const Case& bad : std::vector<Case>{
             {"<Scenario Name=\"s\">\n<Set Target=\"G/X\" Attribute=\"TaxRate\" Value=\"1\"/></Scenario>",
              ":3: <Set> \"G/X.TaxRate\": no such entity"},
             {"<Sweep Target=\"G\" Attribute=\"Bogus\" Values=\"1\"/>", ":2: <Sweep> \"G.Bogus\": no attribute"},
             {"<Sweep Target=\"Settings\" Attribute=\"DataYears\" Values=\"3,2,0,4\"/>",
              ":2: <Sweep> \"Settings.DataYears\": too few years"},
             {"<Output Entities=\"G/Q\"/>", ":2: <Output> \"G/Q\": the model has no such entity"},
             {"<Output Series=\"Wages\" Entities=\"G,G/C\"/>", ":2: <Output> the series \"Wages\" is held by none"},
         }) {
        auto read = readFrom(folder, "<Experiment Model=\"model.xml\">\n" + bad.body + "\n</Experiment>\n");
        ASSERT_TRUE(std::holds_alternative<Experiment>(read)) << std::get<std::string>(read);
        auto problem = checkExperiment(std::get<Experiment>(read), model);
        ASSERT_TRUE(problem.has_value()) << bad.body;
        EXPECT_NE(problem->find(bad.expected), std::string::npos) << *problem;
    }
}

}  // namespace
