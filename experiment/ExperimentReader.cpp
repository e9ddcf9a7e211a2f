/*
 * Reads an experiment XML file into an Experiment and refuses it at its first problem.
 * readExperiment reads the whole file within a size bound, parses it, and passes the root to
 * readRoot; each reader below reports a problem by throwing a Refusal through refuse, which
 * readExperiment catches once and turns into "PATH:LINE: reason". readRoot first sets defaults
 * (the default Output series for all entities, one empty design row), then reads Output, Scenario,
 * Sweep and Design children in any order, adds a baseline scenario when none is given, and finally
 * requires the varied addresses to be distinct and the product of scenarios, sweep points and
 * design rows to stay within MaxExperimentRuns.
 */
#include "ExperimentReader.h"

#include "FileInput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <tinyxml2.h>

using tinyxml2::XMLElement;

namespace {

// Bounds on what the files may hold, far above any real experiment.
constexpr std::uintmax_t MaxExperimentFileBytes = 16u << 20;
// 16u << 20 is 16 MiB for the experiment file, and 512u << 20 is 512 MiB for a design file.
constexpr std::uintmax_t MaxDesignFileBytes = 512u << 20;

// A refusal of the element or file at a line; caught once, at the top.
struct Refusal {
    // The line of the experiment file that the message is prefixed with.
    int line;
    std::string reason;
};

// Never returns, so callers go on to use the value they checked without any further test.
[[noreturn]] void refuse(int line, std::string reason) { throw Refusal{line, std::move(reason)}; }
[[noreturn]] void refuse(const XMLElement& element, const std::string& reason)
{
    // Prefixes the element, as in "<Sweep> needs the attribute \"Target\"".
    refuse(element.GetLineNum(), "<" + std::string(element.Name()) + "> " + reason);
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

template <typename T>
T orRefuse(const XMLElement& element, AddressParse<T> parse)
{
    // The parse holds either the value or a reason string; a reason becomes the element's refusal.
    if (auto* reason = std::get_if<std::string>(&parse)) refuse(element, *reason);
    return std::get<T>(std::move(parse));
}

// Every attribute of the element must be one of `allowed`: a misspelt one is refused
// rather than silently leaving a default.
void onlyAttributes(const XMLElement& element, std::initializer_list<std::string_view> allowed)
{
    // The first attribute that is not allowed is refused, and the message lists the names the
    // element takes.
    for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::find(allowed.begin(), allowed.end(), a->Name()) == allowed.end()) {
            std::string names;
            for (std::string_view name : allowed) names += (names.empty() ? "" : ", ") + std::string(name);
            refuse(element, "has no attribute " + inQuotes(a->Name()) + " (it takes " + names + ")");
        }
    }
}

const char* required(const XMLElement& element, const char* name)
{
    // The returned text belongs to the parsed document and lives only as long as it does.
    const char* value = element.Attribute(name);
    if (value == nullptr) refuse(element, "needs the attribute " + inQuotes(name));
    return value;
}

double number(const XMLElement& element, const char* name, const std::string& what)
{
    // The message names what is being read, then the attribute, then the parser's reason.
    auto value = parseAddressValue(required(element, name));
    if (auto* reason = std::get_if<std::string>(&value)) refuse(element, what + ": " + name + " " + *reason);
    return std::get<double>(value);
}

// Trims spaces only, then requires the whole text to be a non-negative int32: " 3 " gives 3, "3.5"
// stops at the '.', "-1" parses but is refused, and a value too large fails with a range error.
int32_t period(const XMLElement& element, const char* name, const std::string& what)
{
    std::string_view text = required(element, name);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int32_t value = -1;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0) {
        refuse(element, what + ": " + name + " " + inQuotes(element.Attribute(name)) + " is not a period (0 or more)");
    }
    return value;
}

// The starting value that Target, Link or Product, and Attribute name.
StartValue startValueOf(const XMLElement& element)
{
    const std::string target = required(element, "Target");
    const char* link = element.Attribute("Link");
    const char* product = element.Attribute("Product");
    if (link != nullptr && product != nullptr) refuse(element, "names both a Link and a Product");
    std::string text = target;
    if (link != nullptr) text += ":" + escapeAddressName(link);
    if (product != nullptr) text += "#" + escapeAddressName(product);
    text += "." + escapeAddressName(required(element, "Attribute"));
    // Refused before parsing, so the message says plainly why, instead of giving the parser's
    // reason.
    if (target == "Settings" && (link != nullptr || product != nullptr)) {
        refuse(element, "the settings have no links or products");
    }
    return orRefuse(element, parseStartValueAddress(text));
}

