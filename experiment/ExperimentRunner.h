#pragma once

#include "Experiment.h"
#include "ExperimentModel.h"
#include "NumberFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct ExperimentSettings {
    std::optional<std::string> out;  // the tidy CSV
    std::optional<std::string> db;   // the SQLite database
    unsigned jobs = 1;
    std::uint64_t shardIndex = 0;  // runs whose number is shardIndex modulo shardCount
    std::uint64_t shardCount = 1;
    bool summary = false;
    CsvDigits digits = CsvDigits::Six;  // the CSV's numbers: six significant digits, or every one
    bool progress = false;  // runs done, rate and time left on `err`
    std::string commandLine;
    std::string programVersion;
    // Asked after each run is written, with the runs written and the total: false stops
    // the experiment, which then fails with ExperimentStopped and leaves no file.
    std::function<bool(std::uint64_t done, std::uint64_t total)> keepGoing;
    // Set from any thread, the same at once: runs under way stop at the end of their
    // period rather than at their end.
    const std::atomic<bool>* cancel = nullptr;
};

inline constexpr const char* ExperimentStopped = "the experiment was stopped before its end";

// Runs the experiment's runs of the shard over `jobs` threads and writes what the settings
// ask for, in run order, identical whatever the threads and shards. Files appear under
// their names only when complete. Returns nothing on success, else one line.
std::optional<std::string> runExperiment(const Experiment& experiment, const ExperimentModel& model,
                                         const ExperimentSettings& settings, std::ostream& out, std::ostream& err);

// The rows every run reads: the written series, then each government's TotalCash when
// the summary asks for it. Every process of a distributed run makes the same list.
std::vector<OutputRow> runRows(const Experiment& experiment, const ExperimentModel& model, bool summary);

struct RunRecord;

// How the writing process reaches processes that run: it hands a run to a free worker,
// with the first scenario's run of the same parameters when the run's delta needs it, and
// waits for any worker's answer. A worker runs the run and makes its record (see RunWork.h).
class RunTransport {
public:
    struct Answer {
        int worker = 0;
        std::uint64_t run = 0;
        std::optional<std::string> failure;  // the worker's one line, when its run failed
    };
    // Where an answer for the run goes: the record, and how far into its text's buffer the
    // text should start (see RunText).
    struct Place {
        RunRecord* record = nullptr;
        std::size_t lead = 0;
    };
    virtual ~RunTransport() = default;
    virtual int workerCount() const = 0;
    virtual void assign(int worker, std::uint64_t run, const RunResult* baseline) = 0;
    // The next answer; a finished run's record is put where `place` says.
    virtual Answer receive(const std::function<Place(std::uint64_t run)>& place) = 0;
    virtual void finish() = 0;  // every worker stops
};

// runExperiment with the runs carried out by the transport's workers; the same bytes.
std::optional<std::string> runExperimentDistributed(const Experiment& experiment, const ExperimentModel& model,
                                                    const ExperimentSettings& settings, std::ostream& out,
                                                    std::ostream& err, RunTransport& transport);
