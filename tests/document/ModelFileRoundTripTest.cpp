/*
 * Tests model saving. saveModel writes a model file, and reopening it must give the same CSV
 * export, unresolved messages, Profit and LoadedMaxCash. A second save must give the same bytes.
 * Further tests cover the file written after a run, the version comment at its top, and names
 * holding carriage returns, line feeds and tabs, which are written as character references. Names
 * XML cannot hold are refused by both saveModel and save, naming the entity, and the target file
 * is left as it was.
 */
#include "DocumentTestSupport.h"

#include "CsvExport.h"
#include "Version.h"

#include <gtest/gtest.h>

namespace {

using doctest::readText;

// Parameterised over model paths, so each example and test model goes through the same round trip.
class ModelFileRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ModelFileRoundTrip, reloadingTheWrittenModelGivesTheSameExportAndFile)
{
    std::string directory = doctest::scratchDirectory("roundtrip");
    CBrennicDoc original;
    doctest::RecordingObserver originalMessages;
    ASSERT_TRUE(original.open(GetParam(), &originalMessages).ok);
    std::string written = directory + "/written.xml";
    // saveModel returns nullopt on success and a message otherwise.
    ASSERT_EQ(original.saveModel(written), std::nullopt);

    CBrennicDoc reloaded;
    doctest::RecordingObserver reloadedMessages;
    auto outcome = reloaded.open(written, &reloadedMessages);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(buildCsv(reloaded), buildCsv(original));
    // The reader's unresolved-reference messages must match too, so saving neither resolves nor
    // loses a reference the source left open.
    EXPECT_EQ(reloadedMessages.unresolved, originalMessages.unresolved);
    EXPECT_EQ(reloaded.Profit, original.Profit);
    EXPECT_EQ(reloaded.LoadedMaxCash, original.LoadedMaxCash);

    std::string again = directory + "/again.xml";
    ASSERT_EQ(reloaded.saveModel(again), std::nullopt);
    // Comparing the second save with the first shows the written form is stable after one pass.
    EXPECT_EQ(readText(again), readText(written));
}

INSTANTIATE_TEST_SUITE_P(ExamplesAndTestModels, ModelFileRoundTrip,
                         ::testing::Values(doctest::examplePath("worked.xml"),
                                           doctest::examplePath("archipelago.xml"),
                                           doctest::dataPath("rules.xml"), doctest::dataPath("cycle.xml"),
                                           doctest::dataPath("odd-numbers.xml"),
                                           doctest::dataPath("two_governments.xml")));

TEST(ModelFile, writtenAfterARunDescribesTheLoadedModel)
{
    CBrennicDoc document;
    ASSERT_TRUE(document.open(doctest::examplePath("worked.xml")).ok);
    // The document is run before saving. The expected Settings line, Balance data and product and
    // link attributes are checked in the written text below.
    document.calculate();
    std::string path = doctest::scratchDirectory("loaded") + "/model.xml";
    ASSERT_EQ(document.saveModel(path), std::nullopt);
    std::string text = readText(path);
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // this exact Settings line.
    EXPECT_EQ(text.rfind("<Settings Profit=\"1.02\" DataYears=\"10\" MaxCash=\"500\">\n", 0), 0u) << text;
    EXPECT_NE(text.find("<Data Name=\"Balance\" Count=\"3\">1000,1000,1000</Data>"), std::string::npos) << text;
    EXPECT_NE(text.find("UnitPrice=\"2\" WageRate=\"1\" LabourRate=\"0.5\""), std::string::npos) << text;
    EXPECT_NE(text.find("Value=\"0.1\" Factor=\"10\""), std::string::npos) << text;
}

TEST(ModelFile, recordsTheVersionThatWroteItInACommentTheReaderSkips)
{
    std::string directory = doctest::scratchDirectory("version");
    CBrennicDoc document;
    ASSERT_TRUE(document.open(doctest::examplePath("worked.xml")).ok);
    std::string path = directory + "/model.xml";
    ASSERT_EQ(document.saveModel(path), std::nullopt);
    std::string text = readText(path);
    // The version comment comes right after the Settings line, indented four spaces. Reloading the
    // file and comparing exports shows the reader skips it.
    EXPECT_NE(text.find("<Settings Profit=\"1.02\" DataYears=\"10\" MaxCash=\"500\">\n    <!-- Written by "
                        + brennicVersionText() + " -->\n"),
              std::string::npos)
        << text;

    CBrennicDoc reloaded;
    ASSERT_TRUE(reloaded.open(path).ok);
    EXPECT_EQ(buildCsv(reloaded), buildCsv(document));
}

}  // namespace

