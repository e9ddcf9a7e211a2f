// Feeds arbitrary bytes to the model reader the way Open does, and puts every model it
// accepts through what a user can do with it: the run of the load, Calculate, the money
// audit and the CSV export. A refusal is a normal outcome; anything else that escapes,
// every sanitizer report, and a later run whose export differs from the load's, is a
// finding.

#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "ModelError.h"
#include "ModelLoader.h"
#include "MoneyAudit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <tinyxml2.h>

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

// Reads the model as Open does; false when the reader refuses it or it is too large to run here.
bool load(tinyxml2::XMLDocument& xml, CBrennicDoc& document)
{
    TalvorEconomy loaded;
    try {
        loadModel(xml.RootElement(), loaded, nullptr);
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
    tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xml.Parse(reinterpret_cast<const char*>(bytes), size) != tinyxml2::XML_SUCCESS) {
        return 0;
    }

    CBrennicDoc document;
    if (!load(xml, document)) return 0;
    document.runSimulation();
    const std::string firstRun = buildCsv(document);
    document.calculate();
    auditMoney(document);

    // Every later run starts from the loaded model again: Calculate gives the first file.
    if (buildCsv(document) != firstRun) __builtin_trap();
    return 0;
}
