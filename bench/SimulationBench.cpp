// Load, simulation, CSV export and drawing of generated models of 100, 1,000 and 10,000
// entities, each with its speed-up over the figures measured before the fast paths.
#include "CBrennicDoc.h"
#include "ModelRun.h"
#include "ModelFileLoad.h"
#include "ModelGenerator.h"

#ifdef BRENNIC_BENCH_GRAPHICS
#include "FrameRenderer.h"
#include "ViewMode.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Wall-clock milliseconds per operation of the first measured version (commit 563162a,
// its reader's value limit raised so that it takes the 10,000-entity model), measured
// with this benchmark's version of that day on the idle 2-core development machine,
// RelWithDebInfo, 100 years, 1024x768, keyed by entity count; 0 where not measured.
// Its load is the read, the parse and the loader, which then ended with the run set-up,
// on warm memory as here; cli is the whole `brennic-cli MODEL.xml --csv out.csv`. The
// orbit is the whole turn below, measured in turns with the current version on 2026-12-09:
// the orbit of that day dragged on by one step per iteration, so its mean depended on how
// many iterations a version's speed earned.
struct Baseline {
    double load, simulation, csv, diagramFirst, diagram, diagramOrbit, timeGraph, cli;
};
const std::map<int, Baseline> baselines = {
    {1000, {15.1, 604.8, 267.6, 31.3, 12.7, 17.9, 46.2, 780}},
    {10000, {162.1, 13148, 5960, 85.0, 38.8, 69.9, 546.6, 20200}},
};

using Clock = std::chrono::steady_clock;

// Reports the mean time of one operation and, where a baseline exists, how many times
// faster than the baseline it is.
class Stopwatch {
public:
    void start() { begin_ = Clock::now(); }
    double mean() const { return count_ == 0 ? 0 : total_ / count_; }
    // Returns the lap in seconds.
    double stop()
    {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin_).count();
        total_ += ms;
        ++count_;
        return ms / 1000;
    }
    void report(benchmark::State& state, double Baseline::*figure) const
    {
        if (count_ == 0) return;
        const double ms = mean();
        state.counters["ms"] = ms;
        auto it = baselines.find(static_cast<int>(state.range(0)));
        if (it != baselines.end() && it->second.*figure > 0) state.counters["speedup"] = it->second.*figure / ms;
    }

private:
    Clock::time_point begin_;
    double total_ = 0;
    int count_ = 0;
};

std::filesystem::path scratchDir()
{
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / ("brennic-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes the generated model once per size and returns its path.
const std::string& modelFile(int entities)
{
    static std::map<int, std::string> files;
    auto it = files.find(entities);
    if (it != files.end()) return it->second;
    const std::string path = (scratchDir() / ("model-" + std::to_string(entities) + ".xml")).string();
    std::ofstream(path, std::ios::binary) << generateModelXml({entities, 100, 7});
    return files.emplace(entities, path).first->second;
}

// Processor time of this process so far, every thread's, in seconds.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::size_t entityCount(const CBrennicDoc& doc)
{
    std::size_t n = doc.governments.size();
    for (const auto& [gov, group] : doc.consumers) n += group.size();
    for (const auto& [gov, group] : doc.producers) n += group.size();
    return n;
}

bool openOrFail(CBrennicDoc& doc, const std::string& path, benchmark::State& state)
{
    auto outcome = doc.open(path);
    if (!outcome.ok) state.SkipWithError(outcome.message.c_str());
    return outcome.ok;
}

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; 0 when it cannot be read.
double statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) * 1024.0;
    }
    return 0;
}

// Runs `load` and returns the highest resident memory during it above what was resident
// before: freed memory goes back to the system first and the kernel's high-water mark is
// reset to the present figure, so earlier iterations do not count.
template <typename Load>
double peakGrowth(Load&& load)
{
    malloc_trim(0);
    const double before = statusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    load();
    return statusBytes("VmHWM:") - before;
}