// Splits at every comma and trims spaces around each item, keeping empty items: "a, ,b" gives "a",
// "" and "b", and an empty text gives one empty item.
std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        std::string_view item = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        items.emplace_back(item);
        if (comma == std::string_view::npos) return items;
        from = comma + 1;
    }
}

// The Output element's attributes, or the root's defaults when `series` and `entities`
// are null.
void readOutput(const XMLElement& element, const char* series, const char* entities, ExperimentOutput& output)
{
    // Resets the flows and entities, because the root's defaults are read first and an Output
    // element then replaces them.
    output.flows.clear();
    output.line = element.GetLineNum();
    output.entities.clear();
    std::set<std::string> names;
    // The std::set sorts the names in byte order and drops repeats: the default
    // "Balance,TotalCash,Count" becomes Balance, Count, TotalCash.
    for (std::string& name : splitList(series != nullptr ? series : DefaultOutputSeries)) {
        // An empty item, as in "Balance,,Count", is refused rather than dropped.
        if (name.empty()) refuse(element, "Series " + inQuotes(series) + " has an empty name");
        names.insert(std::move(name));
    }
    output.series.assign(names.begin(), names.end());
    // An absent Entities attribute or "*" means every entity; anything else is a list of entity
    // addresses.
    output.allEntities = entities == nullptr || std::string_view(entities) == "*";
    if (!output.allEntities) {
        for (const std::string& address : splitList(entities)) {
            output.entities.push_back(orRefuse(element, parseEntityAddress(address)));
        }
    }
}

// The transaction rows of the money-flow matrices to write, in the matrices' order.
void readFlows(const XMLElement& element, const char* flows, ExperimentOutput& output)
{
    // Ordered by the transaction's enum value, which gives the matrices' order, and a name given
    // twice counts once.
    std::set<FlowTransaction> chosen;
    for (const std::string& name : splitList(flows)) {
        bool known = false;
        // Matched by name against every transaction there is.
        for (std::size_t t = 0; t < FlowTransactionCount; ++t) {
            if (flowTransactionName(static_cast<FlowTransaction>(t)) != name) continue;
            chosen.insert(static_cast<FlowTransaction>(t));
            known = true;
        }
        if (!known) {
            std::string names;
            for (std::size_t t = 0; t < FlowTransactionCount; ++t)
                names += (t == 0 ? "" : ", ") + std::string(flowTransactionName(static_cast<FlowTransaction>(t)));
            // The refusal lists every transaction name, in enum order.
            refuse(element, "Flows " + inQuotes(flows) + ": no transaction " + inQuotes(name) + " (there are " + names
                                + ")");
        }
    }
    output.flows.assign(chosen.begin(), chosen.end());
}

SeriesShock readShock(const XMLElement& element)
{
    onlyAttributes(element, {"Target", "Series", "From", "To", "Value"});
    SeriesShock shock;
    shock.entity = orRefuse(element, parseEntityAddress(required(element, "Target")));
    shock.series = required(element, "Series");
    const std::string address = formatAddress(SeriesAddress{shock.entity, shock.series});
    bool allowed = false;
    std::string names;
    // names collects both lists for the message only; allowed is set when either list holds the
    // series.
    for (const char* name : ShockInputSeries) {
        allowed = allowed || shock.series == name;
        names += std::string(names.empty() ? "" : ", ") + name;
    }
    for (const char* name : ShockCarriedSeries) {
        allowed = allowed || shock.series == name;
        names += std::string(", ") + name;
    }
    if (!allowed) refuse(element, inQuotes(address) + ": a shock replaces only " + names);
    shock.from = period(element, "From", inQuotes(address));
    // To is optional; when it is absent, the shock's own default stays.
    if (element.Attribute("To") != nullptr) {
        shock.to = period(element, "To", inQuotes(address));
        // To equal to From is accepted and gives a shock of one period.
        if (shock.to < shock.from) refuse(element, inQuotes(address) + ": To comes before From");
    }
    shock.value = number(element, "Value", inQuotes(address));
    return shock;
}

