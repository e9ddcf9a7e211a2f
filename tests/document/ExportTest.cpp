#include "DocumentTestSupport.h"

#include "AtomicFileWriter.h"
#include "CsvExport.h"
#include "ModelGenerator.h"
#include "NumberFormat.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using doctest::csvOf;
using doctest::CsvCells;
using doctest::dataPath;
using doctest::examplePath;
using doctest::readText;

TEST(SavePicture, workedExampleIsWrittenExactlyAsDocumented)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(examplePath("worked.xml")).ok);
    std::string path = doctest::scratchDirectory("save") + "/picture.xml";
    ASSERT_EQ(document.save(path), std::nullopt);
    EXPECT_EQ(readText(path), readText(dataPath("golden/worked.save.xml")));
}

TEST(SavePicture, aSavedPictureDoesNotOpenAsAModel)
{
    CBrennicDoc document;
    auto outcome = document.open(dataPath("golden/worked.save.xml"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("not <Settings>"), std::string::npos) << outcome.message;
}

// Periods 0 to 2 of the worked example, worked out by hand from the period rules:
// period 1: C1 lacks 150 of its 200 basket, G1 pays that as welfare; C1 buys 100 loaves
// for 200, P1 pays wages 200 * 0.5 * 1 = 100 to C1. Period 2: welfare 200 - 100 = 100,
// the wage rate is now 2 * 0.5 * 0.9 = 0.9, so wages are 200 * 0.5 * 0.9 = 90.
TEST(CsvExport, workedExampleMatchesAHandCalculation)
{
    CsvCells cells(csvOf(examplePath("worked.xml")));
    ASSERT_EQ(cells.lineCount(), 11u);
    EXPECT_EQ(cells.number("G1", "Balance", 0), 1000);
    EXPECT_EQ(cells.number("G1", "TotalCash", 0), 100);
    EXPECT_EQ(cells.number("C1", "MaxExpense", 0), 200);
    EXPECT_EQ(cells.number("C1", "Price", 0), 2);

    EXPECT_EQ(cells.number("G1", "Welfare", 1), 150);
    EXPECT_EQ(cells.number("C1", "WelfarePayment", 1), 150);
    EXPECT_EQ(cells.number("C1", "Products", 1), 200);
    EXPECT_EQ(cells.number("P1", "SalesCount", 1), 100);
    EXPECT_EQ(cells.number("P1", "Wages", 1), 100);
    EXPECT_EQ(cells.number("C1", "Income", 1), 250);
    EXPECT_EQ(cells.number("C1", "Balance", 1), 50 + 250 - 200);
    EXPECT_EQ(cells.number("P1", "Balance", 1), 200 + 200 - 100);
    EXPECT_EQ(cells.number("G1", "Balance", 1), 850);
    EXPECT_EQ(cells.number("G1", "Count", 1), 100);
    EXPECT_EQ(cells.number("G1", "TotalCash", 1), 850 + 100 + 300);
    EXPECT_EQ(cells.number("C1", "Distress", 1), 0);

    EXPECT_EQ(cells.number("G1", "Welfare", 2), 100);
    EXPECT_EQ(cells.number("P1", "Wages", 2), 90);
    EXPECT_EQ(cells.number("C1", "Income", 2), 190);
    EXPECT_EQ(cells.number("C1", "Balance", 2), 90);
    EXPECT_EQ(cells.number("P1", "Balance", 2), 410);
    EXPECT_EQ(cells.number("G1", "Balance", 2), 750);
    EXPECT_EQ(cells.number("G1", "TotalCash", 2), 1250);
    EXPECT_EQ(cells.number("C1", "Price", 9), 0) << "filled one period late";
}

TEST(CsvExport, examplesMatchTheirGoldenFiles)
{
    EXPECT_EQ(csvOf(examplePath("worked.xml")), readText(dataPath("golden/worked.csv")));
    EXPECT_EQ(csvOf(examplePath("archipelago.xml")), readText(dataPath("golden/archipelago.csv")));
}

TEST(CsvExport, calculatingAgainGivesTheSameFile)
{
    for (const char* name : {"worked.xml", "archipelago.xml"}) {
        CBrennicDoc document;
        ASSERT_TRUE(document.open(examplePath(name)).ok);
        std::string first = buildCsv(document);
        document.calculate();
        document.calculate();
        EXPECT_EQ(buildCsv(document), first) << name;
    }
}

TalvorEntity government(const std::string& name)
{
    TalvorEntity entity;
    entity.Name = name;
    entity.Type = "Government";
    entity.Kind = EntityKind::Government;
    return entity;
}

TEST(CsvLayout, emptyModelWritesOneEmptyLinePerPeriodAndTheHeader)
{
    CBrennicDoc document;
    document.PeriodCount = 3;
    EXPECT_EQ(buildCsv(document), "\n\n\n\n");
}

TEST(CsvLayout, reducedExampleGivesTheThreeDocumentedLines)
{
    CBrennicDoc document;
    document.PeriodCount = 2;
    TalvorEntity& g1 = document.governments["G1"] = government("G1");
    g1.Data.getSeries("Balance") = {};
    g1.Data.getSeries("Balance").Name = "Balance";
    g1.Data.getSeries("Balance").Values = {1000, 990};
    g1.Data.getSeries("Income").Name = "Income";
    g1.Data.getSeries("Income").Values = {0, 5};
    TalvorEntityLink welfare;
    welfare.Name = "Welfare";
    welfare.Flow.Values = {0, 10};
    g1.Links.push_back(welfare);
    TalvorEntity p1;
    p1.Name = "P1";
    p1.Type = "Producer";
    p1.Data.getSeries("Balance").Name = "Balance";
    p1.Data.getSeries("Balance").Values = {200, 210};
    document.producers["G1"]["P1"] = p1;
    EXPECT_EQ(buildCsv(document), "G1,Balance,Income,,Welfare,,P1,Balance,,,\n"
                                  "0 ,1000,0,,0,,,200,,,\n"
                                  "1 ,990,5,,10,,,210,,,\n");
}

TEST(CsvLayout, blocksOfBareEntitiesShortSeriesAndUnnamedSeries)
{
    CBrennicDoc document;
    document.PeriodCount = 2;
    document.governments["North"] = government("North");
    document.governments["South"] = government("South");
    TalvorEntity consumer;
    consumer.Name = "C,1";
    consumer.Data.getSeries("Looked up").Values = {4};
    document.consumers["North"]["C,1"] = consumer;
    // Two period numbers per line, a series shorter than the run gives an empty cell, a
    // series without a name of its own an empty header, a comma in a name shifts columns.
    EXPECT_EQ(buildCsv(document), "North,,,South,,,C,1,,,,\n"
                                  "0 ,,,0 ,,,,4,,,\n"
                                  "1 ,,,1 ,,,,,,,\n");
}

TEST(CsvLayout, producersComeBeforeConsumersAndAfterGovernments)
{
    CsvCells cells(csvOf(dataPath("two_governments.xml")));
    std::string csv = csvOf(examplePath("worked.xml"));
    auto header = csv.substr(0, csv.find('\n'));
    EXPECT_LT(header.find("G1,"), header.find("P1,"));
    EXPECT_LT(header.find("P1,"), header.find("C1,"));
    EXPECT_EQ(cells.at("North", "Balance", 1), "10");
    EXPECT_EQ(cells.at("South", "Balance", 1), "20");
}

// A wide model's lines are made by two threads, each the lines of its own periods: the
// lines must still come in period order, every cell the value of its own period.
TEST(CsvLayout, aWideModelsLinesComeInPeriodOrderWithTheirOwnValues)
{
    const std::string model = doctest::scratchDirectory("wide") + "/model.xml";
    doctest::writeText(model, generateModelXml({400, 37, 9}));
    CBrennicDoc document;
    ASSERT_TRUE(document.open(model).ok);
    const std::string csv = buildCsv(document);
    CsvCells cells(csv);
    ASSERT_EQ(cells.lineCount(), 38u);  // the header and 37 periods
    std::size_t columns = std::count(csv.begin(), csv.begin() + static_cast<std::ptrdiff_t>(csv.find('\n')), ',');
    EXPECT_GE(columns, 4096u) << "too narrow to be made by two threads";
    for (const auto& [gov, group] : document.consumers)
        for (const auto& [name, consumer] : group) {
            const std::vector<double>& balance = consumer.Data.Series.at("Balance").Values;
            for (int k = 0; k < 37; ++k) {
                char text[32];
                *writeGeneral6(text, balance[static_cast<std::size_t>(k)]) = 0;
                ASSERT_EQ(cells.at(name, "Balance", k), text) << name << " period " << k;
            }
        }
    // Each line opens with the first government's period number.
    std::size_t line = csv.find('\n') + 1;
    for (int k = 0; k < 37; ++k) {
        EXPECT_EQ(csv.substr(line, csv.find(',', line) - line), std::to_string(k) + " ");
        line = csv.find('\n', line) + 1;
    }

    // Written aside, on a thread of their own while the next lines are made, the lines
    // are the same; a refused piece stops the export there, whichever pass it falls in,
    // and nothing is written after it.
    std::string asideText;
    EXPECT_TRUE(writeCsv(document, [&](std::string_view piece) { asideText += piece; return true; }, true));
    EXPECT_EQ(asideText, csv);
    for (const std::size_t refused : {1u, 9u, 20u, 38u}) {
        std::string written;
        std::size_t pieces = 0, afterRefusal = 0;
        const bool whole = writeCsv(document, [&](std::string_view piece) {
            if (pieces >= refused) ++afterRefusal;
            if (++pieces == refused) return false;
            written += piece;
            return true;
        }, true);
        EXPECT_FALSE(whole) << refused;
        EXPECT_EQ(afterRefusal, 0u) << refused;
        EXPECT_EQ(written, csv.substr(0, written.size())) << refused;
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), static_cast<std::ptrdiff_t>(refused - 1)) << refused;
    }

    // Made from a run as its periods go on, from a ring of rows shorter than the run, the
    // lines are the same. Refused partway, the export stops, and the run, left waiting for
    // rows to be read, stops as it is dropped.
    CBrennicDoc compiled;
    ASSERT_TRUE(compiled.open(model, nullptr, CBrennicDoc::FirstRun::Compiled).ok);
    for (const std::size_t refused : {0u, 1u, 30u}) {
        ModelRun run(compiled.compiledModel(), {}, ModelRun::Results::ReadAsItGoes);
        ASSERT_GT(static_cast<std::size_t>(run.periodCount()), ModelRun::RowsHeldWhileRead);
        CsvText text(run);
        run.runAside();
        std::string written;
        std::size_t pieces = 0;
        const bool whole = text.write([&](std::string_view piece) {
            if (++pieces == refused) return false;
            written += piece;
            return true;
        }, refused == 30);
        EXPECT_EQ(whole, refused == 0) << refused;
        if (whole) {
            run.endAside();
            EXPECT_EQ(written, csv);
        }
    }
    const std::string fromRun = doctest::scratchDirectory("wide") + "/from-run.csv";
    ASSERT_EQ(compiled.exportFirstRunCsv(fromRun), std::nullopt);
    EXPECT_EQ(doctest::readText(fromRun), csv);
}

