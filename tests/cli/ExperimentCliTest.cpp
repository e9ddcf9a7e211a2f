/*
 * Runs brennic-cli as a child process through the shell, then checks its exit status, the text it
 * writes to standard output and error, and the files it leaves. Each test works in its own scratch
 * folder. cli() quotes every argument, sends both streams to files in that folder and reads them
 * back. The tests cover bad command lines (status 2), --set against the same change made by hand
 * in the model file, the experiment and merge commands with shards and thread counts, and refusals
 * of bad or clashing files (status 1).
 */
#include "ScratchFolder.h"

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

// BRENNIC_EXAMPLES is a compile-time macro, so the example models are read in place from the
// source tree.
const std::string Archipelago = std::string(BRENNIC_EXAMPLES) + "/archipelago.xml";

std::string readText(const fs::path& path)
{
    // Binary mode keeps the bytes as written, so two CSV files compare equal only if they match
    // exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& name)
{
    // The experiment-cli- prefix keeps this suite's folders apart from the folders other suites
    // name.
    return processScratchFolder("experiment-cli-" + name);
}

struct Result {
    // Stays -1 when the child did not exit normally, for example when a signal killed it.
    int status = -1;
    std::string out, err;
};

Result cli(const std::vector<std::string>& arguments, const fs::path& dir)
{
    // Single quotes around the program and each argument make a path with spaces reach the program
    // as one word.
    std::string command = std::string("'") + BRENNIC_CLI + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Each call overwrites the stdout and stderr files, so a Result holds only that run's output.
    command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(dir / "stdout"), readText(dir / "stderr")};
}

// The model file with `from` replaced by `to` on the one line that holds `marker`.
std::string edited(std::string text, const std::string& marker, const std::string& from, const std::string& to)
{
    // The search for `from` starts at the marker. The check that it lies before the next newline
    // keeps the edit on the marker's own line. For example, TaxRate="0.1" is changed only on the
    // <Entity Name="Farm" line.
    const std::size_t line = text.find(marker);
    const std::size_t at = text.find(from, line);
    EXPECT_NE(line, std::string::npos);
    EXPECT_LT(at, text.find('\n', line));
    return text.replace(at, from.size(), to);
}

// Each case pairs a command line with the reason the program must print. That reason must open
// standard error, right after the "brennic-cli: " prefix, and the exit status must be 2.
TEST(ExperimentCommand, badCommandLinesExitWithTwoAndTheirReason)
{
    const fs::path dir = scratch("usage");
    for (const auto& [arguments, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"experiment"}, "no experiment file given"},
             {{"experiment", "a.xml"}, "experiment needs --out, --db or --summary"},
             {{"experiment", "a.xml", "b.xml", "--summary"}, "only one experiment file may be given"},
             {{"experiment", "a.xml", "--out", "o.csv", "--jobs", "0"}, "--jobs needs a whole number from 1 to 1024"},
             {{"experiment", "a.xml", "--out", "o.csv", "--shard", "2/2"}, "--shard needs I/N"},
             {{"experiment", "a.xml", "--out", "o.csv", "--shard", "1"}, "--shard needs I/N"},
             {{"experiment", "a.xml", "--csv", "o.csv"}, "unknown option --csv"},
             {{"merge", "out.csv"}, "merge needs the file to write and at least one part"},
             {{"a.xml", "--set", "Nordia.TaxRate"}, "--set \"Nordia.TaxRate\" is not ADDRESS=VALUE"}}) {
        Result result = cli(arguments, dir);
        EXPECT_EQ(result.status, 2) << reason;
        // rfind(text, 0) == 0 is a starts-with test: it matches only at position 0.
        EXPECT_EQ(result.err.rfind("brennic-cli: " + reason, 0), 0u) << result.err;
    }
}