// startLines and shockLines grow with overrides.starts and overrides.shocks, one line per entry,
// so the checks can index them together.
void readScenario(const XMLElement& element, ExperimentScenario& scenario)
{
    onlyAttributes(element, {"Name"});
    scenario.name = required(element, "Name");
    scenario.line = element.GetLineNum();
    if (scenario.name.empty()) refuse(element, "has an empty Name");
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = child->Name();
        if (name == "Set") {
            onlyAttributes(*child, {"Target", "Link", "Product", "Attribute", "Value"});
            StartValue start = startValueOf(*child);
            // The value is read after the address so that its refusal can quote the address.
            start.value = number(*child, "Value", inQuotes(formatAddress(start)));
            scenario.overrides.starts.push_back(start);
            scenario.startLines.push_back(child->GetLineNum());
        } else if (name == "Shock") {
            scenario.overrides.shocks.push_back(readShock(*child));
            scenario.shockLines.push_back(child->GetLineNum());
        } else {
            refuse(*child, "is not an element of a Scenario (Set, Shock)");
        }
    }
}

// Point k is From + k * Step, so points do not drift; the last lies within Step/1e9 of To.
std::vector<double> steppedPoints(const XMLElement& element, const std::string& what)
{
    // All three numbers are required here, even though readSweep only knew that one of them was
    // present.
    const double from = number(element, "From", what);
    const double to = number(element, "To", what);
    const double step = number(element, "Step", what);
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || step == 0) {
        refuse(element, what + ": From, To and Step must be finite and Step not 0");
    }
    // From 0, To 1, Step 0.1: (1 - 0) / 0.1 is just under 10 in double arithmetic, and without the
    // 1e-9 the floor would be 9, dropping the point at To. With it, last is 10, giving 11 points.
    const double last = std::floor((to - from) / step + 1e-9);
    // Written as !(last >= 0), so that a NaN is refused as well as a negative value, as with From
    // 5, To 0, Step 1, where last is -5.
    if (!(last >= 0)) refuse(element, what + ": the sweep has no points (From " + element.Attribute("From")
                                          + " does not step towards To " + element.Attribute("To") + ")");
    // Capped before the vector is allocated, so a very small Step cannot ask for a huge
    // allocation.
    if (last >= static_cast<double>(MaxExperimentRuns)) {
        refuse(element, what + ": the sweep has more than " + std::to_string(MaxExperimentRuns) + " points");
    }
    std::vector<double> points(static_cast<std::size_t>(last) + 1);
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = from + static_cast<double>(k) * step;
    return points;
}

ExperimentSweep readSweep(const XMLElement& element)
{
    onlyAttributes(element, {"Target", "Link", "Product", "Attribute", "Values", "From", "To", "Step"});
    ExperimentSweep sweep;
    sweep.line = element.GetLineNum();
    sweep.address = startValueOf(element);
    const std::string what = inQuotes(formatAddress(sweep.address));
    const char* values = element.Attribute("Values");
    // The presence of any of From, To or Step counts as the stepped form, so exactly one of the
    // two forms must be given.
    const bool stepped = element.Attribute("From") || element.Attribute("To") || element.Attribute("Step");
    if ((values != nullptr) == stepped) refuse(element, what + ": give either Values or From, To and Step");
    if (values != nullptr) {
        // A Values attribute that is empty or only spaces is refused here; otherwise any empty
        // item goes to parseAddressValue, which decides.
        if (std::string_view(values).find_first_not_of(" ") == std::string_view::npos) {
            refuse(element, what + ": the sweep has no points");
        }
        for (const std::string& text : splitList(values)) {
            auto value = parseAddressValue(text);
            if (auto* reason = std::get_if<std::string>(&value)) refuse(element, what + ": Values: " + *reason);
            sweep.points.push_back(std::get<double>(value));
        }
    } else {
        sweep.points = steppedPoints(element, what);
    }
    return sweep;
}

std::optional<std::string> readWholeFile(const std::string& path, std::uintmax_t maxBytes, std::string& text)
{
    InputFile file;
    // openRegularFile applies the size bound and reports its own failure text.
    if (auto failure = openRegularFile(path, maxBytes, file)) return failure;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    // fread returns 0 both at end of file and on error, so ferror tells the two apart after the
    // loop.
    if (std::ferror(file.get())) return path + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
}

// One line of a design file's CSV: cells split at commas, blanks around them dropped, a
// cell in double quotes unquoted ("" inside is a quote).
std::vector<std::string> csvCells(std::string_view line)
{
    // Starts with one empty cell, so a trailing comma gives an empty last cell. Spaces and tabs
    // outside quotes are dropped wherever they fall, and a quote anywhere starts a quoted part:
    // "\"a,b\", 2" gives the cells a,b and 2.
    std::vector<std::string> cells(1);
    bool quotedCell = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quotedCell) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                cells.back() += '"';
                ++k;
            } else if (c == '"') {
                quotedCell = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quotedCell = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c != ' ' && c != '\t') {
            cells.back() += c;
        }
    }
    return cells;
}

