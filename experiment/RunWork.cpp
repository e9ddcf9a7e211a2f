/*
 * Decides which runs a shard carries out, turns each finished run into the record the writer
 * takes, and packs tasks and answers into flat messages for another process. RunPlan picks a
 * shard's own runs by run number modulo shard count, and adds the first-scenario runs whose values
 * its later-scenario runs subtract. RunMaker carries a run out through the model, then make fills
 * in its CSV text and summary line and keeps only the values still needed. encodeTask and
 * decodeTask carry a run number and optional baseline values as doubles. encodeAnswer and
 * decodeAnswer carry a made record as one byte message inside the record's own text buffer.
 */
#include "RunWork.h"

#include "NumberFormat.h"

#include <cstring>
#include <stdexcept>

// The task count is fixed here by the same test that next() applies, so counting the plan and
// walking it agree.
RunPlan::RunPlan(const RunGrid& grid, const ExperimentSettings& settings, bool baselines)
    : grid_(grid), shardIndex_(settings.shardIndex), shardCount_(settings.shardCount), baselines_(baselines)
{
    // Runs are numbered from 1. Each run is tested once, and neededAsBaseline may scan one run per
    // later scenario.
    for (std::uint64_t run = 1; run <= grid.runCount(); ++run) {
        if (wanted(run) || neededAsBaseline(run)) ++tasks_;
    }
}

bool RunPlan::neededAsBaseline(std::uint64_t run) const
{
    // Only first-scenario runs can be baselines, and only when baselines are kept at all.
    if (!baselines_ || grid_.scenarioOf(run) != 0) return false;
    // Stepping by pointCount visits the same parameters in each later scenario. Example: take 3
    // points, 2 scenarios, 2 shards and shard index 0, with runs 1 to 3 as the first scenario. Run
    // 1 is not wanted (1 % 2 = 1), but run 4 is, so run 1 is carried out silently as run 4's
    // baseline. Run 5 is neither and is left out.
    for (std::uint64_t later = run + grid_.pointCount(); later <= grid_.runCount(); later += grid_.pointCount()) {
        if (wanted(later)) return true;
    }
    return false;
}

std::uint64_t RunPlan::next(std::uint64_t run) const
{
    // The pre-increment starts the search after `run`, so next(0) yields the plan's first run. The
    // 0 returned at the end can mean none because runs start at 1.
    for (++run; run <= grid_.runCount(); ++run) {
        if (wanted(run) || neededAsBaseline(run)) return run;
    }
    return 0;
}

RunMaker::RunMaker(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings)
    : grid(experiment),
      layout(experiment, model),
      delta(experiment.scenarios.size() > 1),
      // Without a CSV nothing subtracts: no run is kept, and no shard runs another's.
      baselines(delta && settings.out.has_value()),
      plan(grid, settings, baselines),
      rows(runRows(experiment, model, settings.summary)),
      experiment_(experiment),
      model_(model),
      settings_(settings)
{
}

bool RunMaker::needsBaseline(std::uint64_t run) const
{
    // A first-scenario run never needs a baseline, since make uses its own values instead.
    return baselines && grid.scenarioOf(run) != 0 && plan.wanted(run);
}

bool RunMaker::isBaseline(std::uint64_t run) const
{
    return baselines && plan.neededAsBaseline(run);
}

RunResult RunMaker::run(RunWorkspace* workspace, std::uint64_t run, const std::function<bool()>& carryOn) const
{
    // The grid's overrides for this run and the rows every run reads go to the model, along with
    // the workspace and carryOn.
    return model_.runIn(workspace, grid.overrides(run), rows, carryOn);
}

void RunMaker::make(RunRecord& record, const RunResult* baseline, const std::function<std::size_t()>& lead) const
{
    const std::uint64_t run = record.run;
    // A run the plan holds only as a baseline is silent: it gets no CSV text or summary line,
    // though its values may still be kept below.
    record.silent = !plan.wanted(run);
    record.summary.clear();
    // The check comes before any text is built, so a missing baseline fails without a half-made
    // record.
    if (needsBaseline(run) && baseline == nullptr)
        throw std::logic_error("run " + std::to_string(run) + " came without the run its delta subtracts");
    const bool text = !record.silent && settings_.out.has_value();
    // lead() is asked only when text is made; a silent run, or a run with no CSV output, starts
    // its buffer at 0.
    record.csv.clear(text ? lead() : 0);
    const std::string& scenario = experiment_.scenarios[grid.scenarioOf(run)].name;
    if (text) {
        // A first-scenario run is its own baseline.
        const RunResult* base = delta && grid.scenarioOf(run) == 0 ? &record.result : baseline;
        // base stays null without a delta column. With one, a later-scenario run reaching here
        // always has a baseline, because text implies wanted and an output, hence needsBaseline
        // and the throw above.
        appendCsvRun(record.csv, grid, run, scenario, layout, record.result, base, delta, settings_.digits);
    }
    // The rows past the layout's count are read only for the summary, so the loop below starts at
    // `written`.
    const std::size_t written = layout.rows().size();
    if (!record.silent && settings_.summary) {
        std::string& line = record.summary;
        // Each government adds its name and the last of its values, or - when it has none, as in
        // "run 7, base: A <amount>; B -".
        line = "run " + std::to_string(run) + ", " + scenario + ":";
        for (std::size_t g = written; g < rows.size(); ++g) {
            const std::vector<double>& cash = record.result.rows[g];
            // "; " between governments: the amounts' own commas group thousands.
            line += (g == written ? " " : "; ") + model_.entities()[rows[g].entity].name.name + " ";
            line += cash.empty() ? std::string("-") : formatAmount(cash.back());
        }
        line += '\n';
    }
    // The values are trimmed to the layout's rows when the database or a later run's delta still
    // needs them. Otherwise they are dropped, to free memory while the record waits for its place
    // in run order.
    if (settings_.db || isBaseline(run)) {
        record.result.rows.resize(written);  // the summary's rows are done with
    } else {
        record.result = {};
    }
}

