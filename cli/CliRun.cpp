#include "CliRun.h"

#include "CBrennicDoc.h"
#include "ModelAddress.h"
#include "ModelAttributes.h"
#include "CliAudit.h"
#include "CliFlows.h"
#include "CliSummary.h"
#include "ExperimentReader.h"
#include "OutputPaths.h"
#include "PictureWriting.h"

#include <ostream>

namespace {

class PrintingObserver : public LoadObserver {
public:
    explicit PrintingObserver(std::ostream& err) : err_(err) {}
    void linkNotFound(const std::string& text) override { err_ << "Link Not found!: " << text << '\n'; }

private:
    std::ostream& err_;
};

// A file the model reader refuses that reads as an experiment was meant for the
// experiment command, which the refusal alone does not say. Only a file whose root was
// refused as <Experiment> is read again, so a large model that fails is not parsed twice.
void hintAtExperimentCommand(const std::string& path, const std::string& refusal, std::ostream& err)
{
    if (refusal.find("<Experiment>") == std::string::npos) return;
    if (!std::holds_alternative<Experiment>(readExperiment(path))) return;
    err << "brennic-cli: " << path << " is an experiment; run it with: brennic-cli experiment " << path << '\n';
}

// Writes the file asked for, if any; a failure is printed, naming the file.
template <typename Writer>
bool write(const std::optional<std::string>& path, std::ostream& err, Writer writer)
{
    if (!path) {
        return true;
    }
    if (auto failure = writer(*path)) {
        err << "brennic-cli: " << *failure << '\n';
        return false;
    }
    return true;
}

bool writeFlows(const CBrennicDoc& document, const std::optional<std::string>& path, CsvDigits digits,
                std::ostream& err)
{
    if (!path) {
        return true;
    }
    if (auto failure = writeFlowsCsv(document, *path, digits)) {
        err << "brennic-cli: " << *failure << '\n';
        return false;
    }
    return true;
}

// --set: each starting value as if the model file gave it, then the run again, so that
// every output shows the changed model.
bool applyStarts(CBrennicDoc& document, const std::vector<StartValue>& starts, std::ostream& err)
{
    for (const StartValue& start : starts) {
        if (auto problem = applyStartValue(document, start)) {
            err << "brennic-cli: --set " << formatAddress(start) << ": " << *problem << '\n';
            return false;
        }
    }
    document.calculate();
    return true;
}

// Nothing but the CSV asked for: it is written straight from the run's rows, and the
// results never go into the document's series, which nothing else would read.
bool onlyCsv(const CliOptions& options)
{
    const PictureOptions& pictures = options.pictures;
    return options.csv && !options.save && !options.saveModel && options.calculate == 0 && !options.summary
           && !options.audit && !options.flows && !options.flowsTable && !pictures.diagram && !pictures.timeGraph
           && !pictures.chart && options.starts.empty();
}

}  // namespace

int runCli(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    CBrennicDoc document;
    return runCli(options, document, out, err);
}

int runCli(const CliOptions& options, CBrennicDoc& document, std::ostream& out, std::ostream& err)
{
    std::vector<NamedOutput> outputs;
    for (const auto& [option, path] : {std::pair{"--csv", &options.csv}, {"--save", &options.save},
                                       {"--save-model", &options.saveModel}, {"--flows", &options.flows},
                                       {"--png-diagram", &options.pictures.diagram},
                                       {"--png-timegraph", &options.pictures.timeGraph},
                                       {"--chart", &options.pictures.chart}}) {
        if (*path) {
            outputs.push_back({option, **path});
        }
    }
    if (auto clash = checkOutputPaths(options.model, outputs)) {
        err << "brennic-cli: " << *clash << '\n';
        return 2;
    }
    document.onNewDocument();
    PrintingObserver observer(err);
    const bool csvOnly = onlyCsv(options);
    CBrennicDoc::OpenOutcome outcome =
        document.open(options.model, &observer, csvOnly ? CBrennicDoc::FirstRun::Compiled : CBrennicDoc::FirstRun::Run);
    if (!outcome.ok) {
        err << "brennic-cli: " << outcome.message << '\n';
        if (!outcome.cancelled) hintAtExperimentCommand(options.model, outcome.message, err);
        return 1;
    }
    if (csvOnly) {
        if (auto failure = document.exportFirstRunCsv(*options.csv, options.digits)) {
            err << "brennic-cli: " << *failure << '\n';
            return 1;
        }
        return 0;
    }
    if (!options.starts.empty() && !applyStarts(document, options.starts, err)) {
        return 1;
    }
    for (int run = 0; run < options.calculate; ++run) {
        document.calculate();
    }
    if (options.flowsTable) {
        // Refused before anything is printed or written.
        if (auto refusal = checkFlowsPeriod(document, *options.flowsTable)) {
            err << "brennic-cli: " << *refusal << '\n';
            return 1;
        }
    }
    const bool audited = !options.audit || printMoneyAudit(document, options.model, out, err);
    if (options.flowsTable) {
        printFlowsTable(document, *options.flowsTable, out);
    }
    using Path = const std::string&;
    if (!write(options.csv, err, [&](Path path) { return document.exportCsv(path, options.digits); })
        || !writeFlows(document, options.flows, options.digits, err)
        || !write(options.save, err, [&](Path path) { return document.save(path); })
        || !write(options.saveModel, err, [&](Path path) { return document.saveModel(path); })
        || !writePictures(document, options.pictures, err)) {
        return 1;
    }
    if (options.summary) {
        out << cliSummary(document);
    }
    return audited ? 0 : 1;
}