// The design's refusals name the design file and its line, after the experiment's line.
void readDesign(const XMLElement& element, const std::string& folder, ExperimentDesign& design)
{
    onlyAttributes(element, {"File"});
    design.line = element.GetLineNum();
    // The file is named relative to the experiment file's folder.
    design.path = (std::filesystem::path(folder) / required(element, "File")).string();
    std::string text;
    if (auto failure = readWholeFile(design.path, MaxDesignFileBytes, text)) refuse(element, *failure);
    // Spreadsheets saving "CSV UTF-8" begin the file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    // Replaces the single empty row that readRoot puts in when there is no design.
    design.rows.clear();
    std::set<std::string> seen;
    int lineNumber = 0;
    std::size_t from = 0;
    bool header = true;
    while (from < text.size()) {
        // Lines end at '\n', and a trailing '\r' is stripped below, so files with CRLF line ends
        // read the same.
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + from, end - from);
        from = end + 1;
        // Blank lines are counted too, so the numbers in messages match the lines a text editor
        // shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::string where = design.path + ":" + std::to_string(lineNumber) + ": ";
        std::vector<std::string> cells = csvCells(line);
        // The first line that is not blank is the header, and each of its cells is an address.
        if (header) {
            // Spreadsheets set to a decimal comma separate cells by semicolons.
            const std::string semicolons = cells.size() == 1 && line.find(';') != std::string_view::npos
                                               ? " (cells are separated by commas, and this line has semicolons)"
                                               : "";
            for (const std::string& cell : cells) {
                auto address = parseStartValueAddress(cell);
                if (auto* reason = std::get_if<std::string>(&address)) {
                    refuse(element, where + "the column " + *reason + semicolons);
                }
                // Repeats are found by the cell text after csvCells has dropped its blanks.
                if (!seen.insert(cell).second) refuse(element, where + "the column " + inQuotes(cell) + " is given twice");
                design.columns.push_back(std::get<StartValue>(address));
            }
            header = false;
            continue;
        }
        // Each row must have as many cells as the header has columns.
        if (cells.size() != design.columns.size()) {
            refuse(element, where + "the row has " + std::to_string(cells.size()) + " cells, the header "
                                + std::to_string(design.columns.size()));
        }
        // Refused when one more row would pass MaxExperimentRuns, before the row is stored.
        if (design.rows.size() >= MaxExperimentRuns) {
            refuse(element, where + "the design has more than " + std::to_string(MaxExperimentRuns) + " rows");
        }
        std::vector<double> row;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            auto value = parseAddressValue(cells[k]);
            if (auto* reason = std::get_if<std::string>(&value)) {
                refuse(element, where + inQuotes(formatAddress(design.columns[k])) + ": " + *reason);
            }
            row.push_back(std::get<double>(value));
        }
        design.rows.push_back(std::move(row));
    }
    // A header that is still awaited means the file had no non-blank line at all.
    if (header) refuse(element, design.path + ": the design file has no header line");
    if (design.rows.empty()) refuse(element, design.path + ": the design file has no rows");
}

void checkDistinctAddresses(const Experiment& experiment)
{
    // Addresses are compared by their formatted text.
    std::set<std::string> varied;
    for (const ExperimentSweep& sweep : experiment.sweeps) {
        if (!varied.insert(formatAddress(sweep.address)).second) {
            // Also refuses a Sweep whose address a Design column has already taken, since the
            // design is added to the set after every sweep.
            refuse(sweep.line, "<Sweep> " + inQuotes(formatAddress(sweep.address)) + " is swept twice");
        }
    }
    for (const StartValue& column : experiment.design.columns) {
        if (!varied.insert(formatAddress(column)).second) {
            refuse(experiment.design.line, "<Design> " + inQuotes(formatAddress(column)) + " is also swept");
        }
    }
    for (const ExperimentScenario& scenario : experiment.scenarios) {
        for (std::size_t k = 0; k < scenario.overrides.starts.size(); ++k) {
            const std::string address = formatAddress(scenario.overrides.starts[k]);
            // A Set may share an address with a Set of another scenario, because only sweep and
            // design addresses are in the set.
            if (varied.count(address)) {
                refuse(scenario.startLines[k], "<Set> " + inQuotes(address) + " is also swept or designed");
            }
        }
    }
}

