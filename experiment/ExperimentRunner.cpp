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
#include <map>
#include <memory>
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
    std::string csv;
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

}  // namespace

std::optional<std::string> runExperiment(const Experiment& experiment, const ExperimentModel& model,
                                         const ExperimentSettings& settings, std::ostream& out, std::ostream& err)
{
    const RunGrid grid(experiment);
    const ResultLayout layout(experiment, model);
    const bool delta = experiment.scenarios.size() > 1;
    const RunPlan plan(grid, settings, delta);

    // The runs also read each government's TotalCash for --summary.
    std::vector<OutputRow> rows = layout.rows();
    std::vector<std::size_t> governments;
    if (settings.summary) {
        for (std::size_t e = 0; e < model.entities().size(); ++e) {
            if (model.entities()[e].kind != EntityKind::Government) continue;
            governments.push_back(e);
            rows.push_back({e, "TotalCash"});
        }
    }

    std::unique_ptr<AtomicFileWriter> csv;
    if (settings.out) {
        csv = std::make_unique<AtomicFileWriter>(*settings.out);
        csv->write(layout.csvHeader(grid, delta));
    }
    std::unique_ptr<SqliteResults> db;
    if (settings.db) {
        try {
            ExperimentRecord record{experiment.name,
                                    experiment.modelPath,
                                    fileSha256(experiment.modelPath),
                                    fileSha256(experiment.path),
                                    settings.programVersion,
                                    settings.commandLine,
                                    startTime()};
            db = std::make_unique<SqliteResults>(*settings.db, record, grid, layout);
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
    }

    std::unique_ptr<BaselineStore> baselines;
    if (delta) baselines = std::make_unique<BaselineStore>();

    // Workers take runs in plan order; the writer writes them in the same order. A worker
    // waits before taking a run more than `window` ahead of the writer, so memory holds at
    // most that many runs' results whatever the number of runs.
    const unsigned jobs = std::max(1u, settings.jobs);
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(jobs) + 2;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, RunRecord> finished;  // by position in the plan
    std::uint64_t nextRun = plan.next(0), nextPosition = 0, written = 0;
    std::atomic<bool> stop{false};
    std::string failure;

    auto fail = [&](const std::string& reason) {
        {
            std::lock_guard lock(mutex);
            if (!stop) failure = reason;
            stop = true;
        }
        changed.notify_all();
        if (baselines) baselines->wake();
    };

    auto work = [&] {
        while (true) {
            std::uint64_t run = 0, position = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || nextRun == 0 || nextPosition < written + window; });
                if (stop || nextRun == 0) return;
                run = nextRun;
                position = nextPosition++;
                nextRun = plan.next(run);
            }
            try {
                RunRecord record;
                record.run = run;
                record.silent = !plan.wanted(run);
                record.result = model.run(grid.overrides(run), rows);
                const std::uint64_t point = grid.baselineOf(run);
                if (delta && grid.scenarioOf(run) == 0 && plan.neededAsBaseline(run)) baselines->put(point, record.result);
                if (!record.silent && csv) {
                    RunResult baseline;
                    const RunResult* base = nullptr;
                    if (delta && grid.scenarioOf(run) == 0) {
                        base = &record.result;
                    } else if (delta) {
                        if (!baselines->get(point, baseline, stop)) return;
                        base = &baseline;
                    }
                    appendCsvRun(record.csv, grid, run, experiment.scenarios[grid.scenarioOf(run)].name, layout,
                                 record.result, base, delta);
                }
                if (!db && !settings.summary) record.result = {};
                {
                    std::lock_guard lock(mutex);
                    finished.emplace(position, std::move(record));
                }
                changed.notify_all();
            } catch (const std::exception& error) {
                fail("run " + std::to_string(run) + ": " + error.what());
                return;
            }
        }
    };

    std::vector<std::thread> threads;
    for (unsigned k = 0; k < jobs; ++k) threads.emplace_back(work);

    Progress progress(err, settings.progress, plan.taskCount());
    try {
        for (std::uint64_t position = 0; position < plan.taskCount(); ++position) {
            RunRecord record;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || finished.count(position) != 0; });
                if (stop) break;
                record = std::move(finished.at(position));
                finished.erase(position);
                ++written;
            }
            changed.notify_all();
            if (!record.silent) {
                const std::string& scenario = experiment.scenarios[grid.scenarioOf(record.run)].name;
                if (csv && !csv->write(record.csv)) {
                    fail(csv->commit().value_or(*settings.out + ": cannot write"));
                    break;
                }
                if (db) db->addRun(record.run, scenario, grid.parameterValues(record.run), record.result);
                if (settings.summary) {
                    std::string line = "run " + std::to_string(record.run) + ", " + scenario + ":";
                    for (std::size_t g = 0; g < governments.size(); ++g) {
                        const std::vector<double>& cash = record.result.rows[layout.rows().size() + g];
                        line += (g == 0 ? " " : ", ") + model.entities()[governments[g]].name.name + " ";
                        line += cash.empty() ? std::string("-") : formatGeneral6(cash.back());
                    }
                    out << line << '\n';
                }
            }
            progress.done(position + 1);
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    for (std::thread& thread : threads) thread.join();
    if (stop) return failure;  // the files' temporaries go with their writers
    if (csv) {
        if (auto problem = csv->commit()) return problem;
    }
    if (db) {
        if (auto problem = db->commit()) return problem;
    }
    return std::nullopt;
}
