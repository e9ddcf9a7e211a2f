#include "DocumentTestSupport.h"

#include "CsvExport.h"
#include "Version.h"

#include <gtest/gtest.h>

namespace {

using doctest::readText;

class ModelFileRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ModelFileRoundTrip, reloadingTheWrittenModelGivesTheSameExportAndFile)
{
    std::string directory = doctest::scratchDirectory("roundtrip");
    CBrennicDoc original;
    doctest::RecordingObserver originalMessages;
    ASSERT_TRUE(original.open(GetParam(), &originalMessages).ok);
    std::string written = directory + "/written.xml";
    ASSERT_EQ(original.saveModel(written), std::nullopt);

    CBrennicDoc reloaded;
    doctest::RecordingObserver reloadedMessages;
    auto outcome = reloaded.open(written, &reloadedMessages);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(buildCsv(reloaded), buildCsv(original));
    EXPECT_EQ(reloadedMessages.unresolved, originalMessages.unresolved);
    EXPECT_EQ(reloaded.Profit, original.Profit);
    EXPECT_EQ(reloaded.LoadedMaxCash, original.LoadedMaxCash);

    std::string again = directory + "/again.xml";
    ASSERT_EQ(reloaded.saveModel(again), std::nullopt);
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
    document.calculate();
    std::string path = doctest::scratchDirectory("loaded") + "/model.xml";
    ASSERT_EQ(document.saveModel(path), std::nullopt);
    std::string text = readText(path);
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
    EXPECT_NE(text.find("<Settings Profit=\"1.02\" DataYears=\"10\" MaxCash=\"500\">\n    <!-- Written by "
                        + brennicVersionText() + " -->\n"),
              std::string::npos)
        << text;

    CBrennicDoc reloaded;
    ASSERT_TRUE(reloaded.open(path).ok);
    EXPECT_EQ(buildCsv(reloaded), buildCsv(document));
}

}  // namespace
