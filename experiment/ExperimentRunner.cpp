#include "ExperimentRunner.h"

#include "AtomicFileWriter.h"
#include "ExperimentResults.h"
#include "NumberFormat.h"
#include "RunGrid.h"
#include "SqliteResults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// The runs a shard carries out, in run order: its own, and the first scenario's runs that
// its own runs' delta needs though another shard writes them ("silent" runs).
class RunPlan {
public:
    RunPlan(const RunGrid& grid, const ExperimentSettings& settings, bool delta)
        : grid_(grid), settings_(settings), delta_(delta)
    {
        for (std::uint64_t run = 1; run <= grid.runCount(); ++run) {
            if (wanted(run) || neededAsBaseline(run)) ++tasks_;
        }
    }
    std::uint64_t taskCount() const { return tasks_; }
    bool wanted(std::uint64_t run) const { return run % settings_.shardCount == settings_.shardIndex; }
    // A first-scenario run whose values a later scenario's run of this shard subtracts.
    bool neededAsBaseline(std::uint64_t run) const
    {
        if (!delta_ || grid_.scenarioOf(run) != 0) return false;
        for (std::uint64_t later = run + grid_.pointCount(); later <= grid_.runCount(); later += grid_.pointCount()) {
            if (wanted(later)) return true;
        }
        return false;
    }
    // The run after `run` that the plan holds, or 0 when none.
    std::uint64_t next(std::uint64_t run) const
    {
        for (++run; run <= grid_.runCount(); ++run) {
            if (wanted(run) || neededAsBaseline(run)) return run;
        }
        return 0;
    }

private:
    const RunGrid& grid_;
    const ExperimentSettings& settings_;
    bool delta_;
    std::uint64_t tasks_ = 0;
};

// The first scenario's results, kept for the delta of the later scenarios' runs of the
// same parameters, in a temporary file: memory stays the same however many runs there are.
class BaselineStore {
public:
    BaselineStore() : file_(std::tmpfile())
    {
        if (file_ == nullptr) throw std::runtime_error("cannot create a temporary file for the delta column");
    }
    ~BaselineStore() { std::fclose(file_); }

    void put(std::uint64_t point, const RunResult& result)
    {
        std::vector<double> flat;
        flat.push_back(static_cast<double>(result.years.size()));
        flat.insert(flat.end(), result.years.begin(), result.years.end());
        for (const std::vector<double>& row : result.rows) {
            flat.push_back(static_cast<double>(row.size()));
            flat.insert(flat.end(), row.begin(), row.end());
        }
        std::unique_lock lock(mutex_);
        const long offset = end_;
        end_ += static_cast<long>(flat.size() * sizeof(double));
        const ssize_t bytes = static_cast<ssize_t>(flat.size() * sizeof(double));
        if (::pwrite(fileno(file_), flat.data(), static_cast<size_t>(bytes), offset) != bytes) {
            throw std::runtime_error("cannot write the temporary file for the delta column");
        }
        stored_[point] = {offset, flat.size(), result.rows.size()};
        changed_.notify_all();
    }

    // Waits for the point's result; false when `stop` was set first.
    bool get(std::uint64_t point, RunResult& result, const std::atomic<bool>& stop)
    {
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop || stored_.count(point) != 0; });
            if (stop) return false;
            entry = stored_[point];
        }
        std::vector<double> flat(entry.count);
        const ssize_t bytes = static_cast<ssize_t>(flat.size() * sizeof(double));
        if (::pread(fileno(file_), flat.data(), static_cast<size_t>(bytes), entry.offset) != bytes) {
            throw std::runtime_error("cannot read the temporary file for the delta column");
        }
        std::size_t at = 0;
        auto take = [&](std::vector<double>& into) {
            const auto n = static_cast<std::size_t>(flat[at++]);
            into.assign(flat.begin() + static_cast<long>(at), flat.begin() + static_cast<long>(at + n));
            at += n;
        };
        take(result.years);
        result.rows.resize(entry.rows);
        for (std::vector<double>& row : result.rows) take(row);
        return true;
    }
    void wake()
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    std::mutex& mutex() { return mutex_; }

private:
    struct Entry {
        long offset = 0;
        std::size_t count = 0;
        std::size_t rows = 0;
    };
    std::FILE* file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Entry> stored_;
    long end_ = 0;
};

