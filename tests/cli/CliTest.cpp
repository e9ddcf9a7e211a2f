/*
 * Runs the built command-line tool through the shell and checks its exit codes, messages and
 * output files. Bad command lines give 2 with the reason and the usage, bad inputs or outputs give
 * 1 with one line naming the file, and other runs give 0. run single-quotes each argument,
 * redirects stdout and stderr into one scratch folder made once per process, and reads them back,
 * so successive runs overwrite the same two files. Output tests compare written files with golden
 * files or with each other. The all-digits tests parse CSV cells to check that full-precision
 * numbers round to the six-digit ones.
 */
#include "NumberFormat.h"
#include "Version.h"
#include "ScratchFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <unistd.h>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string scratch()
{
    // The static makes the folder once per process, and every run's captured output and every
    // output file of these tests lands in it.
    static const std::string directory = processScratchFolder("cli-tests").string();
    return directory;
}

std::string data(const std::string& name) { return std::string(BRENNIC_TEST_DATA) + "/" + name; }
std::string example(const std::string& name) { return std::string(BRENNIC_EXAMPLES) + "/" + name; }

// Runs the built tool with the arguments as given (each quoted for the shell).
Result run(const std::vector<std::string>& arguments)
{
    std::string command = std::string("'") + BRENNIC_CLI + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    std::string out = scratch() + "/stdout";
    std::string err = scratch() + "/stderr";
    command += " >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    Result result;
    // -1 for a run that did not exit normally; otherwise the tool's exit code.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

int lines(const std::string& text)
{
    // Counts newlines, so a message of one terminated line counts as 1.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CliUsage, badCommandLinesExitWithTwoTheReasonAndTheUsage)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // Each case is a command line and the reason that the error output must begin with.
    for (const Case& bad : std::vector<Case>{
             {{}, "no model file given"},
             {{"--summary"}, "no model file given"},
             {{"a.xml", "b.xml"}, "only one model file may be given"},
             {{"a.xml", "--bogus"}, "unknown option --bogus"},
             {{"--bogus", "a.xml"}, "unknown option --bogus"},
             {{"a.xml", "-5"}, "unknown option -5"},
             {{"-5"}, "unknown option -5"},
             {{"a.xml", "--csv"}, "--csv needs a value"},
             {{"a.xml", "--calculate", "x"}, "--calculate needs a whole number from 0 to 1000, not \"x\""},
             {{"a.xml", "--calculate", "-1"}, "--calculate needs a whole number from 0 to 1000, not \"-1\""},
             {{"a.xml", "--calculate", "1001"}, "--calculate needs a whole number from 0 to 1000, not \"1001\""},
             {{"a.xml", "--size", "0x10"}, "--size needs WIDTHxHEIGHT"}}) {
        Result result = run(bad.arguments);
        EXPECT_EQ(result.status, 2) << bad.reason;
        // rfind at position 0 checks that stderr starts with the tool's name and the reason.
        EXPECT_EQ(result.err.rfind("brennic-cli: " + bad.reason, 0), 0u) << result.err;
        EXPECT_NE(result.err.find("\nusage: brennic-cli MODEL.xml"), std::string::npos) << result.err;
        // Only the main usage is shown, not the experiment subcommand's.
        EXPECT_EQ(result.err.find("usage: brennic-cli experiment"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    // A subcommand's mistake shows that command's usage alone.
    for (const auto& [arguments, usage] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"experiment", "s.xml", "--jobs", "0"}, "usage: brennic-cli experiment EXPERIMENT.xml"},
             {{"experiment", "s.xml"}, "usage: brennic-cli experiment EXPERIMENT.xml"},
             {{"merge", "out.csv"}, "usage: brennic-cli merge OUT PART..."}}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 2);
        // The reason's line, then the usage.
        EXPECT_EQ(result.err.substr(result.err.find('\n') + 1).rfind(usage, 0), 0u) << result.err;
        // A second "usage:" after the first would mean more than one usage text was printed.
        EXPECT_EQ(result.err.find("usage:", result.err.find("usage:") + 1), std::string::npos) << result.err;
    }
}

TEST(CliUsage, helpPrintsTheUsageAndDoesNothingElse)
{
    const std::string csv = scratch() + "/help.csv";
    // Help wins wherever it appears, even after an unknown option or alongside an asked-for
    // output, and the CSV is not written.
    for (auto arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {example("worked.xml"), "--csv", csv, "--help"}, {"--bogus", "-h"}}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind("usage: brennic-cli MODEL.xml", 0), 0u) << result.out;
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(csv));
}

TEST(CliUsage, versionNamesTheVersionAndRevisionAndDoesNothingElse)
{
    const std::string csv = scratch() + "/version.csv";
    // --version likewise wins over an unknown option and over outputs, and prints only the version
    // line.
    for (auto arguments : std::vector<std::vector<std::string>>{
             {"--version"}, {example("worked.xml"), "--csv", csv, "--version"}, {"--bogus", "--version"}}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "brennic-cli " + brennicVersion() + " (revision " + brennicRevision() + ")\n");
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(csv));
    // Asking for both, help wins: it lists --version among the rest.
    EXPECT_EQ(run({"--version", "--help"}).out.rfind("usage: brennic-cli MODEL.xml", 0), 0u);
}