// A value the same, bit for bit, as the one a period before in its column takes that
// cell's text again: negative zero after negative zero, a subnormal, a long exponent, a
// value back after a zero, and a run of a rate the periods carry, must each still read
// as itself, from the document's series and from a run read as it goes.
TEST(CsvExport, aValueRepeatedDownItsColumnReadsAsItself)
{
    const std::vector<double> given = {-0.0, -0.0, 0.1, 0.1, 0, 0.1, 1e-300, 1e-300, -2.5e-308, -2.5e-308,
                                       123456789, 123456789, 123456789, 5, 0, 5, -0.0, 0};
    std::string values;
    for (double v : given) {
        char text[32];
        *writeGeneral6(text, v) = 0;
        values += (values.empty() ? "" : ",") + std::string(text);
    }
    const std::string model = doctest::scratchDirectory("repeats") + "/model.xml";
    doctest::writeText(model, "<Settings DataYears=\"18\">\n"
                              "  <Entity Name=\"G\" Type=\"Government\" Balance=\"10\"/>\n"
                              "  <Entity Name=\"C\" GovName=\"G\" Type=\"Consumer\" Balance=\"100\" Count=\"3\" TaxRate=\"0.15\">\n"
                              "    <Data Name=\"PopulationGrowth\" Count=\"18\">" + values + "</Data>\n"
                              "    <Link Name=\"Dues\" Type=\"Tax\" LinkTo=\"G\"/>\n"
                              "  </Entity>\n"
                              "</Settings>\n");
    CBrennicDoc document;
    ASSERT_TRUE(document.open(model).ok);
    const std::string csv = buildCsv(document);
    CsvCells cells(csv);
    ASSERT_EQ(cells.lineCount(), given.size() + 1);
    for (std::size_t k = 0; k < given.size(); ++k) {
        char text[32];
        *writeGeneral6(text, given[k]) = 0;
        EXPECT_EQ(cells.at("C", "PopulationGrowth", static_cast<int>(k)), text) << "period " << k;
        EXPECT_EQ(cells.at("C", "TaxRate", static_cast<int>(k)), "0.15") << "period " << k;
    }

    CBrennicDoc compiled;
    ASSERT_TRUE(compiled.open(model, nullptr, CBrennicDoc::FirstRun::Compiled).ok);
    const std::string fromRun = doctest::scratchDirectory("repeats") + "/from-run.csv";
    ASSERT_EQ(compiled.exportFirstRunCsv(fromRun), std::nullopt);
    EXPECT_EQ(doctest::readText(fromRun), csv);
}