struct RunRecord {
    std::uint64_t run = 0;
    bool silent = false;
    RunText csv;
    RunResult result;
};

std::string startTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Runs done of the total, the rate and the time left, on one line redrawn in place.
class Progress {
public:
    Progress(std::ostream& err, bool on, std::uint64_t total) : err_(err), on_(on), total_(total) {}
    void done(std::uint64_t count)
    {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (count != total_ && now - shown_ < std::chrono::milliseconds(200)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(count) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - count) / rate : 0;
        char line[128];
        std::snprintf(line, sizeof line, "\r%llu/%llu runs, %.1f runs/s, %.0f s left   ",
                      static_cast<unsigned long long>(count), static_cast<unsigned long long>(total_), rate, left);
        err_ << line << (count == total_ ? "\n" : "") << std::flush;
    }

private:
    std::ostream& err_;
    bool on_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

// What one experiment writes, and how a finished run becomes what is written.
class Job {
public:
    Job(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings,
        std::ostream& out, std::ostream& err)
        : experiment_(experiment),
          model_(model),
          settings_(settings),
          out_(out),
          grid(experiment),
          layout(experiment, model),
          delta(experiment.scenarios.size() > 1),
          plan(grid, settings, delta),
          rows(runRows(experiment, model, settings.summary)),
          progress_(err, settings.progress, plan.taskCount())
    {
    }

