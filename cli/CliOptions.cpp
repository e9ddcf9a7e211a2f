#include "CliOptions.h"

#include "Version.h"

#include <charconv>
#include <functional>
#include <map>

namespace {

// Each option that takes a value stores it through its setter; a setter's text is the
// reason when the value is refused. New options join this table.
using ValueSetter = std::function<std::optional<std::string>(CliOptions&, const std::string&)>;

std::optional<std::string> setCalculate(CliOptions& options, const std::string& text)
{
    int runs = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), runs);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || runs < 0
        || runs > MaxCalculateRuns) {
        return "--calculate needs a whole number from 0 to " + std::to_string(MaxCalculateRuns)
               + ", not \"" + text + "\"";
    }
    options.calculate = runs;
    return std::nullopt;
}

const std::map<std::string, ValueSetter>& valueOptions()
{
    static const std::map<std::string, ValueSetter> table = {
        {"--csv", [](CliOptions& o, const std::string& v) { o.csv = v; return std::optional<std::string>(); }},
        {"--save", [](CliOptions& o, const std::string& v) { o.save = v; return std::optional<std::string>(); }},
        {"--save-model",
         [](CliOptions& o, const std::string& v) { o.saveModel = v; return std::optional<std::string>(); }},
        {"--calculate", setCalculate},
        {"--png-diagram",
         [](CliOptions& o, const std::string& v) { o.pictures.diagram = v; return std::optional<std::string>(); }},
        {"--png-timegraph",
         [](CliOptions& o, const std::string& v) { o.pictures.timeGraph = v; return std::optional<std::string>(); }},
        {"--size", [](CliOptions& o, const std::string& v) { return setPictureSize(o.pictures, v); }},
    };
    return table;
}

}  // namespace

std::variant<CliOptions, UsageError, HelpRequest, VersionRequest> parseCliOptions(
    const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") return HelpRequest{};
    for (const std::string& argument : arguments)
        if (argument == "--version") return VersionRequest{};
    CliOptions options;
    bool haveModel = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--fit-timegraph") {
            options.pictures.fitTimeGraph = true;
            continue;
        }
        if (argument == "--summary") {
            options.summary = true;
            continue;
        }
        if (argument == "--audit") {
            options.audit = true;
            continue;
        }
        auto option = valueOptions().find(argument);
        if (option != valueOptions().end()) {
            if (k + 1 == arguments.size()) {
                return UsageError{argument + " needs a value"};
            }
            if (auto refused = option->second(options, arguments[++k])) {
                return UsageError{*refused};
            }
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            return UsageError{"unknown option " + argument};
        }
        if (haveModel) {
            return UsageError{"only one model file may be given"};
        }
        options.model = argument;
        haveModel = true;
    }
    if (!haveModel) {
        return UsageError{"no model file given"};
    }
    return options;
}

std::string cliUsage()
{
    return "usage: brennic-cli MODEL.xml [--csv FILE] [--save FILE] [--save-model FILE]\n"
           "                  [--calculate N] [--summary] [--audit]\n"
           "                  [--png-diagram FILE] [--png-timegraph FILE] [--size WxH]\n"
           "                  [--fit-timegraph]\n"
           "  Loads and simulates MODEL.xml, then:\n"
           "  --calculate N     runs the simulation N more times (0 to "
           + std::to_string(MaxCalculateRuns)
           + ")\n"
             "  --csv FILE        writes every series and link flow as CSV\n"
             "  --save FILE       writes the reduced XML picture of the model\n"
             "  --save-model FILE writes the complete model file\n"
             "  --summary         prints each government's last-period totals\n"
             "  --audit           accounts for the change of all balances in each period\n"
           + pictureUsage() + "  --help, -h           prints this text and nothing else\n"
           + "  --version            prints the version and source revision and nothing else\n";
}

std::string cliVersion()
{
    return "brennic-cli " + brennicVersion() + " (revision " + brennicRevision() + ")\n";
}
