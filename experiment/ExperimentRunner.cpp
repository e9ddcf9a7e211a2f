#include "ExperimentRunner.h"

#include "AtomicFileWriter.h"
#include "ExperimentResults.h"
#include "NumberFormat.h"
#include "RunGrid.h"
#include "RunWork.h"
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
        appendValues(flat, result);
        std::unique_lock lock(mutex_);
        const long offset = end_;
        end_ += static_cast<long>(flat.size() * sizeof(double));
        const ssize_t bytes = static_cast<ssize_t>(flat.size() * sizeof(double));
        if (::pwrite(fileno(file_), flat.data(), static_cast<size_t>(bytes), offset) != bytes) {
            throw std::runtime_error("cannot write the temporary file for the delta column");
        }
        stored_[point] = {offset, flat.size()};
        changed_.notify_all();
    }

    bool has(std::uint64_t point)
    {
        std::lock_guard lock(mutex_);
        return stored_.count(point) != 0;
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
        result = readValues(flat.data(), flat.size());
        return true;
    }
    void wake()
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    struct Entry {
        long offset = 0;
        std::size_t count = 0;
    };
    std::FILE* file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Entry> stored_;
    long end_ = 0;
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

// What one experiment writes, and how the records of its runs are written.
class Job {
public:
    Job(const Experiment& experiment, const ExperimentModel& model, const ExperimentSettings& settings,
        std::ostream& out, std::ostream& err)
        : experiment_(experiment),
          settings_(settings),
          out_(out),
          maker(experiment, model, settings),
          progress_(err, settings.progress, maker.plan.taskCount())
    {
    }