    // Creates the outputs; nothing on success, else one line.
    std::optional<std::string> open()
    {
        if (settings_.out) {
            csv_ = std::make_unique<AtomicFileWriter>(*settings_.out, true);  // large, written once
            const std::string header = layout.csvHeader(grid, delta);
            headerBytes_ = header.size();
            if (!csv_->write(header)) return csv_->commit();
        }
        try {
            if (settings_.db) {
                ExperimentRecord record{experiment_.name,
                                        experiment_.modelPath,
                                        fileSha256(experiment_.modelPath),
                                        fileSha256(experiment_.path),
                                        settings_.programVersion,
                                        settings_.commandLine,
                                        startTime()};
                db_ = std::make_unique<SqliteResults>(*settings_.db, record, grid, layout);
            }
            if (delta) baselines_ = std::make_unique<BaselineStore>();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    // Keeps a first-scenario run for the delta of later ones and makes the run's CSV text,
    // waiting for its baseline when another thread has it yet to give; the text starts
    // `lead()` bytes into its buffer (see RunText). False when `stop` came first.
    bool complete(RunRecord& record, const std::atomic<bool>& stop, const std::function<std::size_t()>& lead)
    {
        const std::uint64_t run = record.run;
        record.silent = !plan.wanted(run);
        const std::uint64_t point = grid.baselineOf(run);
        const bool first = grid.scenarioOf(run) == 0;
        if (delta && first && plan.neededAsBaseline(run)) baselines_->put(point, record.result);
        if (!record.silent && csv_) {
            RunResult baseline;
            const RunResult* base = nullptr;
            if (delta && first) {
                base = &record.result;
            } else if (delta) {
                if (!baselines_->get(point, baseline, stop)) return false;
                base = &baseline;
            }
            record.csv.clear(lead());
            appendCsvRun(record.csv, grid, run, experiment_.scenarios[grid.scenarioOf(run)].name, layout,
                         record.result, base, delta);
        }
        if (!db_ && !settings_.summary) record.result = {};
        return true;
    }

    // Writes a completed run; runs come in plan order. Nothing on success, else one line.
    std::optional<std::string> write(RunRecord& record, std::uint64_t position)
    {
        if (!record.silent) {
            const std::string& scenario = experiment_.scenarios[grid.scenarioOf(record.run)].name;
            RunText& text = record.csv;
            if (csv_ && !csv_->writeInPlace(text.buffer(), text.lead(), text.view().size()))
                return csv_->commit().value_or(*settings_.out + ": cannot write");
            if (db_) db_->addRun(record.run, scenario, grid.parameterValues(record.run), record.result);
            if (settings_.summary) {
                std::string line = "run " + std::to_string(record.run) + ", " + scenario + ":";
                const std::size_t first = layout.rows().size();
                for (std::size_t g = first; g < rows.size(); ++g) {
                    const std::vector<double>& cash = record.result.rows[g];
                    line += (g == first ? " " : ", ") + model_.entities()[rows[g].entity].name.name + " ";
                    line += cash.empty() ? std::string("-") : formatGeneral6(cash.back());
                }
                out_ << line << '\n';
            }
        }
        progress_.done(position + 1);
        return std::nullopt;
    }

    std::optional<std::string> commit()
    {
        if (csv_) {
            if (auto problem = csv_->commit()) return problem;
        }
        if (db_) return db_->commit();
        return std::nullopt;
    }

    void wake()
    {
        if (baselines_) baselines_->wake();
    }

    // Where the first run's text starts in the CSV file.
    std::size_t headerBytes() const { return headerBytes_; }
    // Where the next byte written falls in its block of the CSV file.
    std::size_t nextOffsetInBlock() const { return csv_ ? csv_->nextOffsetInBlock() : 0; }

private:
    const Experiment& experiment_;
    const ExperimentModel& model_;
    const ExperimentSettings& settings_;
    std::ostream& out_;

public:
    const RunGrid grid;
    const ResultLayout layout;
    const bool delta;
    const RunPlan plan;
    const std::vector<OutputRow> rows;

private:
    Progress progress_;
    std::unique_ptr<AtomicFileWriter> csv_;
    std::unique_ptr<SqliteResults> db_;
    std::unique_ptr<BaselineStore> baselines_;
    std::size_t headerBytes_ = 0;
};

static_assert(RunText::Alignment == AtomicFileWriter::Alignment);

}  // namespace

std::vector<OutputRow> runRows(const Experiment& experiment, const ExperimentModel& model, bool summary)
{
    std::vector<OutputRow> rows = ResultLayout(experiment, model).rows();
    if (summary) {
        for (std::size_t e = 0; e < model.entities().size(); ++e) {
            if (model.entities()[e].kind == EntityKind::Government) rows.push_back({e, "TotalCash"});
        }
    }
    return rows;
}

std::optional<std::string> runExperiment(const Experiment& experiment, const ExperimentModel& model,
                                         const ExperimentSettings& settings, std::ostream& out, std::ostream& err)
{
    Job job(experiment, model, settings, out, err);
    if (auto problem = job.open()) return problem;

    // `jobs` threads take runs in plan order, run them and make their text; this thread
    // writes them in the same order, and mostly waits for the disk meanwhile. A thread waits
    // before taking a run more than `window` ahead of the writing, so memory holds at most
    // that many runs' results whatever the number of runs.
    const unsigned jobs = std::max(1u, settings.jobs);
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(jobs) + 2;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, RunRecord> finished;  // by position in the plan
    std::vector<RunText> spareText;               // written runs' text buffers, for later runs
    std::uint64_t nextRun = job.plan.next(0), nextPosition = 0, written = 0;
    // The runs before position `placed` have their text made; the text of `placed` will
    // start at `placedEnd` in the file. A run whose text starts there knows where it falls
    // in its block, and goes to the disk without a copy (see RunText).
    std::uint64_t placed = 0, placedEnd = job.headerBytes();
    std::set<std::uint64_t> making;  // positions whose text is being made
    std::atomic<bool> stop{false};
    std::string failure;
    std::uint64_t failedRun = 0;  // the run whose failure is reported; 0: not a run's

    // The first failure is reported, except that a run's failure gives way to that of an
    // earlier run: runs are taken in order, so an earlier run that fails always does so
    // before the workers stop, and the line is the same whatever the threads.
    auto fail = [&](const std::string& reason, std::uint64_t run = 0) {
        {
            std::lock_guard lock(mutex);
            if (!stop || (run != 0 && failedRun != 0 && run < failedRun)) {
                failure = reason;
                failedRun = run;
            }
            stop = true;
        }
        changed.notify_all();
        job.wake();
    };

    auto work = [&] {
        try {
            // The thread's runs reuse one run's memory: fresh pages for every run would cost
            // the system more than the run's own clearing.
            const std::unique_ptr<RunWorkspace> workspace = model.workspace();
            while (true) {
                RunRecord record;
                std::uint64_t position = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || nextRun == 0 || nextPosition < written + window; });
                    if (stop || nextRun == 0) return;
                    record.run = nextRun;
                    position = nextPosition++;
                    nextRun = job.plan.next(nextRun);
                    if (!spareText.empty()) {
                        record.csv = std::move(spareText.back());
                        spareText.pop_back();
                    }
                }
                // Where the text will fall in its block, when the runs before it have their
                // text made, waiting while every one still without is making it (a short
                // wait, never for a run): else 0, and the writer copies the text.
                auto lead = [&] {
                    std::unique_lock lock(mutex);
                    making.insert(position);
                    auto othersMaking = [&] {
                        const auto before = std::distance(making.lower_bound(placed), making.find(position));
                        return static_cast<std::uint64_t>(before) == position - placed;
                    };
                    changed.wait(lock, [&] { return stop || placed == position || !othersMaking(); });
                    return placed == position ? placedEnd % RunText::Alignment : 0;
                };
                try {
                    record.result = model.runIn(workspace.get(), job.grid.overrides(record.run), job.rows);
                    if (!job.complete(record, stop, lead)) return;
                } catch (const std::exception& error) {
                    fail("run " + std::to_string(record.run) + ": " + error.what(), record.run);
                    return;
                }
                {
                    std::lock_guard lock(mutex);
                    finished.emplace(position, std::move(record));
                    making.erase(position);
                    for (auto at = finished.find(placed); at != finished.end(); at = finished.find(placed)) {
                        placedEnd += at->second.csv.view().size();
                        ++placed;
                    }
                }
                changed.notify_all();
            }
        } catch (const std::exception& error) {
            fail(error.what());
        }
    };

    std::vector<std::thread> threads;
    try {
        for (unsigned k = 0; k < jobs; ++k) threads.emplace_back(work);
        for (std::uint64_t position = 0; position < job.plan.taskCount(); ++position) {
            RunRecord record;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || finished.count(position) != 0; });
                if (stop) break;
                record = std::move(finished.at(position));
                finished.erase(position);
            }
            if (auto problem = job.write(record, position)) {
                fail(*problem);
                break;
            }
            record.csv.clear();
            {
                std::lock_guard lock(mutex);
                spareText.push_back(std::move(record.csv));
                ++written;
            }
            changed.notify_all();
            if (settings.keepGoing && !settings.keepGoing(position + 1, job.plan.taskCount())) {
                fail(ExperimentStopped);
                break;
            }
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    for (std::thread& thread : threads) thread.join();
    if (stop) return failure;  // the files' temporaries go with their writers
    return job.commit();
}