void checkRunCount(const Experiment& experiment, int line)
{
    // Multiplies the scenario count by each sweep's point count and by the design's row count: 3
    // scenarios, a sweep of 11 points and one design row make 33 runs.
    std::uint64_t runs = experiment.scenarios.size();
    auto times = [&](std::uint64_t factor) {
        // Dividing before multiplying keeps the product from overflowing: runs of 2000 and a
        // factor of 1000 exceed 1,000,000 / 1000, so runs saturates to MaxExperimentRuns + 1.
        runs = factor == 0 || runs > MaxExperimentRuns / factor ? MaxExperimentRuns + 1 : runs * factor;
    };
    for (const ExperimentSweep& sweep : experiment.sweeps) times(sweep.points.size());
    times(experiment.design.rows.size());
    if (runs > MaxExperimentRuns) {
        refuse(line, "the experiment has more than " + std::to_string(MaxExperimentRuns) + " runs");
    }
}

Experiment readRoot(const XMLElement& root, const std::string& path)
{
    if (std::string_view(root.Name()) != "Experiment") {
        refuse(root, "is not an experiment: the root element must be <Experiment>");
    }
    onlyAttributes(root, {"Model", "Name"});
    Experiment experiment;
    experiment.path = path;
    // Relative paths in the file, for the model and the design, are resolved against this folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    experiment.modelPath = (std::filesystem::path(folder) / required(root, "Model")).string();
    experiment.modelLine = root.GetLineNum();
    const char* name = root.Attribute("Name");
    // Without a Name the experiment is named after the file's stem: "runs/tax.xml" gives "tax".
    experiment.name = name != nullptr ? name : std::filesystem::path(path).stem().string();
    // One empty row, so that without a Design the grid's product gains a factor of 1 and no
    // columns.
    experiment.design.rows.assign(1, {});
    // Defaults, so that an experiment without an Output element writes the default series of every
    // entity.
    readOutput(root, nullptr, nullptr, experiment.output);
    bool haveOutput = false, haveDesign = false;
    std::set<std::string> scenarioNames;
    for (const XMLElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = child->Name();
        if (name == "Output") {
            if (haveOutput) refuse(*child, "is given twice");
            haveOutput = true;
            onlyAttributes(*child, {"Series", "Entities", "Flows"});
            readOutput(*child, child->Attribute("Series"), child->Attribute("Entities"), experiment.output);
            if (const char* flows = child->Attribute("Flows")) readFlows(*child, flows, experiment.output);
        } else if (name == "Scenario") {
            // The scenario is read into the new element in place, and its name is checked for
            // repeats afterwards.
            readScenario(*child, experiment.scenarios.emplace_back());
            if (!scenarioNames.insert(experiment.scenarios.back().name).second) {
                refuse(*child, "the scenario name " + inQuotes(experiment.scenarios.back().name) + " is given twice");
            }
        } else if (name == "Sweep") {
            // Any number of sweeps may be given; the check for distinct addresses comes after all
            // children have been read.
            experiment.sweeps.push_back(readSweep(*child));
        } else if (name == "Design") {
            if (haveDesign) refuse(*child, "is given twice");
            haveDesign = true;
            readDesign(*child, folder, experiment.design);
        } else {
            refuse(*child, "is not an element of an Experiment (Output, Scenario, Sweep, Design)");
        }
    }
    if (experiment.scenarios.empty()) {
        // With no Scenario, a single scenario named "baseline" with no overrides is added, placed
        // at the root's line.
        experiment.scenarios.emplace_back().name = "baseline";
        experiment.scenarios.back().line = root.GetLineNum();
    }
    // Run after every child has been read, so that each sweep and each design column is known.
    checkDistinctAddresses(experiment);
    checkRunCount(experiment, root.GetLineNum());
    return experiment;
}

}  // namespace

std::variant<Experiment, std::string> readExperiment(const std::string& path)
{
    std::string text;
    if (auto failure = readWholeFile(path, MaxExperimentFileBytes, text)) return *failure;
    // Runs of whitespace in text content are collapsed as the file is parsed.
    tinyxml2::XMLDocument xml(true, tinyxml2::COLLAPSE_WHITESPACE);
    if (xml.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // The parser's own line number and message, prefixed by the path.
        return path + ":" + std::to_string(xml.ErrorLineNum()) + ": not well-formed XML: " + xml.ErrorStr();
    }
    if (xml.RootElement() == nullptr) return path + ": the file holds no element";
    // Only readRoot refuses through Refusal; the failures before it are returned directly as text.
    try {
        return readRoot(*xml.RootElement(), path);
    } catch (const Refusal& refusal) {
        return path + ":" + std::to_string(refusal.line) + ": " + refusal.reason;
    }
}