// Reading, parsing, the registries, name resolution and the loaded state, without the
// run set-up and the first run that Open goes on to. Iterations are timed as a running
// program opening one model after another; one load before them, with the process's freed memory given
// back first, gives the peak (the loaded model counts in it) and the time of a load into
// fresh memory, which costs a page fault per page first touched.
void BM_Load(benchmark::State& state)
{
    const std::string& path = modelFile(static_cast<int>(state.range(0)));
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    std::optional<std::string> failure;
    Stopwatch cold;
    const double peak = peakGrowth([&] {
        TalvorEconomy economy;
        cold.start();
        failure = loadModelFile(path, economy, nullptr);
        cold.stop();
    });
    Stopwatch watch;
    // As Open replaces a model, the one loaded before goes only after the next is loaded.
    std::unique_ptr<TalvorEconomy> previous;
    for (auto _ : state) {
        if (failure) {
            state.SkipWithError(failure->c_str());
            break;
        }
        auto economy = std::make_unique<TalvorEconomy>();
        watch.start();
        failure = loadModelFile(path, *economy, nullptr);
        state.SetIterationTime(watch.stop());
        previous = std::move(economy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bytes));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_per_file_byte"] = peak / bytes;
    state.counters["cold_ms"] = cold.mean();
    watch.report(state, &Baseline::load);
}

std::vector<double*> bareValues(CBrennicDoc& doc);
void bareValuePass(const std::vector<double*>& values, std::size_t n);

void BM_Simulation(benchmark::State& state)
{
    CBrennicDoc doc;
    if (!openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state)) return;
    const double entityPeriods = static_cast<double>(entityCount(doc)) * doc.PeriodCount;
    // The periods alone, between the reports of the first and the last: a run's set-up
    // before them and its scaling after them are left out.
    Clock::time_point began, firstReported, lastReported;
    double periodsMs = 0, beforeMs = 0, afterMs = 0;
    long periodsTimed = 0;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    doc.progress = [&](int32_t period, int32_t count) {
        if (period == 1) firstReported = Clock::now();
        if (period == count - 1 && period > 1) {
            lastReported = Clock::now();
            periodsMs += ms(firstReported, lastReported);
            periodsTimed += period - 1;
        }
    };
    Stopwatch watch;
    for (auto _ : state) {
        began = Clock::now();
        watch.start();
        doc.calculate();
        watch.stop();
        // The set-up and first period before the first report; the results and the
        // scaling after the last.
        beforeMs += ms(began, firstReported);
        afterMs += ms(lastReported, Clock::now());
    }
    doc.progress = nullptr;
    // The whole run against one bare pass over the same values, timed now on the same
    // machine, so the figure can be judged however busy the machine is.
    const std::vector<double*> values = bareValues(doc);
    Stopwatch bare;
    for (int k = 0; k < 3; ++k) {
        bare.start();
        bareValuePass(values, static_cast<std::size_t>(doc.PeriodCount));
        bare.stop();
    }
    if (bare.mean() > 0) state.counters["whole_per_bare"] = watch.mean() / bare.mean();
    state.counters["entity_periods_per_s_wall"] = entityPeriods / (watch.mean() / 1000);
    state.counters["entity_periods_per_s"] =
        benchmark::Counter(entityPeriods, benchmark::Counter::kIsIterationInvariantRate);
    if (periodsTimed > 0) state.counters["ms_per_period"] = periodsMs / static_cast<double>(periodsTimed);
    if (state.iterations() > 0) {
        state.counters["first_period_ms"] = beforeMs / static_cast<double>(state.iterations());
        state.counters["results_ms"] = afterMs / static_cast<double>(state.iterations());
    }
    watch.report(state, &Baseline::simulation);
}

// No rule at all: one pass per period over every value of every series and flow a run
// sizes, reading the period before and writing the period, entity by entity in the
// phases' order. What a run's periods cost can be read against how many such passes their
// phases amount to, since each series keeps its values apart from the entity's others.
std::vector<double*> bareValues(CBrennicDoc& doc)
{
    const std::size_t n = static_cast<std::size_t>(doc.PeriodCount);
    std::vector<double*> values;
    auto gather = [&](TalvorEntity& e) {
        for (auto& [name, series] : e.Data.Series)
            if (series.Values.size() >= n) values.push_back(series.Values.data());
        for (TalvorEntityLink& link : e.Links)
            if (link.Flow.Values.size() >= n) values.push_back(link.Flow.Values.data());
    };
    for (auto* registry : {&doc.consumers, &doc.producers})
        for (auto& [gov, group] : *registry)
            for (auto& [name, e] : group) gather(e);
    for (auto& [name, e] : doc.governments) gather(e);
    return values;
}

