// The fast paths of a run and of the export against plain readings of the same rules:
// series reached through remembered references must be found or made exactly where the
// name look-ups would, and the export must write what "%g" writes, on generated models
// of several shapes and on the examples.
#include "DocumentTestSupport.h"

#include "CsvExport.h"
#include "ModelGenerator.h"
#include "SeriesCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace doctest;

namespace {

// The export written the plain way: every cell through snprintf's "%g".
std::string plainCsv(const TalvorEconomy& economy)
{
    // Governments come first, then every producer and consumer in registry order; the flag marks
    // government columns, whose cells in each period row begin with the period number.
    std::vector<std::pair<const TalvorEntity*, bool>> order;
    for (const auto& [name, g] : economy.governments) order.push_back({&g, true});
    for (const auto* registry : {&economy.producers, &economy.consumers})
        for (const auto& [gov, group] : *registry)
            for (const auto& [name, e] : group) order.push_back({&e, false});

    // For each entity the header lists its name, its series names, an empty column, its link names
    // and another empty column, each followed by a comma.
    std::string out;
    for (const auto& [e, government] : order) {
        out += e->Name + ",";
        for (const auto& [key, series] : e->Data.Series) out += series.Name + ",";
        out += ",";
        for (const auto& link : e->Links) out += link.Name + ",";
        out += ",";
    }
    out += "\n";
    // A series shorter than the period count gives an empty cell for each missing period, but the
    // comma is written every time so the columns stay aligned.
    auto cell = [&out](const std::vector<double>& values, std::size_t i) {
        if (i < values.size()) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", values[i]);
            out += text;
        }
        out += ",";
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(economy.PeriodCount); ++i) {
        for (const auto& [e, government] : order) {
            // In period 3 a government's block starts with "3 ," and every other entity's with a
            // bare comma.
            out += government ? std::to_string(i) + " ," : ",";
            for (const auto& [key, series] : e->Data.Series) cell(series.Values, i);
            out += ",";
            for (const auto& link : e->Links) cell(link.Flow.Values, i);
            out += ",";
        }
        out += "\n";
    }
    return out;
}

struct Runs {
    std::string first;
    std::string second;  // after Calculate on the same model
    bool dense = false;  // both went over the dense arrays
};

// The global SeriesCache switch chooses between remembered references and name look-ups; it is set
// back to true whether or not open succeeded, so later tests start with remembering on. The model
// is exported, calculated and exported again, and dense holds only if both runs reported the dense
// arrays.
Runs exportedRuns(const std::string& modelPath, bool remembered)
{
    SeriesCache::setEnabled(remembered);
    CBrennicDoc doc;
    const auto outcome = doc.open(modelPath);
    Runs runs;
    if (outcome.ok) {
        runs.first = buildCsv(doc);
        runs.dense = doc.lastRunDense();
        doc.calculate();
        runs.second = buildCsv(doc);
        runs.dense = runs.dense && doc.lastRunDense();
    }
    SeriesCache::setEnabled(true);
    EXPECT_TRUE(outcome.ok) << modelPath << ": " << outcome.message;
    return runs;
}

void expectSameRunsBothWays(const std::string& modelPath, bool dense)
{
    // The run without remembering comes first; fast.first must be non-empty so that two failed
    // opens, which compare as equal empty strings, cannot pass.
    const Runs plain = exportedRuns(modelPath, false);
    const Runs fast = exportedRuns(modelPath, true);
    EXPECT_EQ(fast.dense, dense) << modelPath;
    // EXPECT_EQ on megabytes of text would print them all.
    EXPECT_TRUE(fast.first == plain.first) << modelPath << ": first run differs";
    EXPECT_TRUE(fast.second == plain.second) << modelPath << ": run after Calculate differs";
    EXPECT_FALSE(fast.first.empty());
}

std::string generatedModel(const std::string& dir, const GeneratedModelShape& shape)
{
    // Entities, years and seed in the file name give each shape its own file in the scratch
    // directory.
    const std::string path = dir + "/generated-" + std::to_string(shape.entities) + "-" +
                             std::to_string(shape.years) + "-" + std::to_string(shape.seed) + ".xml";
    writeText(path, generateModelXml(shape));
    return path;
}

const GeneratedModelShape shapes[] = {{3, 5, 1}, {40, 12, 2}, {150, 30, 3}, {400, 100, 4}};

}  // namespace

TEST(OptimisedRun, rememberedSeriesGiveTheSameCsvAsNameLookUpsOnGeneratedModels)
{
    const std::string dir = scratchDirectory("optimised-run");
    for (const GeneratedModelShape& shape : shapes) expectSameRunsBothWays(generatedModel(dir, shape), true);
}

TEST(OptimisedRun, rememberedSeriesGiveTheSameCsvAsNameLookUpsOnExamplesAndRuleModels)
{
    for (const char* name : {"archipelago.xml", "worked.xml"}) expectSameRunsBothWays(examplePath(name), true);
    for (const char* name : {"rules.xml", "odd-numbers.xml", "two_governments.xml", "cycle.xml"})
        expectSameRunsBothWays(dataPath(name), true);
}

TEST(OptimisedExport, csvMatchesPlainPercentGFormattingOnGeneratedModels)
{
    const std::string dir = scratchDirectory("optimised-export");
    for (const GeneratedModelShape& shape : shapes) {
        CBrennicDoc doc;
        const std::string path = generatedModel(dir, shape);
        ASSERT_TRUE(doc.open(path).ok) << path;
        EXPECT_TRUE(buildCsv(doc) == plainCsv(doc)) << path;
    }
}

TEST(OptimisedExport, csvMatchesPlainFormattingForAwkwardValuesAndShortSeries)
{
    CBrennicDoc doc;
    ASSERT_TRUE(doc.open(examplePath("worked.xml")).ok);
    TalvorEntity& government = doc.governments.begin()->second;
    auto& balance = government.Data.getSeries("Balance").Values;
    const double awkward[] = {0.0, -0.0, 1e-320, -2.2250738585072014e-308, 1.7976931348623157e308, 123456.5,
                              999999.5, 1e15, 0.0001, 0.00001234567, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // Writes as many awkward values into the first government's Balance as that series holds;
    // ShortOne holds a single value, so every later period goes through the empty-cell path.
    for (std::size_t k = 0; k < std::size(awkward) && k < balance.size(); ++k) balance[k] = awkward[k];
    government.Data.getSeries("ShortOne").Values = {1.5};
    EXPECT_EQ(buildCsv(doc), plainCsv(doc));
}