// Formats a locale with a decimal comma into a scratch directory when the system has none.
bool useDecimalCommaLocale()
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        return true;
    }
    std::string directory = doctest::scratchDirectory("locale");
    std::string command = "localedef -i de_DE -f UTF-8 " + directory + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    ::setenv("LOCPATH", directory.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// The exported file is the text built in memory, over many passes of lines and many
// pieces of the file written, and a decimal comma in the locale changes neither.
TEST(CsvExport, decimalCommaLocaleChangesNothing)
{
    CBrennicDoc generated;
    const std::string model = doctest::scratchDirectory("generated") + "/model.xml";
    doctest::writeText(model, generateModelXml({300, 45, 5}));
    ASSERT_TRUE(generated.open(model).ok);
    const std::string exported = doctest::scratchDirectory("generated") + "/model.csv";
    const std::string expected = csvOf(examplePath("archipelago.xml"));
    const std::string expectedGenerated = buildCsv(generated);
    if (!useDecimalCommaLocale()) {
        GTEST_SKIP() << "no de_DE locale can be made here";
    }
    std::string underLocale = csvOf(examplePath("archipelago.xml"));
    auto failure = generated.exportCsv(exported);
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(underLocale, expected);
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(readText(exported), expectedGenerated);
}

TEST(FileOutput, unwritablePathsReportTheFileAndKeepNothingBehind)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(examplePath("worked.xml")).ok);
    const std::string missing = "/nonexistent-directory/out.csv";
    for (auto result : {document.exportCsv(missing), document.save(missing), document.saveModel(missing)}) {
        ASSERT_TRUE(result.has_value());
        EXPECT_NE(result->find(missing), std::string::npos) << *result;
        EXPECT_NE(result->find("No such file or directory"), std::string::npos) << *result;
    }
    std::string directory = doctest::scratchDirectory("unwritable");
    auto asDirectory = document.exportCsv(directory);
    ASSERT_TRUE(asDirectory.has_value());
    EXPECT_NE(asDirectory->find("Is a directory"), std::string::npos) << *asDirectory;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(directory).parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(std::filesystem::path(directory).filename().string() + ".tmp-"),
                  std::string::npos)
            << "left behind: " << entry.path();
    }
}