    // Creates the outputs; nothing on success, else one line.
    std::optional<std::string> open()
    {
        if (settings_.out) {
            csv_ = std::make_unique<AtomicFileWriter>(*settings_.out, true);  // large, written once
            const std::string header = maker.layout.csvHeader(maker.grid, maker.delta);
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
                db_ = std::make_unique<SqliteResults>(*settings_.db, record, maker.grid, maker.layout);
            }
            if (maker.baselines) baselines_ = std::make_unique<BaselineStore>();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    // A run carried out by a thread here: keeps a first-scenario run for the delta of later
    // ones and makes the record, waiting for its baseline when another thread has it yet to
    // give; the text starts `lead()` bytes into its buffer. False when `stop` came first.
    bool complete(RunRecord& record, const std::atomic<bool>& stop, const std::function<std::size_t()>& lead)
    {
        const std::uint64_t point = maker.grid.baselineOf(record.run);
        if (maker.isBaseline(record.run)) baselines_->put(point, record.result);
        RunResult baseline;
        if (maker.needsBaseline(record.run) && !baselines_->get(point, baseline, stop)) return false;
        maker.make(record, maker.needsBaseline(record.run) ? &baseline : nullptr, lead);
        if (!db_) record.result = {};
        return true;
    }

    // A record made by another process: its values are kept when a later run's delta needs them.
    void received(RunRecord& record)
    {
        if (maker.isBaseline(record.run)) baselines_->put(maker.grid.baselineOf(record.run), record.result);
        if (!db_) record.result = {};
    }
    // Whether the run's baseline is here, when the run needs one; else true.
    bool baselineHere(std::uint64_t run)
    {
        return !maker.needsBaseline(run) || baselines_->has(maker.grid.baselineOf(run));
    }
    // The run's baseline, which is here (see baselineHere).
    RunResult baselineOf(std::uint64_t run)
    {
        const std::atomic<bool> never{false};
        RunResult baseline;
        baselines_->get(maker.grid.baselineOf(run), baseline, never);
        return baseline;
    }

    // Writes a completed run; runs come in plan order. Nothing on success, else one line.
    std::optional<std::string> write(RunRecord& record, std::uint64_t position)
    {
        if (!record.silent) {
            RunText& text = record.csv;
            if (csv_ && !csv_->writeInPlace(text.buffer(), text.lead(), text.view().size()))
                return csv_->commit().value_or(*settings_.out + ": cannot write");
            if (db_) {
                db_->addRun(record.run, experiment_.scenarios[maker.grid.scenarioOf(record.run)].name,
                            maker.grid.parameterValues(record.run), record.result);
            }
            out_ << record.summary;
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

private:
    const Experiment& experiment_;
    const ExperimentSettings& settings_;
    std::ostream& out_;

public:
    const RunMaker maker;

private:
    Progress progress_;
    std::unique_ptr<AtomicFileWriter> csv_;
    std::unique_ptr<SqliteResults> db_;
    std::unique_ptr<BaselineStore> baselines_;
    std::size_t headerBytes_ = 0;
};

// Where the text of the run at each position falls in its block of the CSV file: known
// once the runs before it have their text, since the file is their texts one after the
// other. A text laid out there goes to the disk without a copy (see RunText).
class TextPlacing {
public:
    explicit TextPlacing(std::size_t headerBytes) : end_(headerBytes) {}
    // The lead for the text at `position`, or 0 when it is not yet known.
    std::size_t leadAt(std::uint64_t position) const { return position == placed_ ? end_ % RunText::Alignment : 0; }
    std::uint64_t placed() const { return placed_; }
    // The records by position, from the first not yet placed on.
    void advance(const std::map<std::uint64_t, RunRecord>& records)
    {
        for (auto at = records.find(placed_); at != records.end(); at = records.find(placed_)) {
            end_ += at->second.csv.view().size();
            ++placed_;
        }
    }

private:
    std::uint64_t placed_ = 0;  // the runs before it have their text
    std::size_t end_;           // where the text of `placed_` starts in the file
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
    const RunMaker& maker = job.maker;

    // `jobs` threads take runs in plan order, run them and make their records; this thread
    // writes them in the same order, and mostly waits for the disk meanwhile. A thread waits
    // before taking a run more than `window` ahead of the writing, so memory holds at most
    // that many runs' results whatever the number of runs.
    const unsigned jobs = std::max(1u, settings.jobs);
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(jobs) + 2;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, RunRecord> finished;  // by position in the plan
    std::vector<RunText> spareText;               // written runs' text buffers, for later runs
    std::uint64_t nextRun = maker.plan.next(0), nextPosition = 0, written = 0;
    TextPlacing placing(job.headerBytes());
    std::set<std::uint64_t> making;  // positions whose text is being made
    std::atomic<bool> stop{false};
    std::string failure;
    std::atomic<std::uint64_t> failedRun{0};  // the run whose failure is reported; 0: not a run's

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
    auto cancelled = [&] { return settings.cancel != nullptr && settings.cancel->load(std::memory_order_relaxed); };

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
                    nextRun = maker.plan.next(nextRun);
                    if (!spareText.empty()) {
                        record.csv = std::move(spareText.back());
                        spareText.pop_back();
                    }
                }
                // A run under way stops at the end of a period on Cancel, or once the
                // experiment has failed otherwise than by an earlier run's failure, which
                // it might yet replace.
                const std::uint64_t run = record.run;
                auto carryOn = [&] {
                    if (cancelled()) return false;
                    if (!stop) return true;
                    const std::uint64_t failed = failedRun;
                    return failed != 0 && run < failed;
                };
                // Where the text will fall in its block, when the runs before it have their
                // text made, waiting while every one still without is making it (a short
                // wait, never for a run): else 0, and the writer copies the text.
                auto lead = [&] {
                    std::unique_lock lock(mutex);
                    making.insert(position);
                    auto othersMaking = [&] {
                        const std::uint64_t placed = placing.placed();
                        const auto before = std::distance(making.lower_bound(placed), making.find(position));
                        return static_cast<std::uint64_t>(before) == position - placed;
                    };
                    changed.wait(lock, [&] { return stop || placing.placed() == position || !othersMaking(); });
                    return placing.leadAt(position);
                };
                try {
                    record.result = maker.run(workspace.get(), run, carryOn);
                    if (!job.complete(record, stop, lead)) return;
                } catch (const RunCancelled&) {
                    if (cancelled()) fail(ExperimentStopped);
                    return;  // else the experiment has failed already
                } catch (const std::exception& error) {
                    fail("run " + std::to_string(run) + ": " + error.what(), run);
                    return;
                }
                {
                    std::lock_guard lock(mutex);
                    finished.emplace(position, std::move(record));
                    making.erase(position);
                    placing.advance(finished);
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
        for (std::uint64_t position = 0; position < maker.plan.taskCount(); ++position) {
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
            if ((settings.keepGoing && !settings.keepGoing(position + 1, maker.plan.taskCount())) || cancelled()) {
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
    const RunMaker& maker = job.maker;
    auto problem = job.open();
    // Runs go to whichever worker is free, at most `window` ahead of the writer; the workers
    // make the records, which are written here in plan order. A run whose delta needs the
    // first scenario's run of its parameters goes out with it, once that is back.
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(transport.workerCount()) + 2;
    std::map<std::uint64_t, std::uint64_t> positionOf;  // runs handed out
    std::map<std::uint64_t, RunRecord> finished;        // by position in the plan
    std::vector<RunText> spareText;                     // written runs' text buffers, for later runs
    TextPlacing placing(job.headerBytes());
    std::vector<int> idle;
    for (int worker = 0; worker < transport.workerCount(); ++worker) idle.push_back(worker);
    std::uint64_t nextRun = maker.plan.next(0), nextPosition = 0, written = 0;
    try {
        while (!problem && written < maker.plan.taskCount()) {
            // A baseline not yet back is under way: the answers bring it.
            while (!idle.empty() && nextRun != 0 && nextPosition < written + window && job.baselineHere(nextRun)) {
                if (maker.needsBaseline(nextRun)) {
                    const RunResult baseline = job.baselineOf(nextRun);
                    transport.assign(idle.back(), nextRun, &baseline);
                } else {
                    transport.assign(idle.back(), nextRun, nullptr);
                }
                idle.pop_back();
                positionOf[nextRun] = nextPosition++;
                nextRun = maker.plan.next(nextRun);
            }
            const RunTransport::Answer answer = transport.receive([&](std::uint64_t run) {
                const std::uint64_t position = positionOf.at(run);
                RunRecord& record = finished[position];
                if (!spareText.empty()) {
                    record.csv = std::move(spareText.back());
                    spareText.pop_back();
                }
                return RunTransport::Place{&record, placing.leadAt(position)};
            });
            idle.push_back(answer.worker);
            if (answer.failure) {
                // Runs go out in order, so the runs before this one are done or under way:
                // the line names the first run that fails, whatever the number of ranks.
                std::uint64_t failed = answer.run;
                problem = "run " + std::to_string(failed) + ": " + *answer.failure;
                positionOf.erase(answer.run);
                RunRecord dropped;
                while (!positionOf.empty()) {
                    const RunTransport::Answer other =
                        transport.receive([&](std::uint64_t) { return RunTransport::Place{&dropped, 0}; });
                    positionOf.erase(other.run);
                    if (other.failure && other.run < failed) {
                        failed = other.run;
                        problem = "run " + std::to_string(failed) + ": " + *other.failure;
                    }
                }
                break;
            }
            job.received(finished.at(positionOf.at(answer.run)));
            positionOf.erase(answer.run);
            placing.advance(finished);
            for (auto next = finished.find(written); next != finished.end(); next = finished.find(written)) {
                problem = job.write(next->second, written);
                next->second.csv.clear();
                spareText.push_back(std::move(next->second.csv));
                finished.erase(next);
                ++written;
                if (problem) break;
            }
        }
    } catch (const std::exception& error) {
        problem = error.what();
    }
    transport.finish();
    if (problem) return problem;
    return job.commit();
}
