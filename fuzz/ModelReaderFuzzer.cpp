// Feeds arbitrary bytes to the model reader the way Open does, and puts every model it
// accepts through what a user can do with it: the run of the load, Calculate, the money
// audit and the CSV export. A refusal is a normal outcome; anything else that escapes,
// every sanitizer report, a later run whose export differs from the load's, and a model
// file written from an accepted model that does not load back to the same export, is a
// finding. So is a model file that reads otherwise, or is refused otherwise, than its
// whole tree read at once.

#include "CBrennicDoc.h"
#include "CsvExport.h"
#include "ModelError.h"
#include "ModelFileLoad.h"
#include "ModelFileScan.h"
#include "ModelFileWriter.h"
#include "ModelLoader.h"
#include "MoneyAudit.h"
#include "ReaderLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// What a read gave: the refusal (a parse's by its line only), or the model's names, links,
// series and products and which links found their targets.
std::string outcome(const std::optional<std::string>& refusal, TalvorEconomy& economy)
{
    if (refusal) {
        const std::string parse = "not well-formed XML";
        if (refusal->rfind(parse, 0) != 0) return *refusal;
        const std::size_t line = refusal->find("(line ");
        return "parse " + (line == std::string::npos ? "0" : refusal->substr(line + 6, refusal->find(')', line) - line - 6));
    }
    std::string text;
    auto add = [&](const std::string& gov, const std::string& name, const TalvorEntity& e) {
        text += gov + "/" + name + ":" + std::to_string(e.Links.size()) + "," + std::to_string(e.Data.Series.size()) + ","
                + std::to_string(e.Data.Products.size());
        for (const TalvorEntityLink& link : e.Links) text += link.Target != nullptr ? "+" : "-";
        text += ";";
    };
    for (const auto& [name, e] : economy.governments) add("", name, e);
    for (auto* registry : {&economy.consumers, &economy.producers})
        for (const auto& [gov, group] : *registry)
            for (const auto& [name, e] : group) add(gov, name, e);
    return text;
}

std::string readAsOpenDoes(const std::string& text)
{
    TalvorEconomy economy;
    try {
        return outcome(loadModelText(text, economy, nullptr), economy);
    } catch (const ModelError& error) {
        return error.what();
    }
}

std::string readWhole(const std::string& text)
{
    TalvorEconomy economy;
    try {
        ModelFileShape shape;
        if (auto refusal = scanModelFile(text, shape)) return outcome(refusal, economy);
        const auto bytes = static_cast<int64_t>(text.size());
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        if (xml.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            return "parse " + std::to_string(xml.ErrorLineNum() > 0 ? xml.ErrorLineNum() : 0);
        readModel(xml.RootElement(), economy,
                  ReaderLimits::MaxLoadBytesPerFileByte * bytes + ReaderLimits::MinLoadBudgetBytes - bytes - shape.parseBytes);
        resolveModel(economy, nullptr);
    } catch (const ModelError& error) {
        return error.what();
    }
    return outcome(std::nullopt, economy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    // Open reads a model's entities one at a time where it can; the file's whole tree must
    // tell the same.
    if (readAsOpenDoes(text) != readWhole(text)) __builtin_trap();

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
