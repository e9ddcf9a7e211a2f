#pragma once

// The work on one run that whoever carries it out does, a thread of the writing process
// or another rank of an MPI job: the run itself, its CSV text and its summary line. The
// writer is then left to put what it is given in run order.

#include "ExperimentResults.h"
#include "ExperimentRunner.h"
#include "RunGrid.h"
#include "RunText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The runs a shard carries out, in run order: its own, and the first scenario's runs that
// its own runs' delta needs though another shard writes them ("silent" runs).
class RunPlan {
public:
    RunPlan(const RunGrid& grid, const ExperimentSettings& settings, bool baselines);
    std::uint64_t taskCount() const { return tasks_; }
    bool wanted(std::uint64_t run) const { return run % shardCount_ == shardIndex_; }
    // A first-scenario run whose values a later scenario's run of this shard subtracts.
    bool neededAsBaseline(std::uint64_t run) const;
    // The run after `run` that the plan holds, or 0 when none.
    std::uint64_t next(std::uint64_t run) const;

private:
    const RunGrid& grid_;
    std::uint64_t shardIndex_;
    std::uint64_t shardCount_;
    bool baselines_;
    std::uint64_t tasks_ = 0;
};

// What a finished run gives the writer.
struct RunRecord {
    std::uint64_t run = 0;
    bool silent = false;  // run only for a later run's delta: nothing of it is written
    RunText csv;          // its CSV lines
    std::string summary;  // its --summary line, newline included
    RunResult result;     // its values, kept only where the writer needs them (see RunMaker::make)
};

class RunMaker {
public:
    RunMaker(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings);

    const RunGrid grid;
    const ResultLayout layout;
    const bool delta;      // the CSV has the delta column
    const bool baselines;  // ... and is written, so the first scenario's runs are kept for it
    const RunPlan plan;
    const std::vector<OutputRow> rows;  // what each run reads (see runRows)

    // The run's text subtracts the first scenario's run with the same parameters.
    bool needsBaseline(std::uint64_t run) const;
    // The run's values are another run's baseline.
    bool isBaseline(std::uint64_t run) const;

    // Carries the run out; `carryOn` as ExperimentModel::runIn takes it.
    RunResult run(RunWorkspace* workspace, std::uint64_t run, const std::function<bool()>& carryOn = {}) const;

    // What is written of the finished run in record.result: its CSV lines, starting
    // `lead()` bytes into the text's buffer (asked only when there are lines to make), and
    // its summary line. `baseline` is the first scenario's run with the same parameters
    // when needsBaseline. The values stay only for the database or as a baseline.
    void make(RunRecord& record, const RunResult* baseline, const std::function<std::size_t()>& lead) const;

private:
    const Experiment& experiment_;
    const ExperimentModel& model_;
    const ExperimentSettings& settings_;
};

// A run's values as one row of doubles: the years' count and years, the rows' count, then
// each row's count and values. A count a double holds exactly.
void appendValues(std::vector<double>& into, const RunResult& result);
// The values from `count` doubles at `data`; throws std::runtime_error when they are cut short.
RunResult readValues(const double* data, std::size_t count);

// How a run travels to another process and back. A task: the run's number, then the
// baseline's values when the run needs one.
std::vector<double> encodeTask(std::uint64_t run, const RunResult* baseline);
std::uint64_t decodeTask(const std::vector<double>& task, std::optional<RunResult>& baseline);
// An answer: a made record as one message, appended to its own text (so it leaves from
// the text's buffer): the text's view is then the message. decodeAnswer takes a message
// placed where the record's text is, and leaves the text alone in its view; it throws
// std::runtime_error when the message is not one.
std::string_view encodeAnswer(RunRecord& record);
void decodeAnswer(RunRecord& record);
