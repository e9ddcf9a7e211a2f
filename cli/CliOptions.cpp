/*
 * Parses brennic-cli's command line with CLI11 into one of the CliCommand alternatives, and builds
 * the usage text from the same option declarations. makeApp declares the model options on the
 * top-level app and adds the experiment and merge subcommands. Option callbacks write straight
 * into a Commands value and throw Refused when they reject a value. parseCliOptions answers --help
 * and --version before any parsing, then runs CLI11 and turns its errors into a UsageError tagged
 * with the command that was meant. Finally it applies the checks CLI11 does not make: leftover
 * arguments, missing files and required outputs.
 */
#include "CliOptions.h"

#include "ModelAddress.h"
#include "Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

namespace {

// A value an option's own check refused; the reason is shown above the usage.
struct Refused {
    std::string reason;
};

using Check = std::function<std::optional<std::string>(const std::string&)>;

// An option taking one value; the last of repeated values counts, as it always has.
CLI::Option* addValue(CLI::App& app, const std::string& name, const std::string& valueName,
                      const std::string& description, Check check)
{
    // When the option is repeated, the last value is the one checked and stored. A rejected value
    // is thrown as Refused, which parseCliOptions catches apart from CLI11's own errors.
    return app
        .add_option_function<std::string>(
            name,
            [check](const std::string& value) {
                if (auto reason = check(value)) throw Refused{*reason};
            },
            description)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Captures `target` by reference, so the target must outlive the app. The Commands fields do, in
// both parseCliOptions and cliUsage. This check never refuses.
std::function<std::optional<std::string>(const std::string&)> into(std::optional<std::string>& target)
{
    return [&target](const std::string& value) {
        target = value;
        return std::optional<std::string>();
    };
}

std::optional<std::string> setCalculate(CliOptions& options, const std::string& text)
{
    int runs = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), runs);
    // from_chars rejects empty text and a leading '+'. The end-pointer test rejects trailing text
    // such as "3x". A "-1" parses but fails the range test, as does "1001".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || runs < 0
        || runs > MaxCalculateRuns) {
        return "--calculate needs a whole number from 0 to " + std::to_string(MaxCalculateRuns)
               + ", not \"" + text + "\"";
    }
    options.calculate = runs;
    return std::nullopt;
}

std::optional<std::string> setFlowsTable(CliOptions& options, const std::string& text)
{
    int32_t period = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), period);
    // No upper bound here: the period is checked against the run only once the model is loaded.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || period < 0)
        return "--flows-table needs a period, a whole number from 0, not \"" + text + "\"";
    options.flowsTable = period;
    return std::nullopt;
}

std::optional<std::string> checkChartSeries(const std::string& text)
{
    // Only validates the address; the option keeps the original text, not the parsed address.
    AddressParse<SeriesAddress> parsed = parseSeriesAddress(text);
    if (auto* why = std::get_if<std::string>(&parsed)) return "--chart-series: " + *why;
    return std::nullopt;
}