std::optional<std::string> runExperimentDistributed(const Experiment& experiment, const ExperimentModel& model,
                                                    const ExperimentSettings& settings, std::ostream& out,
                                                    std::ostream& err, RunTransport& transport)
{
    Job job(experiment, model, settings, out, err);
    auto problem = job.open();
    // Runs go to whichever worker is free, at most `window` ahead of the writer; answers
    // are written in plan order, the CSV text made here, where every baseline is at hand.
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(transport.workerCount()) + 2;
    std::map<std::uint64_t, std::uint64_t> positionOf;  // runs handed out
    std::map<std::uint64_t, RunRecord> finished;
    std::vector<int> idle;
    for (int worker = 0; worker < transport.workerCount(); ++worker) idle.push_back(worker);
    std::uint64_t nextRun = job.plan.next(0), nextPosition = 0, written = 0;
    const std::atomic<bool> never{false};
    while (!problem && written < job.plan.taskCount()) {
        while (!idle.empty() && nextRun != 0 && nextPosition < written + window) {
            transport.assign(idle.back(), nextRun);
            idle.pop_back();
            positionOf[nextRun] = nextPosition++;
            nextRun = job.plan.next(nextRun);
        }
        RunTransport::Answer answer = transport.receive();
        idle.push_back(answer.worker);
        if (answer.failure) {
            problem = "run " + std::to_string(answer.run) + ": " + *answer.failure;
            break;
        }
        RunRecord& record = finished[positionOf.at(answer.run)];
        positionOf.erase(answer.run);
        record.run = answer.run;
        record.result = std::move(answer.result);
        try {
            for (auto next = finished.find(written); next != finished.end(); next = finished.find(written)) {
                job.complete(next->second, never, [&] { return job.nextOffsetInBlock(); });
                problem = job.write(next->second, written);
                finished.erase(next);
                ++written;
                if (problem) break;
            }
        } catch (const std::exception& error) {
            problem = error.what();
        }
    }
    transport.finish();
    if (problem) return problem;
    return job.commit();
}