TEST(CliFailures, everyBadInputExitsWithOneAndOneLineNamingTheFile)
{
    struct Case {
        std::string model;
        std::string reason;
    };
    // Each bad model must fail with exit 1, one error line naming the file and the reason, and
    // nothing on stdout.
    for (const Case& bad : {Case{data("absent.xml"), "No such file or directory"},
                            Case{data("model.txt"), "extension must be .xml"},
                            Case{data("malformed.xml"), "not well-formed XML (line 2)"},
                            Case{data("wrong_root.xml"), "the root element is <Entity>, not <Settings>"},
                            Case{data("hostile.xml"), "Link \"DataCount\" 1000000000 is outside 0..1000000"}}) {
        Result result = run({bad.model, "--summary"});
        EXPECT_EQ(result.status, 1) << bad.model;
        EXPECT_EQ(lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(bad.model), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(bad.reason), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(CliFailures, unwritableOutputsExitWithOneNamingTheFile)
{
    for (const char* option : {"--csv", "--save", "--save-model"}) {
        // A directory that does not exist, so each output option fails when the file is created.
        std::string target = "/nonexistent-directory/out";
        Result result = run({example("worked.xml"), option, target});
        EXPECT_EQ(result.status, 1) << option;
        EXPECT_EQ(lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(target + ": cannot create: No such file or directory"), std::string::npos)
            << result.err;
    }
}

TEST(CliOutputs, writesTheExportPictureAndModelFileOfTheWorkedExample)
{
    std::string csv = scratch() + "/worked.csv";
    std::string picture = scratch() + "/picture.xml";
    std::string model = scratch() + "/model.xml";
    // The CSV and the saved picture are compared with golden files; the saved model is checked by
    // reading it back below.
    Result result = run({example("worked.xml"), "--csv", csv, "--save", picture, "--save-model", model,
                         "--calculate", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty());
    std::string golden = std::string(BRENNIC_TEST_DATA) + "/../../document/data/golden/";
    EXPECT_EQ(readText(csv), readText(golden + "worked.csv"));
    EXPECT_EQ(readText(picture), readText(golden + "worked.save.xml"));

    std::string again = scratch() + "/again.csv";
    // Reopening the saved model must give the same CSV as the run that saved it.
    ASSERT_EQ(run({model, "--csv", again}).status, 0);
    EXPECT_EQ(readText(again), readText(csv));
}

TEST(CliOutputs, summaryShowsEachGovernmentsLastPeriod)
{
    Result result = run({example("worked.xml"), "--summary"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Amounts have thousands separators and two decimals, in padded columns.
    EXPECT_EQ(result.out, "Government  TotalCash     Count         Balance\n"
                          "G1          1,250.00      100.00        0.00\n"
                          "MaxTotalCash 1,250.00\n");
}

// A CSV's cells, line by line.
std::vector<std::vector<std::string>> cellsOf(const std::string& text)
{
    std::vector<std::vector<std::string>> cells;
    // Splits each line on every comma; quoted fields get no special handling.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        cells.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) cells.back().push_back(field);
    }
    return cells;
}

// The same cells, but every number in the fewest digits that read back as exactly it,
// where the six-digit file has it rounded; labels and period numbers as they were.
void expectTheSameNumbersInFull(const std::string& allText, const std::string& sixText, const std::string& name)
{
    const auto all = cellsOf(allText);
    const auto six = cellsOf(sixText);
    ASSERT_EQ(all.size(), six.size()) << name;
    std::size_t longer = 0;
    for (std::size_t line = 0; line < all.size(); ++line) {
        ASSERT_EQ(all[line].size(), six[line].size()) << name << ":" << line + 1;
        for (std::size_t c = 0; c < all[line].size(); ++c) {
            const std::string& full = all[line][c];
            char* end = nullptr;
            const double value = std::strtod(full.c_str(), &end);
            // The header line, empty cells and cells that do not parse wholly as a number must
            // match exactly.
            if (line == 0 || full.empty() || *end != '\0' || end == full.c_str()) {
                EXPECT_EQ(full, six[line][c]) << name << ":" << line + 1;
                continue;
            }
            // formatGeneral6 of the full value must give the six-digit cell, and formatShortest
            // must give back the full text, so the full cell is the shortest form that reads back
            // exactly.
            EXPECT_EQ(formatGeneral6(value), six[line][c]) << name << ":" << line + 1 << ": " << full;
            EXPECT_EQ(formatShortest(value), full);
            longer += full.size() > six[line][c].size();
        }
    }
    // More than 100 cells must be longer in full, so the test cannot pass on files whose numbers
    // all fit in six digits.
    EXPECT_GT(longer, 100u) << name;
}

TEST(CliOutputs, allDigitsWritesTheSameNumbersInFullWhereverTheCsvIsMade)
{
    const std::string dir = scratch();
    // --csv alone is made as the run goes; with --flows, from the finished run.
    ASSERT_EQ(run({example("archipelago.xml"), "--csv", dir + "/alone.csv", "--all-digits"}).status, 0);
    ASSERT_EQ(run({example("archipelago.xml"), "--csv", dir + "/all.csv", "--flows", dir + "/all-flows.csv",
                   "--all-digits"}).status, 0);
    ASSERT_EQ(run({example("archipelago.xml"), "--csv", dir + "/six.csv", "--flows", dir + "/six-flows.csv"}).status, 0);
    // The CSV made as the run goes and the one made from the finished run must be byte-identical.
    EXPECT_EQ(readText(dir + "/alone.csv"), readText(dir + "/all.csv"));
    expectTheSameNumbersInFull(readText(dir + "/all.csv"), readText(dir + "/six.csv"), "all.csv");
    expectTheSameNumbersInFull(readText(dir + "/all-flows.csv"), readText(dir + "/six-flows.csv"), "all-flows.csv");

    // An experiment's values, deltas, years and swept values likewise, the same bytes
    // from one thread as from two shards merged.
    const std::string study = example("archipelago-study.xml");
    ASSERT_EQ(run({"experiment", study, "--out", dir + "/study-six.csv", "--quiet"}).status, 0);
    ASSERT_EQ(run({"experiment", study, "--out", dir + "/study-all.csv", "--all-digits", "--jobs", "1"}).status, 0);
    // Shards 0/2 and 1/2 each write a part. Merged, they must give the same bytes as the
    // one-thread run.
    for (const char* shard : {"0", "1"})
        ASSERT_EQ(run({"experiment", study, "--out", dir + "/part" + shard + ".csv", "--all-digits", "--shard",
                       std::string(shard) + "/2"}).status, 0);
    ASSERT_EQ(run({"merge", dir + "/merged.csv", dir + "/part0.csv", dir + "/part1.csv"}).status, 0);
    EXPECT_EQ(readText(dir + "/merged.csv"), readText(dir + "/study-all.csv"));
    expectTheSameNumbersInFull(readText(dir + "/study-all.csv"), readText(dir + "/study-six.csv"), "study-all.csv");
    // The third swept rate, 0.05 + 2 x 0.05, as the run had it.
    EXPECT_NE(readText(dir + "/study-all.csv").find(",0.15000000000000002,"), std::string::npos);
}

TEST(CliOutputs, unresolvedNamesArePrintedOneLineEachAndTheRunGoesOn)
{
    Result result = run({data("unresolved.xml"), "--summary"});
    EXPECT_EQ(result.status, 0);
    // Each unresolved link is reported on its own stderr line, and the exit is still 0.
    EXPECT_EQ(result.err, "Link Not found!: C1 G1 Shop\nLink Not found!: Bread G1 Baker\n");
    EXPECT_NE(result.out.find("G1 "), std::string::npos);

    // Asked for the CSV alone, the tool writes it straight from its run: the same lines.
    const std::string csv = scratch() + "/unresolved.csv";
    Result csvOnly = run({data("unresolved.xml"), "--csv", csv});
    EXPECT_EQ(csvOnly.status, 0);
    EXPECT_EQ(csvOnly.err, result.err);
    const std::string viaDocument = scratch() + "/unresolved-document.csv";
    // With --calculate the CSV is made through the document, and it must equal the one written
    // straight from the run.
    ASSERT_EQ(run({data("unresolved.xml"), "--csv", viaDocument, "--calculate", "1"}).status, 0);
    EXPECT_EQ(readText(csv), readText(viaDocument));
}

TEST(CliFailures, anOutputOverTheModelOrNamedTwiceIsRefusedBeforeAnythingIsWritten)
{
    const std::string model = scratch() + "/kept.xml";
    std::filesystem::copy_file(example("worked.xml"), model, std::filesystem::copy_options::overwrite_existing);
    const std::string original = readText(model);
    const std::string csv = scratch() + "/first.csv";
    // Three clashes: the CSV over the model, the saved model over the model, and one path given to
    // two outputs.
    for (auto arguments : std::vector<std::vector<std::string>>{
             {model, "--csv", model}, {model, "--save", csv, "--save-model", model},
             {model, "--csv", csv, "--save", csv}}) {
        // The CSV is removed before each run, so its absence afterwards shows that nothing was
        // written.
        std::filesystem::remove(csv);
        Result result = run(arguments);
        EXPECT_EQ(result.status, 2) << arguments.back();
        EXPECT_EQ(lines(result.err), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(csv)) << "nothing is written";
        EXPECT_EQ(readText(model), original);
    }
    // The refusal names the clash with the model file being read.
    EXPECT_NE(run({model, "--csv", model}).err.find("is the model file being read"), std::string::npos);

}

}  // namespace
