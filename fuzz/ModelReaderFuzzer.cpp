// Feeds arbitrary bytes to the model reader the way Open does, and puts every model it
// accepts through what a user can do with it: the run of the load, Calculate, the money
// audit and the CSV export. A refusal is a normal outcome; anything else that escapes,
// every sanitizer report, a later run whose export differs from the load's, and a model
// file written from an accepted model that does not load back to the same export, is a
// finding.

#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "ModelError.h"
#include "ModelFileLoad.h"
#include "ModelFileWriter.h"
#include "MoneyAudit.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Entities and links times periods above which a model is only run by the reader's own
// limits: under the instrumentation such a run is merely long, not wrong, and would be
// reported as a timeout. Work that grows faster than the model's size still shows.
constexpr long long RunBudget = 5000;

long long runSize(TalvorEconomy& economy)
{
    long long members = 0;
    auto count = [&](const TalvorEntity& e) { members += 1 + static_cast<long long>(e.Links.size()); };
    for (const auto& [name, e] : economy.governments) count(e);
    for (auto* registry : {&economy.consumers, &economy.producers})
        for (const auto& [gov, group] : *registry)
            for (const auto& [name, e] : group) count(e);
    return members * economy.PeriodCount;
}

// Reads the model text as Open does; false when the reader refuses it or it is too large
// to run here.
bool load(const std::string& text, CBrennicDoc& document)
{
    TalvorEconomy loaded;
    try {
        if (loadModelText(text, loaded, nullptr)) return false;
        loaded.setUpRun(loaded.Timescale, loaded.DataYears);
    } catch (const ModelError&) {
        return false;
    }
    if (runSize(loaded) > RunBudget) return false;
    document.swapModel(loaded);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    CBrennicDoc document;
    if (!load(text, document)) return 0;
    document.runSimulation();
    const std::string firstRun = buildCsv(document);
    document.calculate();
    auditMoney(document);

    // Every later run starts from the loaded model again: Calculate gives the first file.
    if (buildCsv(document) != firstRun) __builtin_trap();

    // The model file written from it, as --save-model writes it, loads back to the same
    // export; a model with a name no XML file can hold is refused instead of written.
    if (!unwritableText(document)) {
        CBrennicDoc reread;
        if (!load(writeModelFile(document), reread)) __builtin_trap();
        reread.runSimulation();
        if (buildCsv(reread) != firstRun) __builtin_trap();
    }
    return 0;
}
