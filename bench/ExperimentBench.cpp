// Experiments end to end: brennic-cli experiment over a generated 1,000-entity, 100-year
// model, a sweep of N runs written as CSV, with --jobs 1 and 2. Prints the runs per
// second, the entity-periods per second per job including writing, the processor time
// (user and system) per run, which says more than the wall clock on a busy machine, the
// rate at which the CSV went to the disk, the peak memory of each, and whether the two
// files are the same bytes. A last row writes to /dev/null: where --jobs 2 is much faster
// there than into a file, the disk, not the processors, set the pace.
#include "ModelGenerator.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace {

struct Measure {
    double seconds = 0;
    double userSeconds = 0;  // on a busy machine the wall time says little
    double systemSeconds = 0;
    long peakKb = 0;
    bool ok = false;
};

Measure runCli(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string cli = BRENNIC_CLI_PATH;
    argv.push_back(cli.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measure measure;
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    measure.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    measure.peakKb = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

// Compared a block at a time: the files are large, and memory held here would not count
// against brennic-cli, but it would against the machine.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return !x && !y;
}

}  // namespace

int main(int argc, char** argv)
{
    const int entities = 1000, years = 100;
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path folder = fs::temp_directory_path() / ("brennic-experiment-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "model.xml") << generateModelXml({entities, years, 1});
    for (int count : {50, runs}) {
        std::ofstream(folder / ("study" + std::to_string(count) + ".xml"))
            << "<Experiment Model=\"model.xml\">\n"
               "  <Output Series=\"Balance\"/>\n"
               "  <Sweep Target=\"G0/P0\" Attribute=\"TaxRate\" From=\"0.001\" To=\""
            << 0.001 * count << "\" Step=\"0.001\"/>\n</Experiment>\n";
    }
    std::printf("%d runs of a %d-entity, %d-year model, Balance of every entity as CSV\n", runs, entities, years);
    std::printf("%-6s %-5s %8s %8s %8s %8s %10s %22s %9s %9s\n", "runs", "jobs", "seconds", "user s", "sys s", "runs/s",
                "cpu ms/run", "entity-periods/s/job", "peak MB", "disk MB/s");
    fs::path first;
    struct Case {
        int count, jobs;
        bool discard;  // to /dev/null
    };
    for (const Case& c : std::vector<Case>{{runs, 1, false}, {runs, 2, false}, {50, 2, false}, {runs, 2, true}}) {
        const auto [count, jobs, discard] = c;
        const fs::path out = discard ? fs::path("/dev/null")
                                     : folder / ("out" + std::to_string(count) + "-" + std::to_string(jobs) + ".csv");
        const Measure m = runCli({"experiment", (folder / ("study" + std::to_string(count) + ".xml")).string(),
                                  "--out", out.string(), "--jobs", std::to_string(jobs), "--quiet"});
        if (!m.ok) {
            std::printf("brennic-cli failed\n");
            return 1;
        }
        const double perJob = static_cast<double>(count) * entities * years / m.seconds / jobs;
        char disk[32] = "(null)";
        if (!discard) std::snprintf(disk, sizeof disk, "%.0f", static_cast<double>(fs::file_size(out)) / 1e6 / m.seconds);
        std::printf("%-6d %-5d %8.2f %8.2f %8.2f %8.1f %10.1f %22.3g %9.1f %9s\n", count, jobs, m.seconds, m.userSeconds,
                    m.systemSeconds, count / m.seconds, 1000 * (m.userSeconds + m.systemSeconds) / count, perJob,
                    static_cast<double>(m.peakKb) / 1024, disk);
        if (discard) continue;
        if (count == runs && first.empty()) {
            first = out;
            continue;
        }
        if (count == runs) std::printf("--jobs 1 and --jobs 2 files %s\n", sameBytes(out, first) ? "identical" : "DIFFER");
        fs::remove(out);
    }
    fs::remove_all(folder);
    return 0;
}