TEST(FileOutput, writingReplacesAnExistingFileWhole)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(examplePath("worked.xml")).ok);
    std::string path = doctest::scratchDirectory("replace") + "/out.csv";
    doctest::writeText(path, std::string(100000, 'x'));
    ASSERT_EQ(document.exportCsv(path), std::nullopt);
    EXPECT_EQ(readText(path), buildCsv(document));
}

TEST(FileOutput, piecesSmallAndLargerThanTheBufferArriveInOrder)
{
    std::string path = doctest::scratchDirectory("pieces") + "/out.txt";
    std::string expected;
    {
        AtomicFileWriter file(path);
        for (std::size_t size : {std::size_t{10}, std::size_t{3} << 20, std::size_t{5}, (std::size_t{1} << 20) - 1,
                                 std::size_t{1} << 20, std::size_t{0}, std::size_t{700000}}) {
            std::string piece(size, static_cast<char>('a' + expected.size() % 26));
            expected += piece;
            ASSERT_TRUE(file.write(piece));
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is in place before the commit";
        ASSERT_EQ(file.commit(), std::nullopt);
    }
    EXPECT_EQ(readText(path), expected);

    {
        AtomicFileWriter abandoned(path);
        abandoned.write("never committed");
    }
    EXPECT_EQ(readText(path), expected) << "a writer dropped without commit leaves the file";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        EXPECT_EQ(entry.path().filename(), "out.txt") << "left behind: " << entry.path();
    }
}

}  // namespace
