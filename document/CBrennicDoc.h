#pragma once

#include "LoadObserver.h"
#include "NumberFormat.h"
#include "TalvorEconomy.h"

#include <optional>
#include <string>

// The one document: the model with its settings and registries, and the commands that act
// on it as a whole. Commands return an error message on failure, nothing on success.
class CBrennicDoc : public TalvorEconomy {
public:
    // Shown when loading or the first run fails part-way; "/n" is two characters.
    static constexpr const char* LoadErrorText = "Error Occurred during file load/n Check file";

    struct OpenOutcome {
        bool ok = false;        // the model was read and simulated
        std::string message;    // why not, naming the file and the reason
        bool cancelled = false; // an observer's report stopped it; nothing changed
    };

    std::string PathName;

    // The new-document step: the registries empty, settings stay.
    bool onNewDocument();

    // What Open does after reading. Run: the first run, its results in the series.
    // SetUp: every series set up for a run, not run: for a caller that makes its own runs
    // of the compiled model and reports their failures itself. Compiled: the model only
    // compiled and checked for a run, the series left as read: for a caller whose one use
    // of the model is a run of its own (exportFirstRunCsv).
    enum class FirstRun { Run, SetUp, Compiled };

    // Open on a path (the file dialog is the shell's): extension, parse, read, resolve,
    // run. A file that cannot be read, or a load cancelled by the observer, leaves the
    // previous model and path untouched; a first run that fails keeps what was read.
    OpenOutcome open(const std::string& path, LoadObserver* observer = nullptr, FirstRun firstRun = FirstRun::Run);

    // The reduced XML picture of the model that Save and Save As write.
    std::optional<std::string> save(const std::string& path) const;
    // The complete model file, in the reader's own format, as loaded.
    std::optional<std::string> saveModel(const std::string& path) const;
    // Every series and link flow, period by period.
    std::optional<std::string> exportCsv(const std::string& path, CsvDigits digits = CsvDigits::Six) const;
    // The CSV that exportCsv writes after a run from the loaded state, made straight from
    // a run's rows: the results never go into the series, which spares a large model a
    // copy of them all. For a caller that wants nothing else of the run. A run that fails
    // is reported as Open reports a first run that fails.
    std::optional<std::string> exportFirstRunCsv(const std::string& path, CsvDigits digits = CsvDigits::Six);
    // Runs the simulation again from the loaded state. A run that a progress report
    // cancels, or that fails in its periods, leaves the results of the run before;
    // returns false when cancelled.
    bool calculate();

private:
    std::optional<std::string> refuseOverModel(const std::string& path) const;
};
