#include "CBrennicDoc.h"

#include "AtomicFileWriter.h"
#include "CsvExport.h"
#include "FileOutput.h"
#include "ModelError.h"
#include "ModelFileLoad.h"
#include "ModelFileWriter.h"
#include "ModelRun.h"
#include "OutputPaths.h"
#include "SavePicture.h"

#include <functional>
#include <system_error>

namespace {

// A large text goes to the disk past the file cache, written by a thread of its own.
// `written` is called once every line is, before the file takes the place of any other.
std::optional<std::string> writeCsvFile(CsvText& text, const std::string& path, const std::function<void()>& written = {})
{
    AtomicFileWriter file(path, text.large());
    if (text.write([&](std::string_view piece) { return file.write(piece); }, text.large()) && written) written();
    return file.commit();
}

// The new model starts from the settings the document holds, since a file may leave
// "Profit" and "MaxCash" out and those then keep their values.
void copySettings(const TalvorEconomy& from, TalvorEconomy& to)
{
    to.Timescale = from.Timescale;
    to.DataYears = from.DataYears;
    to.MaxCash = from.MaxCash;
    to.MaxTotalCash = from.MaxTotalCash;
    to.TimeAxis = from.TimeAxis;
    to.Profit = from.Profit;
    to.PeriodCount = from.PeriodCount;
    to.LoadedMaxCash = from.LoadedMaxCash;
}

// Reports the run's periods to the observer, and puts back whatever progress callback
// the document had however the run ends, so that none outlives the observer it calls.
class ProgressScope {
public:
    ProgressScope(TalvorEconomy& economy, LoadObserver* observer)
        : economy_(economy), previous_(economy.progress)
    {
        if (observer != nullptr) {
            economy_.progress = [observer](int32_t period, int32_t count) {
                observer->periodSimulated(period, count);
            };
        }
    }
    ~ProgressScope() { economy_.progress = std::move(previous_); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    TalvorEconomy& economy_;
    std::function<void(int32_t, int32_t)> previous_;
};

}  // namespace

bool CBrennicDoc::onNewDocument()
{
    clearRegistries();
    return true;
}

CBrennicDoc::OpenOutcome CBrennicDoc::open(const std::string& path, LoadObserver* observer, FirstRun firstRun)
{
    auto refuse = [&](const std::string& reason) { return OpenOutcome{false, path + ": " + reason}; };
    TalvorEconomy loaded;
    copySettings(*this, loaded);
    try {
        if (observer != nullptr) {
            observer->stageStarted(LoadStage::Reading);
        }
        if (auto failure = loadModelFile(path, loaded, observer)) {
            return OpenOutcome{false, *failure};
        }
        if (observer != nullptr) {
            observer->stageStarted(LoadStage::SettingUp);
        }
        // The first run writes every series that a set-up would write.
        if (firstRun == FirstRun::SetUp)
            loaded.setUpRun(loaded.Timescale, loaded.DataYears);
        else
            loaded.prepareRun(loaded.Timescale, loaded.DataYears);
    } catch (const RunCancelled&) {
        return OpenOutcome{false, {}, true};
    } catch (const ModelError& error) {
        return refuse(error.what());
    } catch (const std::exception&) {
        return refuse(LoadErrorText);
    }

    // The first run goes over the new model before it replaces the old one, so that a
    // cancelled Open leaves the model that was there; a run that fails keeps what was read.
    bool runFailed = false;
    try {
        ProgressScope scope(loaded, observer);
        if (firstRun == FirstRun::Run) loaded.runSimulation();
    } catch (const RunCancelled&) {
        return OpenOutcome{false, {}, true};
    } catch (const std::exception&) {
        runFailed = true;
        // What was read, set up for a run, stands for the run that failed.
        try {
            loaded.setUpRun(loaded.Timescale, loaded.DataYears);
        } catch (const std::exception&) {
        }
    }
    swapModel(loaded);
    PathName = path;
    if (observer != nullptr) {
        observer->stageStarted(LoadStage::Listing);
        observer->modelAccepted();
    }
    if (runFailed) {
        return OpenOutcome{false, LoadErrorText};
    }
    return OpenOutcome{true, {}};
}

// A picture or an export written over the open model file would leave the user a file
// that no longer opens as a model.
std::optional<std::string> CBrennicDoc::refuseOverModel(const std::string& path) const
{
    if (!PathName.empty() && checkOutputPaths(PathName, {{"", path}})) {
        return path + ": cannot write: it is the model file that is open, which this would replace; "
                      "choose another file";
    }
    return std::nullopt;
}

std::optional<std::string> CBrennicDoc::save(const std::string& path) const
{
    if (auto refusal = refuseOverModel(path)) {
        return refusal;
    }
    if (auto unwritable = unwritableText(*this)) {
        return path + ": cannot save: " + *unwritable;
    }
    return writeFileAtomically(path, writeSavePicture(*this));
}

std::optional<std::string> CBrennicDoc::saveModel(const std::string& path) const
{
    if (auto unwritable = unwritableText(*this)) {
        return path + ": cannot save: " + *unwritable;
    }
    return writeFileAtomically(path, writeModelFile(*this));
}

std::optional<std::string> CBrennicDoc::exportCsv(const std::string& path, CsvDigits digits) const
{
    if (auto refusal = refuseOverModel(path)) {
        return refusal;
    }
    CsvText text(*this, digits);
    return writeCsvFile(text, path);
}

std::optional<std::string> CBrennicDoc::exportFirstRunCsv(const std::string& path, CsvDigits digits)
{
    if (auto refusal = refuseOverModel(path)) {
        return refusal;
    }
    // The lines are made as the periods go on, each from rows the run then writes over:
    // a large model's run holds a few rows rather than all of them.
    std::optional<ModelRun> run;
    std::optional<CsvText> text;
    try {
        run.emplace(compiledModel(), RunOverrides{}, ModelRun::Results::ReadAsItGoes);
        try {
            // The first periods run while the lines' layout is made.
            run->runAside();
        } catch (const std::system_error&) {
            // No thread to be had: the run first, then its lines.
            run.emplace(compiledModel());
            run->run();
        }
        text.emplace(*run, digits);
    } catch (const std::exception&) {
        return std::string(LoadErrorText);
    }
    try {
        // A write that fails leaves the run waiting for its reader: dropped, it stops.
        return writeCsvFile(*text, path, [&] {
            if (run->results() == ModelRun::Results::ReadAsItGoes) run->endAside();
        });
    } catch (const std::exception&) {
        return std::string(LoadErrorText);  // dropped uncommitted, the writer leaves no file
    }
}

bool CBrennicDoc::calculate()
{
    // A run that stops in its periods leaves the results of the run before.
    try {
        runSimulation();
    } catch (const RunCancelled&) {
        return false;
    }
    return true;
}
