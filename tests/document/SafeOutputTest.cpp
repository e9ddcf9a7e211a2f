#include "AtomicFileWriter.h"
#include "DocumentTestSupport.h"
#include "OutputPaths.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using doctest::readText;
using doctest::writeText;

std::string write(const std::string& path, const std::string& content)
{
    AtomicFileWriter file(path);
    file.write(content);
    auto failure = file.commit();
    return failure ? *failure : std::string();
}

// Names in the directory other than the ones expected: what a writer left behind.
std::vector<std::string> strays(const std::string& directory, const std::vector<std::string>& expected)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(SafeOutput, aLinkIsFollowedAndItsTargetReplacedKeepingItsMode)
{
    const std::string dir = doctest::scratchDirectory("links");
    fs::create_directory(dir + "/real");
    writeText(dir + "/real/target.csv", "old");
    ::chmod((dir + "/real/target.csv").c_str(), 0640);
    fs::create_symlink("real/target.csv", dir + "/hop");
    fs::create_symlink("hop", dir + "/link.csv");  // two hops, both relative

    ASSERT_EQ(write(dir + "/link.csv", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/link.csv")) << "the link stays a link";
    EXPECT_EQ(readText(dir + "/real/target.csv"), "new");
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/real/target.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(strays(dir + "/real", {"target.csv"}).empty());

    // A link to a file not there yet makes that file.
    fs::create_symlink(dir + "/real/later.csv", dir + "/dangling.csv");
    ASSERT_EQ(write(dir + "/dangling.csv", "made"), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.csv"));
    EXPECT_EQ(readText(dir + "/real/later.csv"), "made");

    // Links that go round are refused with the system's reason, nothing written.
    fs::create_symlink("loop-b", dir + "/loop-a");
    fs::create_symlink("loop-a", dir + "/loop-b");
    EXPECT_NE(write(dir + "/loop-a", "x"), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/loop-a"));
}

TEST(SafeOutput, aFifoOrADeviceIsWrittenDirectlyAndStaysWhatItWas)
{
    const std::string dir = doctest::scratchDirectory("special");
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readText(fifo); });
    const std::string content(3u << 20, 'q');  // more than the pipe holds at once
    EXPECT_EQ(write(fifo, content), "");
    reader.join();
    EXPECT_EQ(received, content);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(strays(dir, {"pipe"}).empty());

    EXPECT_EQ(write("/dev/null", "discarded"), "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const std::string asDirectory = write(dir, "x");
    EXPECT_NE(asDirectory.find("Is a directory"), std::string::npos) << asDirectory;
}

// The death test runs in a child: it writes part of a file, then is ended by a signal
// while the temporary file is open. The child is forked, not run afresh, so that it writes
// into the folder this test then looks in: one of its own would leave nothing to check.
TEST(SafeOutputDeathTest, aTerminatingSignalRemovesTheTemporaryFile)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = doctest::scratchDirectory("signal");
    writeText(dir + "/out.csv", "kept");
    for (int signal : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                AtomicFileWriter file(dir + "/out.csv");
                file.write(std::string(5u << 20, 'x'));  // past the buffer: on disk already
                AtomicFileWriter other(dir + "/other.csv");
                other.write("y");
                std::raise(signal);
            },
            testing::KilledBySignal(signal), "");
        EXPECT_TRUE(strays(dir, {"out.csv"}).empty());
        EXPECT_EQ(readText(dir + "/out.csv"), "kept");
    }
}

TEST(OutputPaths, theModelBeingReadAndAFileNamedTwiceAreRefused)
{
    const std::string dir = doctest::scratchDirectory("clash");
    const std::string model = dir + "/m.xml";
    writeText(model, "<Settings/>");
    fs::create_symlink("m.xml", dir + "/link.xml");
    fs::create_hard_link(model, dir + "/hard.xml");

    for (const std::string& same : {model, dir + "/link.xml", dir + "/hard.xml", dir + "/./m.xml"}) {
        auto refusal = checkOutputPaths(model, {{"--csv", dir + "/fine.csv"}, {"--save-model", same}});
        ASSERT_TRUE(refusal.has_value()) << same;
        EXPECT_EQ(*refusal, "--save-model " + same
                                + " is the model file being read; writing it would lose the model, so choose "
                                  "another file");
    }
    // Read through a link, written by its own name.
    EXPECT_TRUE(checkOutputPaths(dir + "/link.xml", {{"--csv", model}}).has_value());

    // A file not there yet, spelled two ways.
    auto twice = checkOutputPaths(model, {{"--csv", dir + "/out.csv"}, {"--save", dir + "/../" +
                                            fs::path(dir).filename().string() + "/out.csv"}});
    ASSERT_TRUE(twice.has_value());
    EXPECT_NE(twice->find("--csv and --save both name"), std::string::npos) << *twice;

    EXPECT_EQ(checkOutputPaths(model, {{"--csv", "/dev/null"}, {"--save", "/dev/null"}}), std::nullopt);
    EXPECT_EQ(checkOutputPaths(model, {{"--csv", dir + "/a.csv"}, {"--save", dir + "/a.xml"},
                                       {"--save-model", dir + "/missing-dir/b.xml"}}),
              std::nullopt);
    EXPECT_EQ(readText(model), "<Settings/>");
}

TEST(OutputPaths, theOpenModelIsNotReplacedByAnExportOrAPictureButMaySaveItself)
{
    const std::string dir = doctest::scratchDirectory("open-model");
    const std::string model = dir + "/model.xml";
    fs::copy_file(doctest::examplePath("worked.xml"), model);
    fs::create_symlink("model.xml", dir + "/alias.xml");
    const std::string original = readText(model);
    CBrennicDoc document;
    ASSERT_TRUE(document.open(model).ok);
    for (const std::string& same : {model, dir + "/alias.xml"}) {
        for (auto result : {document.exportCsv(same), document.save(same)}) {
            ASSERT_TRUE(result.has_value()) << same;
            EXPECT_NE(result->find("it is the model file that is open"), std::string::npos) << *result;
        }
    }
    EXPECT_EQ(readText(model), original);
    EXPECT_EQ(document.exportCsv(dir + "/out.csv"), std::nullopt);
    // Saving the model over itself writes a model file, which opens again.
    ASSERT_EQ(document.saveModel(model), std::nullopt);
    CBrennicDoc reopened;
    EXPECT_TRUE(reopened.open(model).ok);
}

}  // namespace