void bareValuePass(const std::vector<double*>& values, std::size_t n)
{
    for (std::size_t i = 1; i < n; ++i)
        for (double* v : values) v[i] += v[i - 1] * 0.0;
    benchmark::ClobberMemory();
}

void BM_BareValuePass(benchmark::State& state)
{
    CBrennicDoc doc;
    if (!openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state)) return;
    const std::vector<double*> values = bareValues(doc);
    for (auto _ : state) bareValuePass(values, static_cast<std::size_t>(doc.PeriodCount));
    state.counters["series"] = static_cast<double>(values.size());
}

// A second run of one compiled model with other overrides, as experiments run it: no
// compiling, no results into the document. Runs per second over all threads, wall clock,
// and the processor time of a run summed over the threads (cpu_ms_per_run), which a
// busy machine inflates less.
void BM_RepeatedRuns(benchmark::State& state)
{
    CBrennicDoc doc;
    if (!openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state)) return;
    const std::shared_ptr<const CompiledModel> compiled = doc.compiledModel();
    const int threads = static_cast<int>(state.range(1));
    // A starting value of the first consumer that changes every run a little.
    EntityName consumer;
    for (const auto& [gov, group] : doc.consumers)
        if (!group.empty()) {
            consumer = {gov, group.begin()->first};
            break;
        }
    constexpr int runsPerThread = 4;
    long runs = 0;
    const double cpuBefore = processSeconds();
    for (auto _ : state) {
        const auto begin = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int k = 0; k < runsPerThread; ++k) {
                    RunOverrides overrides;
                    overrides.starts.push_back({StartValue::Scope::Entity, consumer, "", "TaxRate", 0.01 * (t * runsPerThread + k)});
                    ModelRun run(compiled, overrides);
                    run.run();
                    benchmark::DoNotOptimize(run.maxTotalCash());
                }
            });
        for (std::thread& w : workers) w.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        runs += threads * runsPerThread;
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
    if (runs > 0) state.counters["cpu_ms_per_run"] = (processSeconds() - cpuBefore) * 1000 / static_cast<double>(runs);
}

void BM_CsvExport(benchmark::State& state)
{
    CBrennicDoc doc;
    if (!openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state)) return;
    const std::string out = (scratchDir() / "out.csv").string();
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        if (auto error = doc.exportCsv(out)) {
            state.SkipWithError(error->c_str());
            break;
        }
        watch.stop();
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(out));
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bytes));
    // bytes_per_second counts this thread's processor time; the flush to disk and other
    // processes' turns on the machine add to the wall-clock figure.
    if (watch.mean() > 0) state.counters["wall_MB_per_s"] = bytes / 1e6 / (watch.mean() / 1000);
    watch.report(state, &Baseline::csv);
}

#ifdef BRENNIC_CLI_PATH

// The whole of `brennic-cli MODEL.xml --csv out.csv` in a process of its own, as a user
// runs it: start-up, load, first run, export and exit, with the process's peak memory.
void BM_CliCsv(benchmark::State& state)
{
    const std::string& model = modelFile(static_cast<int>(state.range(0)));
    const std::string out = (scratchDir() / "cli.csv").string();
    std::string program = BRENNIC_CLI_PATH;
    std::string csvFlag = "--csv";
    char* arguments[] = {program.data(), const_cast<char*>(model.c_str()), csvFlag.data(),
                         const_cast<char*>(out.c_str()), nullptr};
    Stopwatch watch;
    long peakKb = 0;
    double childSeconds = 0;
    for (auto _ : state) {
        watch.start();
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
            state.SkipWithError("brennic-cli could not be started");
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("brennic-cli failed");
            break;
        }
        state.SetIterationTime(watch.stop());
        peakKb = std::max(peakKb, usage.ru_maxrss);
        childSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    // Its processor time, user and system: the figure to read on a busy machine.
    if (state.iterations() > 0) state.counters["cpu_ms"] = childSeconds * 1000 / static_cast<double>(state.iterations());
    watch.report(state, &Baseline::cli);
}