// The options of `brennic-cli MODEL.xml`, in the order the usage lists them. An option is
// declared here once, with its description; the usage text is made from these.
void addModelOptions(CLI::App& app, CliOptions& o)
{
    // The order of these calls is the order of the usage lines, since usageOf walks the options as
    // declared.
    app.add_option("model", o.model, "the model file");
    addValue(app, "--csv", "FILE", "writes every series and link flow as CSV", into(o.csv));
    addValue(app, "--save", "FILE", "writes the reduced XML picture of the model", into(o.save));
    addValue(app, "--save-model", "FILE", "writes the complete model file", into(o.saveModel));
    addValue(app, "--calculate", "N",
             "runs the simulation N more times (0 to " + std::to_string(MaxCalculateRuns) + ")",
             [&o](const std::string& v) { return setCalculate(o, v); });
    app.add_flag("--summary", o.summary, "prints each government's last-period totals");
    app.add_flag("--audit", o.audit, "accounts for the change of all money in each period");
    addValue(app, "--flows", "FILE", "writes every period's money-flow matrices as tidy CSV rows", into(o.flows));
    // Without the flag, digits keeps its default of six.
    app.add_flag_callback("--all-digits", [&o] { o.digits = CsvDigits::All; },
                          "--csv and --flows numbers with every digit, not six: each reads back exactly");
    addValue(app, "--flows-table", "PERIOD", "prints that period's money-flow matrix of each economy",
             [&o](const std::string& v) { return setFlowsTable(o, v); });
    addValue(app, "--png-diagram", "FILE", "draws the relationship diagram as the view starts, as PNG",
             into(o.pictures.diagram));
    addValue(app, "--png-timegraph", "FILE", "draws the time graph as the view starts, as PNG",
             into(o.pictures.timeGraph));
    addValue(app, "--size", "WxH", "size of those pictures in pixels (default 1024x768)",
             [&o](const std::string& v) { return setPictureSize(o.pictures, v); });
    app.add_flag("--fit-timegraph", o.pictures.fitTimeGraph, "zooms and pans the time graph to fill its picture");
    addValue(app, "--chart", "FILE", "draws the chart of series in currency, as PNG or SVG by the name",
             into(o.pictures.chart));
    // Each occurrence takes one address, and all occurrences are kept in command-line order. For
    // example, two --chart-series options give two entries. One bad address refuses the whole
    // command line.
    app.add_option_function<std::vector<std::string>>(
           "--chart-series",
           [&o](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   if (auto reason = checkChartSeries(v)) throw Refused{*reason};
                   o.pictures.chartSeries.push_back(v);
               }
           },
           "a series to chart, as ENTITY@Series (repeatable; default: what the time graph shows)")
        ->type_name("ADDRESS")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option_function<std::vector<std::string>>(
           "--set",
           [&o](const std::vector<std::string>& assignments) {
               for (const std::string& text : assignments) {
                   auto start = parseAssignment(text);
                   // The parser's reason is prefixed with "--set" so the message names the option.
                   if (auto* reason = std::get_if<std::string>(&start)) throw Refused{"--set " + *reason};
                   o.starts.push_back(std::get<StartValue>(start));
               }
           },
           "a starting value, as if the model file gave it; repeatable")
        ->type_name("ADDRESS=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The empty case is tested explicitly besides from_chars' error. An unsigned parse rejects a
// leading '-'. On a range failure `value` already holds the parsed number.
std::optional<std::string> setWhole(const std::string& option, const std::string& text, std::uint64_t low,
                                    std::uint64_t high, std::uint64_t& value)
{
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low
        || value > high) {
        return option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high)
               + ", not \"" + text + "\"";
    }
    return std::nullopt;
}

std::optional<std::string> setShard(ExperimentCommand& c, const std::string& text)
{
    const std::size_t slash = text.find('/');
    const std::string reason = "--shard needs I/N with N from 1 to " + std::to_string(MaxShards)
                               + " and I from 0 to N-1, not \"" + text + "\"";
    // The count is parsed first, so the index's upper bound N-1 uses the new count. The || stops
    // there when the count fails. Example: "2/3" gives count 3 and index 2, which is accepted;
    // "3/3" is refused. The option name is left empty because the combined reason replaces the
    // message.
    if (slash == std::string::npos || setWhole("", text.substr(slash + 1), 1, MaxShards, c.shardCount)
        || setWhole("", text.substr(0, slash), 0, c.shardCount - 1, c.shardIndex)) {
        return reason;
    }
    return std::nullopt;
}

void addExperimentOptions(CLI::App& app, ExperimentCommand& c)
{
    app.add_option("experiment", c.experiment, "the experiment file");
    addValue(app, "--out", "FILE.csv", "writes every run's results as one tidy CSV", into(c.out));
    addValue(app, "--db", "FILE.sqlite", "writes them as a SQLite database", into(c.db));
    // The lowest value accepted is 1; the command's default of 0, meaning the machine's cores,
    // cannot be given explicitly.
    addValue(app, "--jobs", "N", "runs on N threads (default: the machine's cores)", [&c](const std::string& v) {
        std::uint64_t jobs = 0;
        auto reason = setWhole("--jobs", v, 1, MaxJobs, jobs);
        c.jobs = static_cast<unsigned>(jobs);
        return reason;
    });
    addValue(app, "--shard", "I/N", "runs and writes only the runs whose number is I modulo N",
             [&c](const std::string& v) { return setShard(c, v); });
    app.add_flag("--summary", c.summary, "prints each run's governments' last TotalCash");
    app.add_flag("--quiet", c.quiet, "prints no progress");
    app.add_flag_callback("--all-digits", [&c] { c.digits = CsvDigits::All; },
                          "--out numbers with every digit, not six: each reads back exactly");
}