TEST(SetOption, givesTheCsvOfTheSameChangeTypedIntoTheModelFile)
{
    const fs::path dir = scratch("set");
    struct Case {
        std::string assignment, marker, from, to;
    };
    // Each case pairs a --set assignment with the text edit that should have the same effect, such
    // as Nordia/Farm.TaxRate=0.3 against TaxRate="0.1" becoming "0.3" on Farm's line.
    for (const Case& change : std::vector<Case>{
             {"Nordia/Farm.TaxRate=0.3", "<Entity Name=\"Farm\"", "TaxRate=\"0.1\"", "TaxRate=\"0.3\""},
             {"Sudmark:WelfareMiners.Rate=0.5", "<Link Name=\"WelfareMiners\"", "Rate=\"1\"", "Rate=\"0.5\""},
             {"Nordia/Bakery#Bread.UnitPrice=2.5", "<Product Name=\"Bread\"", "UnitPrice=\"2\"", "UnitPrice=\"2.5\""},
             {"Settings.DataYears=50", "<Settings", "DataYears=\"100\"", "DataYears=\"50\""}}) {
        std::ofstream(dir / "edited.xml", std::ios::binary)
            << edited(readText(Archipelago), change.marker, change.from, change.to);
        // Running the hand-edited file gives the reference CSV that the --set run must match byte
        // for byte.
        ASSERT_EQ(cli({(dir / "edited.xml").string(), "--csv", (dir / "edited.csv").string()}, dir).status, 0);
        Result set = cli({Archipelago, "--set", change.assignment, "--csv", (dir / "set.csv").string(), "--save-model",
                          (dir / "kept.xml").string()},
                         dir);
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(readText(dir / "set.csv"), readText(dir / "edited.csv")) << change.assignment;
        // --save-model keeps the change.
        ASSERT_EQ(cli({(dir / "kept.xml").string(), "--csv", (dir / "kept.csv").string()}, dir).status, 0);
        EXPECT_EQ(readText(dir / "kept.csv"), readText(dir / "edited.csv")) << change.assignment;
    }
}