#endif

#ifdef BRENNIC_BENCH_GRAPHICS

constexpr int FrameWidth = 1024;
constexpr int FrameHeight = 768;

// A loaded document and a headless view of the picture size, kept across iterations.
struct DrawingSetUp {
    CBrennicDoc doc;
    std::unique_ptr<FrameRenderer> frames;

    bool open(benchmark::State& state)
    {
        if (!openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state)) return false;
        return reopenView(state);
    }
    bool reopenView(benchmark::State& state)
    {
        frames = std::make_unique<FrameRenderer>();
        if (auto problem = frames->open(FrameWidth, FrameHeight)) {
            state.SkipWithError(problem->c_str());
            return false;
        }
        return true;
    }
    bool frame(benchmark::State& state)
    {
        if (frames->render(&doc)) return true;
        state.SkipWithError("no frame was finished");
        return false;
    }
};

// The first frame of a fresh view, every name drawn: includes whatever is built per model.
void BM_DiagramFirstFrame(benchmark::State& state)
{
    DrawingSetUp setUp;
    if (!setUp.open(state)) return;
    Stopwatch watch;
    for (auto _ : state) {
        state.PauseTiming();
        if (!setUp.reopenView(state)) break;
        state.ResumeTiming();
        watch.start();
        if (!setUp.frame(state)) break;
        watch.stop();
    }
    watch.report(state, &Baseline::diagramFirst);
}

void BM_DiagramFrame(benchmark::State& state)
{
    DrawingSetUp setUp;
    if (!setUp.open(state) || !setUp.frame(state)) return;
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        if (!setUp.frame(state)) break;
        watch.stop();
    }
    watch.report(state, &Baseline::diagram);
}

// Frames while the left button drags the camera once around, as a user orbits the
// diagram: the mean of a frame over the whole turn, which passes the views edge on where
// every name and route is in sight, so that the figure does not depend on how many
// iterations the library chooses.
void BM_DiagramOrbitFrame(benchmark::State& state)
{
    constexpr int framesPerTurn = 24;
    constexpr double pixelsPerTurn = 628.3185;  // the orbit turns 0.01 radian a pixel
    DrawingSetUp setUp;
    if (!setUp.open(state) || !setUp.frame(state)) return;
    const int y = FrameHeight / 2;
    setUp.frames->view.mouseMove(0, y, false, false, false);
    Stopwatch watch;
    for (auto _ : state) {
        for (int f = 1; f <= framesPerTurn; ++f) {
            const int x = static_cast<int>(std::lround(f * pixelsPerTurn / framesPerTurn));
            setUp.frames->view.mouseMove(x, y, true, false, false);
            watch.start();
            if (!setUp.frame(state)) return;
            watch.stop();
        }
        setUp.frames->view.mouseMove(0, y, false, false, false);
    }
    watch.report(state, &Baseline::diagramOrbit);
}

// The time graph with every entity's "Balance" visible, as a run leaves it.
void BM_TimeGraphFrame(benchmark::State& state)
{
    DrawingSetUp setUp;
    if (!setUp.open(state)) return;
    setUp.frames->view.viewMode = ViewMode::TimeGraph;
    if (!setUp.frame(state)) return;
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        if (!setUp.frame(state)) break;
        watch.stop();
    }
    watch.report(state, &Baseline::timeGraph);
}

#endif

}  // namespace

#ifdef BRENNIC_CLI_PATH
// First: a child's peak memory counts what its parent held at the spawn, and the bench
// holds little before the other benchmarks load their models.
BENCHMARK(BM_CliCsv)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Simulation)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareValuePass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedRuns)->Args({1000, 1})->Args({1000, 2})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CsvExport)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
#ifdef BRENNIC_BENCH_GRAPHICS
BENCHMARK(BM_DiagramFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiagramFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramOrbitFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeGraphFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratchDir());
    return 0;
}