void appendValues(std::vector<double>& into, const RunResult& result)
{
    // Each vector is preceded by its length as a double. Example: years {1, 2} and one row {5}
    // give 2, 1, 2, 1, 1, 5.
    into.push_back(static_cast<double>(result.years.size()));
    into.insert(into.end(), result.years.begin(), result.years.end());
    into.push_back(static_cast<double>(result.rows.size()));
    for (const std::vector<double>& row : result.rows) {
        into.push_back(static_cast<double>(row.size()));
        into.insert(into.end(), row.begin(), row.end());
    }
}

RunResult readValues(const double* data, std::size_t count)
{
    std::size_t at = 0;
    auto size = [&] {
        // A count is a whole number no larger than what is left.
        if (at >= count || !(data[at] >= 0) || data[at] > static_cast<double>(count - at - 1)
            || data[at] != static_cast<double>(static_cast<std::size_t>(data[at])))
            throw std::runtime_error("a run's values were cut short on their way");
        return static_cast<std::size_t>(data[at++]);
    };
    auto take = [&](std::vector<double>& into) {
        const std::size_t n = size();
        // size() has already checked that n values remain, so the copy stays inside data.
        into.assign(data + at, data + at + n);
        at += n;
    };
    RunResult result;
    take(result.years);
    result.rows.resize(size());
    for (std::vector<double>& row : result.rows) take(row);
    // Leftover doubles are refused the same way as missing ones.
    if (at != count) throw std::runtime_error("a run's values were cut short on their way");
    return result;
}

std::vector<double> encodeTask(std::uint64_t run, const RunResult* baseline)
{
    std::vector<double> task{static_cast<double>(run)};  // runs are at most MaxExperimentRuns
    if (baseline != nullptr) appendValues(task, *baseline);
    return task;
}

std::uint64_t decodeTask(const std::vector<double>& task, std::optional<RunResult>& baseline)
{
    // The negated comparison also rejects NaN. Run 0 is refused because runs start at 1.
    if (task.empty() || !(task[0] >= 1) || task[0] > static_cast<double>(MaxExperimentRuns))
        throw std::runtime_error("a task came without its run");
    baseline.reset();
    // The reset comes first, so a reused optional never keeps the previous task's baseline. A task
    // holding only the run number leaves it empty.
    if (task.size() > 1) baseline = readValues(task.data() + 1, task.size() - 1);
    return static_cast<std::uint64_t>(task[0]);
}

namespace {

// Closes an answer: what its parts are, so that it can be taken apart from its end.
struct AnswerEnd {
    std::uint64_t run;
    std::uint64_t silent;
    std::uint64_t textBytes;
    std::uint64_t summaryBytes;
    std::uint64_t valueBytes;
};

}  // namespace

std::string_view encodeAnswer(RunRecord& record)
{
    // textBytes is taken before anything is appended, so it marks where the CSV ends inside the
    // message.
    AnswerEnd end{record.run, record.silent ? 1u : 0u, record.csv.view().size(), record.summary.size(), 0};
    record.csv.append(record.summary);
    // A result with no years and no rows adds no value bytes, and decodeAnswer then leaves the
    // record's result empty.
    if (!record.result.years.empty() || !record.result.rows.empty()) {
        std::vector<double> values;
        appendValues(values, record.result);
        end.valueBytes = values.size() * sizeof(double);
        record.csv.append({reinterpret_cast<const char*>(values.data()), end.valueBytes});
    }
    // The struct's raw bytes go last, so the reader finds them at a fixed distance from the end;
    // both ends must share its layout.
    record.csv.append({reinterpret_cast<const char*>(&end), sizeof end});
    return record.csv.view();
}

void decodeAnswer(RunRecord& record)
{
    const std::string_view message = record.csv.view();
    AnswerEnd end{};
    if (message.size() < sizeof end) throw std::runtime_error("a worker's answer was cut short");
    // memcpy is used rather than a cast because the message's tail need not be aligned for the
    // struct.
    std::memcpy(&end, message.data() + message.size() - sizeof end, sizeof end);
    const std::size_t body = message.size() - sizeof end;
    // Each subtraction runs only after the test before it rules out underflow. Example: a 100-byte
    // body with textBytes 60 and summaryBytes 24 must have valueBytes exactly 16, which is two
    // doubles.
    if (end.textBytes > body || end.summaryBytes > body - end.textBytes
        || end.valueBytes != body - end.textBytes - end.summaryBytes || end.valueBytes % sizeof(double) != 0)
        throw std::runtime_error("a worker's answer was cut short");
    record.run = end.run;
    record.silent = end.silent != 0;
    record.summary.assign(message.data() + end.textBytes, end.summaryBytes);
    record.result = {};
    if (end.valueBytes > 0) {
        // The doubles are copied into their own aligned vector before readValues reads them.
        std::vector<double> values(end.valueBytes / sizeof(double));
        std::memcpy(values.data(), message.data() + end.textBytes + end.summaryBytes, end.valueBytes);
        record.result = readValues(values.data(), values.size());
    }
    // The record's text then covers only the CSV bytes the worker made.
    record.csv.end(message.data() + end.textBytes);
}