TEST(SetOption, anAddressTheModelLacksIsRefusedWithOneLineAndNothingWritten)
{
    const fs::path dir = scratch("set-refused");
    for (const char* assignment : {"Nordia/Nowhere.TaxRate=1", "Nordia/Farm.Colour=1", "Sudmark:Nothing.Rate=1"}) {
        Result result = cli({Archipelago, "--set", assignment, "--csv", (dir / "out.csv").string()}, dir);
        EXPECT_EQ(result.status, 1) << assignment;
        // Exactly one newline means the refusal is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // The address part before '=' must appear in the message, e.g. "Nordia/Farm.Colour" for
        // the second case.
        EXPECT_NE(result.err.find(std::string(assignment).substr(0, std::string(assignment).find('='))),
                  std::string::npos)
            << result.err;
        // A refused --set must leave no CSV behind.
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

TEST(ExperimentCommand, writesTheExamplesStudyAndRefusesABadFileWithOneLine)
{
    const fs::path dir = scratch("command");
    const std::string study = std::string(BRENNIC_EXAMPLES) + "/archipelago-study.xml";
    Result result = cli({"experiment", study, "--out", (dir / "study.csv").string(), "--db",
                         (dir / "study.sqlite").string(), "--summary", "--jobs", "2"},
                        dir);
    ASSERT_EQ(result.status, 0) << result.err;
    // Standard error is redirected to a file here, so no progress text may appear.
    EXPECT_TRUE(result.err.empty()) << "no progress when standard error is not a terminal";
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3 * 6);
    // The swept attribute gets its own column between scenario and period. Run 1 is the baseline
    // with TaxRate 0.05.
    EXPECT_EQ(readText(dir / "study.csv").rfind("run,scenario,Nordia/Farm.TaxRate,period,year,government,entity,kind,"
                                                "series,value,delta\n1,baseline,0.05,0,0,Nordia,Nordia,Government,",
                                                0),
              0u);
    EXPECT_TRUE(fs::exists(dir / "study.sqlite"));

    // Two shards merged, and one thread, write what two threads wrote.
    for (const char* shard : {"0/2", "1/2"}) {
        // shard[0] names the part: shard 0/2 writes part0.csv and shard 1/2 writes part1.csv.
        ASSERT_EQ(cli({"experiment", study, "--out", (dir / ("part" + std::string(1, shard[0]) + ".csv")).string(),
                       "--shard", shard},
                      dir)
                      .status,
                  0);
    }
    // The parts are given in reverse order, yet the merge must equal the two-thread file. So the
    // result cannot depend on the order of the parts on the command line.
    ASSERT_EQ(cli({"merge", (dir / "merged.csv").string(), (dir / "part1.csv").string(), (dir / "part0.csv").string()},
                  dir)
                  .status,
              0);
    EXPECT_EQ(readText(dir / "merged.csv"), readText(dir / "study.csv"));
    ASSERT_EQ(cli({"experiment", study, "--out", (dir / "one.csv").string(), "--jobs", "1"}, dir).status, 0);
    EXPECT_EQ(readText(dir / "one.csv"), readText(dir / "study.csv"));

    std::ofstream(dir / "bad.xml") << "<Experiment Model=\"" << Archipelago << "\">\n"
                                   << "  <Sweep Target=\"Nordia/Farm\" Attribute=\"TaxRat\" Values=\"1\"/>\n"
                                   << "</Experiment>\n";
    result = cli({"experiment", (dir / "bad.xml").string(), "--out", (dir / "bad.csv").string()}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find((dir / "bad.xml").string() + ":2: <Sweep> \"Nordia/Farm.TaxRat\""), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(dir / "bad.csv"));

    // An output over a file being read is refused before anything is run or written.
    fs::copy_file(study, dir / "study.xml");
    fs::copy_file(Archipelago, dir / "archipelago.xml");
    const std::string kept = readText(dir / "study.xml");
    // Each case names an output that is an input file or another output. The status must be 1, the
    // message must give the reason, and study.xml must be unchanged afterwards.
    for (const auto& [arguments, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"experiment", (dir / "study.xml").string(), "--out", (dir / "study.xml").string()},
              "is the experiment file being read"},
             {{"experiment", (dir / "study.xml").string(), "--db", (dir / "archipelago.xml").string()},
              "is the model file being read"},
             {{"experiment", (dir / "study.xml").string(), "--out", (dir / "x").string(), "--db", (dir / "x").string()},
              "both name"},
             {{"merge", (dir / "study.csv").string(), (dir / "study.csv").string()}, "is a part being merged"}}) {
        result = cli(arguments, dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_EQ(readText(dir / "study.xml"), kept);
    }
}

}  // namespace

TEST(ExperimentCommand, anExperimentGivenAsAModelIsPointedToTheExperimentCommand)
{
    const fs::path dir = scratch("as-model");
    const std::string study = std::string(BRENNIC_EXAMPLES) + "/archipelago-study.xml";
    // An experiment file given where a model is expected.
    Result result = cli({study, "--summary"}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.empty());
    // Two lines are expected: the model reader's own error, then a hint naming the experiment
    // command.
    EXPECT_EQ(result.err, "brennic-cli: " + study + ": line 4: the root element is <Experiment>, not <Settings>\n" +
                              "brennic-cli: " + study + " is an experiment; run it with: brennic-cli experiment " + study +
                              "\n");

    // One the experiment reader refuses too gets the model reader's line alone.
    std::ofstream(dir / "broken.xml") << "<Experiment Model=\"absent.xml\" Colour=\"red\"/>\n";
    // This file has an absent model and an unknown Colour attribute, so the experiment reader
    // refuses it too. Only the model reader's line is printed, with no hint.
    result = cli({(dir / "broken.xml").string()}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "brennic-cli: " + (dir / "broken.xml").string() +
                              ": line 1: the root element is <Experiment>, not <Settings>\n");
}