namespace {

// Names with line breaks and tabs, raw in the source where the reader keeps them and as
// references where it would not, in every kind of text the model file writes.
const char* const awkwardNames = R"(<Settings DataYears="3">
<Entity Name="G&#13;1" Type="Government" Description="two&#13;&#10;lines&#9;tab">
<Link Name="Wel&#10;fare" Type="Welfare" LinkTo="C&#9;1" LinkToGov="G&#13;1" Rate="0.1"/>
</Entity>
<Entity Name="C&#9;1" GovName="G&#13;1" Type="Consumer" Balance="50" Count="10" Description="a	raw tab">
<Data Name="Infl&#13;ation" Count="2">1,2</Data>
<Link Name="Buy&#13;&#10;" Type="Products" LinkTo="P 1" LinkToGov="G&#13;1" ProductName="Br&#10;ead"/>
</Entity>
<Entity Name="P 1" GovName="G&#13;1" Type="Producer" Balance="20">
<Link Name="W" Type="Wages" LinkTo="C&#9;1" LinkToGov="G&#13;1" Value="1"/>
<Product Name="Br&#10;ead" Government="G&#13;1" Producer="P 1" LinkName="W" UnitPrice="2"/>
</Entity>
</Settings>
)";

TEST(ModelFileNames, carriageReturnsLineFeedsAndTabsReadBackUnchanged)
{
    std::string directory = doctest::scratchDirectory("names");
    std::string source = directory + "/source.xml";
    doctest::writeText(source, awkwardNames);
    CBrennicDoc original;
    ASSERT_TRUE(original.open(source).ok);
    // "&#13;" in the source is read as a real carriage return in the government's key.
    ASSERT_EQ(original.governments.count("G\r1"), 1u);
    EXPECT_EQ(original.governments.at("G\r1").Description, "two\r\nlines\ttab");

    std::string written = directory + "/written.xml";
    ASSERT_EQ(original.saveModel(written), std::nullopt);
    CBrennicDoc reloaded;
    ASSERT_TRUE(reloaded.open(written).ok);
    EXPECT_EQ(buildCsv(reloaded), buildCsv(original));
    EXPECT_EQ(reloaded.governments.at("G\r1").Description, "two\r\nlines\ttab");
    EXPECT_EQ(reloaded.consumers.at("G\r1").at("C\t1").Description, "a\traw tab");
    EXPECT_EQ(reloaded.consumers.at("G\r1").at("C\t1").Links.at(0).Name, "Buy\r\n");
    EXPECT_EQ(reloaded.consumers.at("G\r1").at("C\t1").Data.Series.count("Infl\ration"), 1u);
    EXPECT_EQ(reloaded.producers.at("G\r1").at("P 1").Data.Products.count("Br\nead"), 1u);

    // Raw, only between elements; every other one a reference.
    const std::string text = readText(written);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_NE(text.find("Description=\"two&#13;&#10;lines&#9;tab\""), std::string::npos) << text;

    // Save's picture takes the same care.
    std::string picture = directory + "/picture.xml";
    // save writes its own file, checked for the same escaping of the government's name.
    ASSERT_EQ(original.save(picture), std::nullopt);
    EXPECT_EQ(readText(picture).find('\r'), std::string::npos);
    EXPECT_NE(readText(picture).find("Name=\"G&#13;1\""), std::string::npos);
}

TEST(ModelFileNames, aNameAnXmlFileCannotHoldIsRefusedNamingItsEntity)
{
    using namespace std::string_literals;
    std::string directory = doctest::scratchDirectory("unwritable");
    struct Case {
        std::string source;
        std::string reason;
    };
    // The first case holds the control character 0x07. The second holds the lone byte 0xE9, which
    // is not valid UTF-8 and is shown as "?" in the message.
    for (const Case& bad :
         {Case{R"(<Settings DataYears="2"><Entity Name="G1" Type="Government" Description="bell&#7;"/></Settings>)",
               "entity \"G1\" of \"\": \"Description\" holds the control character 0x07 at byte 5"},
          Case{"<Settings DataYears=\"2\"><Entity Name=\"G1\" Type=\"Government\"><Link Name=\"caf\xE9\" Type=\"Welfare\"/>"
               "</Entity></Settings>"s,
               "entity \"G1\" of \"\": its link \"caf?\" \"Name\" holds bytes that are not UTF-8 at byte 4"}}) {
        std::string source = directory + "/source.xml";
        doctest::writeText(source, bad.source);
        CBrennicDoc document;
        // Open accepts these names; only saving refuses them.
        ASSERT_TRUE(document.open(source).ok);
        std::string target = directory + "/kept.xml";
        doctest::writeText(target, "kept");
        // Both save paths must refuse with the same located reason and the same hint.
        for (auto result : {document.saveModel(target), document.save(target)}) {
            ASSERT_TRUE(result.has_value());
            EXPECT_NE(result->find(target + ": cannot save: " + bad.reason), std::string::npos) << *result;
            EXPECT_NE(result->find("rename it in the model file"), std::string::npos) << *result;
        }
        // The target's earlier text "kept" survives, so a refused save writes nothing over it.
        EXPECT_EQ(readText(target), "kept");
    }
    // Text in other scripts is UTF-8 like any other and is written.
    doctest::writeText(directory + "/utf8.xml", "<Settings DataYears=\"2\"><Entity Name=\"Zürich 東京 \xF0\x9F\x98\x80\" "
                                                "Type=\"Government\"/></Settings>");
    CBrennicDoc document;
    ASSERT_TRUE(document.open(directory + "/utf8.xml").ok);
    EXPECT_EQ(document.saveModel(directory + "/utf8-out.xml"), std::nullopt);
}

}  // namespace
