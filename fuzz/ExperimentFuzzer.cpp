// Feeds arbitrary bytes to the two readers of experiments. Text that starts with '<' is an
// experiment file, read from a folder that also holds the archipelago model it may name;
// anything else is one --set or series address. Every address accepted must format back
// to text that parses to the same address, and every starting value accepted, applied to
// the archipelago model, must be refused with a message or give a model whose run
// completes. A refusal is a normal outcome; anything that escapes, every sanitizer
// report and every round trip that differs is a finding.

#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "ExperimentReader.h"
#include "ModelAddress.h"
#include "ModelAttributes.h"
#include "ModelError.h"
#include "ModelFileLoad.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#ifndef BRENNIC_EXAMPLES
#error "BRENNIC_EXAMPLES must name the examples folder"
#endif

namespace {

// Entities and links times periods above which a changed model is not run here: under
// the instrumentation such a run is merely long, not wrong.
constexpr long long RunBudget = 5000;

std::string folder;         // holds archipelago.xml and each experiment file in turn
std::string archipelago;    // its text, with a short run

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void removeFolder() { std::filesystem::remove_all(folder); }

long long members(TalvorEconomy& economy)
{
    long long count = 0;
    auto each = [&](const TalvorEntity& e) { count += 1 + static_cast<long long>(e.Links.size()); };
    for (const auto& [name, e] : economy.governments) each(e);
    for (auto* registry : {&economy.consumers, &economy.producers})
        for (const auto& [gov, group] : *registry)
            for (const auto& [name, e] : group) each(e);
    return count;
}

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameAddress(const StartValue& a, const StartValue& b)
{
    return a.scope == b.scope && a.part == b.part && a.attribute == b.attribute &&
           (a.scope == StartValue::Scope::Settings || a.entity == b.entity);
}

// The parse's result, kept alive with it; nothing when refused.
template <typename T>
std::optional<T> accepted(AddressParse<T> parse)
{
    if (T* value = std::get_if<T>(&parse)) return std::move(*value);
    return std::nullopt;
}

// Applies the starting value to the archipelago as --set does, then runs it.
void applyToModel(const StartValue& start)
{
    TalvorEconomy loaded;
    if (loadModelText(archipelago, loaded, nullptr)) __builtin_trap();
    loaded.setUpRun(loaded.Timescale, loaded.DataYears);
    CBrennicDoc document;
    document.swapModel(loaded);
    const double yearsBefore = document.DataYears;
    const long long periodsBefore = document.PeriodCount;
    if (auto refused = applyStartValue(document, start)) {
        if (refused->empty()) __builtin_trap();
        return;
    }
    const double periods = yearsBefore > 0 ? periodsBefore * (document.DataYears / yearsBefore) : periodsBefore;
    if (members(document) * periods > RunBudget) return;
    try {
        document.calculate();
    } catch (const ModelError& refusal) {
        if (std::strlen(refusal.what()) == 0) __builtin_trap();
        return;
    }
    buildCsv(document);
}

void fuzzAddress(std::string_view text)
{
    if (const auto start = accepted(parseAssignment(text))) {
        auto again = accepted(parseStartValueAddress(formatAddress(*start)));
        if (!again || !sameAddress(*again, *start)) __builtin_trap();
        // The value as the address syntax writes it: shortest round-trip text.
        char number[64];
        auto [end, error] = std::to_chars(number, number + sizeof number, start->value);
        if (error != std::errc()) __builtin_trap();
        const std::string assignment = formatAddress(*start) + "=" + std::string(number, end);
        auto reparsed = accepted(parseAssignment(assignment));
        if (!reparsed || !sameAddress(*reparsed, *start) || !sameValue(reparsed->value, start->value))
            __builtin_trap();
        applyToModel(*start);
    }
    if (const auto start = accepted(parseStartValueAddress(text))) {
        auto again = accepted(parseStartValueAddress(formatAddress(*start)));
        if (!again || !sameAddress(*again, *start)) __builtin_trap();
    }
    if (const auto series = accepted(parseSeriesAddress(text))) {
        auto again = accepted(parseSeriesAddress(formatAddress(*series)));
        if (!again || !(*again == *series)) __builtin_trap();
    }
    if (const auto entity = accepted(parseEntityAddress(text))) {
        auto again = accepted(parseEntityAddress(formatAddress(*entity)));
        if (!again || !(*again == *entity)) __builtin_trap();
    }
}

void fuzzExperiment(std::string_view text)
{
    const std::string path = folder + "/experiment.xml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) __builtin_trap();
    }
    auto result = readExperiment(path);
    if (const std::string* refusal = std::get_if<std::string>(&result)) {
        if (refusal->empty()) __builtin_trap();
    } else if (std::get<Experiment>(result).scenarios.empty()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer may end the process without running atexit: run.sh points TMPDIR into
    // its work directory so that what is left stays there.
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brennic-experiment-fuzz-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    folder = name;
    std::atexit(removeFolder);
    const std::string model = slurp(std::filesystem::path(BRENNIC_EXAMPLES) / "archipelago.xml");
    if (model.empty()) std::abort();
    // A short run keeps the executions fast, as the model fuzzer's seeds do.
    archipelago = std::regex_replace(model, std::regex("DataYears=\"[^\"]*\""), "DataYears=\"6\"");
    std::ofstream(folder + "/archipelago.xml", std::ios::binary) << archipelago;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (!text.empty() && text.front() == '<')
        fuzzExperiment(text);
    else
        fuzzAddress(text);
    return 0;
}