void addMergeOptions(CLI::App& app, MergeCommand& m)
{
    // Positionals fill in declaration order: the first file is the output, and every later one is
    // a part.
    app.add_option("out", m.out, "the joined file");
    app.add_option("parts", m.parts, "the shards' files");
}

// The name of the option a CLI11 error is about, when its message starts with one.
std::string optionNamed(const CLI::App& app, const std::string& message)
{
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (!name.empty() && message.rfind(name + ":", 0) == 0) return name;
    }
    return {};
}

// The usage text, made from an application's options: a synopsis wrapped under the
// command, then one aligned line per option.
std::string usageOf(const CLI::App& app, const std::string& command, const std::string& heading,
                    bool withHelp)
{
    // Skips positionals. The synopsis wraps before an item would pass column 79. Continuation
    // lines are indented indent-1 = 17 spaces ("usage: brennic-cli" is 18 characters), so the item
    // after the added space starts under the end of the program name.
    struct Line {
        std::string left;
        std::string description;
    };
    std::vector<Line> lines;
    std::string text = "usage: " + command;
    const std::size_t indent = std::string("usage: brennic-cli").size();
    std::size_t column = text.size();
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) continue;
        std::string left = option->get_name();
        if (!option->get_type_name().empty()) left += " " + option->get_type_name();
        const std::string item = "[" + left + "]";
        if (column + 1 + item.size() > 79) {
            text += "\n" + std::string(indent - 1, ' ');
            column = indent - 1;
        }
        text += " " + item;
        column += 1 + item.size();
        lines.push_back({"  " + left, option->get_description()});
    }
    if (withHelp) {
        lines.push_back({"  --help, -h", "prints this text and nothing else"});
        lines.push_back({"  --version", "prints the version and source revision and nothing else"});
    }
    // A minimum of 21 keeps the three commands' descriptions aligned. A longer option text widens
    // only its own command's column, and each description starts at width+1.
    std::size_t width = 21;  // the columns of all three commands line up
    for (const Line& line : lines) width = std::max(width, line.left.size());
    text += "\n  " + heading + "\n";
    for (const Line& line : lines)
        text += line.left + std::string(width + 1 - line.left.size(), ' ') + line.description + "\n";
    return text;
}

// The application for one invocation; options write straight into the commands.
struct Commands {
    // One parse fills all three, and parseCliOptions returns only the one that was meant.
    CliOptions model;
    ExperimentCommand experiment;
    MergeCommand merge;
};

std::unique_ptr<CLI::App> makeApp(Commands& commands)
{
    auto app = std::make_unique<CLI::App>("", "brennic-cli");
    // Called without arguments, set_help_flag removes CLI11's own help flag, because --help is
    // answered before parsing. allow_extras keeps unknown arguments in remaining() so leftOver can
    // word the refusal. require_subcommand(0, 1) allows at most one subcommand.
    app->set_help_flag();
    app->allow_extras();
    addModelOptions(*app, commands.model);
    CLI::App* experiment = app->add_subcommand("experiment", "runs an experiment's scenarios, sweeps and designs");
    experiment->set_help_flag();
    experiment->allow_extras();
    addExperimentOptions(*experiment, commands.experiment);
    CLI::App* merge = app->add_subcommand("merge", "joins shard files into what one unsharded run writes");
    merge->set_help_flag();
    merge->allow_extras();
    addMergeOptions(*merge, commands.merge);
    app->require_subcommand(0, 1);
    return app;
}

// What is left over once an application has taken its options: the first reason, if any.
std::optional<std::string> leftOver(const CLI::App& app, const char* second)
{
    // Only the first extra is examined. A dash followed by at least one character is an unknown
    // option. Anything else, including a lone "-", gets the command's own reason.
    for (const std::string& extra : app.remaining()) {
        if (extra.size() > 1 && extra[0] == '-') return "unknown option " + extra;
        return second;
    }
    return std::nullopt;
}

}  // namespace

