// Load, simulation and CSV export of generated models of 100, 1,000 and 10,000 entities.
#include "CBrennicDoc.h"
#include "ModelGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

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

std::size_t entityCount(const CBrennicDoc& doc)
{
    std::size_t n = doc.governments.size();
    for (const auto& [gov, group] : doc.consumers) n += group.size();
    for (const auto& [gov, group] : doc.producers) n += group.size();
    return n;
}

void openOrFail(CBrennicDoc& doc, const std::string& path, benchmark::State& state)
{
    auto outcome = doc.open(path);
    if (!outcome.ok) state.SkipWithError(outcome.message.c_str());
}

void BM_Load(benchmark::State& state)
{
    const std::string& path = modelFile(static_cast<int>(state.range(0)));
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        CBrennicDoc doc;
        openOrFail(doc, path, state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Simulation(benchmark::State& state)
{
    CBrennicDoc doc;
    openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state);
    const double entityPeriods = static_cast<double>(entityCount(doc)) * doc.PeriodCount;
    for (auto _ : state) doc.calculate();
    state.counters["entity_periods_per_s"] =
        benchmark::Counter(entityPeriods, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CsvExport(benchmark::State& state)
{
    CBrennicDoc doc;
    openOrFail(doc, modelFile(static_cast<int>(state.range(0))), state);
    const std::string out = (scratchDir() / "out.csv").string();
    for (auto _ : state) {
        if (auto error = doc.exportCsv(out)) state.SkipWithError(error->c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(out)));
}

}  // namespace

BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratchDir());
    return 0;
}