CliCommand parseCliOptions(const std::vector<std::string>& arguments)
{
    // Help is checked first, so --help wins over --version, wherever either appears, even after a
    // subcommand.
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") return HelpRequest{};
    for (const std::string& argument : arguments)
        if (argument == "--version") return VersionRequest{};
    Commands commands;
    auto app = makeApp(commands);
    // A subcommand is a subcommand only as the first argument; later, the name is a file.
    const bool subcommand = !arguments.empty() && (arguments[0] == "experiment" || arguments[0] == "merge");
    const CliCommandName meant = !subcommand                   ? CliCommandName::Model
                                 : arguments[0] == "experiment" ? CliCommandName::Experiment
                                                                : CliCommandName::Merge;
    auto refuse = [meant](std::string reason) { return UsageError{std::move(reason), meant}; };
    // CLI11's vector form of parse takes the arguments in reverse order.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app->parse(reversed);
    } catch (const Refused& refused) {
        return refuse(refused.reason);
    } catch (const CLI::ArgumentMismatch& error) {
        // Looks in each app for an option named at the start of the message, so the user sees "--x
        // needs a value" instead of CLI11's wording.
        for (const CLI::App* scope : {app.get(), app->get_subcommand("experiment"), app->get_subcommand("merge")}) {
            const std::string name = optionNamed(*scope, error.what());
            if (!name.empty()) return refuse(name + " needs a value");
        }
        return refuse(error.what());
    } catch (const CLI::ParseError& error) {
        return refuse(error.what());
    }
    if (arguments.empty() || !subcommand) {
        // A subcommand name that is not the first argument still reaches here as a subcommand, and
        // is refused as a second model file.
        if (app->get_subcommands().size() > 0) return refuse("only one model file may be given");
        if (auto reason = leftOver(*app, "only one model file may be given")) return refuse(*reason);
        if (app->get_option("model")->count() == 0) {
            return refuse("no model file given");
        }
        // CLI11 reads "-5" as a value; this command has never taken a model by such a name.
        if (commands.model.model.size() > 1 && commands.model.model[0] == '-') {
            return refuse("unknown option " + commands.model.model);
        }
        return commands.model;
    }
    if (arguments[0] == "experiment") {
        const CLI::App& sub = *app->get_subcommand("experiment");
        if (auto reason = leftOver(sub, "only one experiment file may be given")) return refuse(*reason);
        if (sub.get_option("experiment")->count() == 0) return refuse("no experiment file given");
        // An experiment run must leave a trace somewhere: a CSV, a database or a printed summary.
        if (!commands.experiment.out && !commands.experiment.db && !commands.experiment.summary) {
            return refuse("experiment needs --out, --db or --summary");
        }
        return commands.experiment;
    }
    const CLI::App& sub = *app->get_subcommand("merge");
    if (auto reason = leftOver(sub, "merge takes files only")) return refuse(*reason);
    // An empty output counts as missing, so at least two paths are needed.
    if (commands.merge.out.empty() || commands.merge.parts.empty()) {
        return refuse("merge needs the file to write and at least one part");
    }
    return commands.merge;
}

std::string cliUsage(CliCommandName command)
{
    Commands commands;
    // A fresh app is built only to read its declarations; no arguments are parsed.
    auto app = makeApp(commands);
    switch (command) {
    case CliCommandName::Model:
        return usageOf(*app, "brennic-cli MODEL.xml", "Loads and simulates MODEL.xml, then:", true);
    case CliCommandName::Experiment:
        return usageOf(*app->get_subcommand("experiment"), "brennic-cli experiment EXPERIMENT.xml",
                       "Runs every scenario x sweep point x design row of the experiment:", false);
    // Merge has only positionals, so its usage is fixed text rather than being built by usageOf.
    case CliCommandName::Merge:
        return "usage: brennic-cli merge OUT PART...\n"
               "  Joins the files (CSV or SQLite) that --shard wrote into what one unsharded run writes.\n";
    }
    // Reached only for a value outside the enum, which gets empty text.
    return {};
}

std::string cliUsage()
{
    // Model, then experiment, then merge, the same order makeApp declares them.
    return cliUsage(CliCommandName::Model) + cliUsage(CliCommandName::Experiment) + cliUsage(CliCommandName::Merge);
}

std::string cliVersion()
{
    return "brennic-cli " + brennicVersionAndRevision() + "\n";
}
