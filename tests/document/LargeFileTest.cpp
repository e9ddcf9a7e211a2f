// Large files against the reader's bounds: each is generated into a scratch folder, loaded
// in a child process whose peak memory is read from the system, and removed. They run
// only under the "large" CTest label, which sets BRENNIC_LARGE_TESTS.
#include "DocumentTestSupport.h"

#include "ModelFileLoad.h"
#include "ModelGenerator.h"
#include "ReaderLimits.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Set when built with AddressSanitizer, detected through GCC's __SANITIZE_ADDRESS__ or Clang's
// __has_feature. Sanitizer shadow memory inflates resident size, so SetUp then skips every test.
constexpr bool instrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif
#else
constexpr bool instrumented = false;
#endif

// Each test gets its own scratch folder. Loads go through load(), which runs them in a forked
// child, so one load's memory peak cannot carry over into the next.
class LargeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("BRENNIC_LARGE_TESTS") == nullptr) {
            GTEST_SKIP() << "run under the CTest label \"large\"";
        }
        if (instrumented) {
            GTEST_SKIP() << "memory figures mean nothing under the sanitizers";
        }
        directory = doctest::scratchDirectory("large");
    }
    void TearDown() override
    {
        // A skipped SetUp returns before directory is set, so nothing is removed for a skipped
        // test.
        if (!directory.empty()) {
            std::filesystem::remove_all(directory);
        }
    }

    // loaded is true only when the child reported exactly "loaded". message holds the child's text
    // after the growth figure.
    struct Outcome {
        bool loaded = false;
        std::string message;
        long long peakGrowthBytes = 0;  // the child's peak beyond its size at the start
    };

    // Loads the file in a child, as Open reads it (the run not set up), and reports how it
    // went and how far its memory grew.
    Outcome load(const std::string& path)
    {
        // The pipe carries one report, "<growth> <text>", from the child. The parent closes the
        // write end so that read returns 0 once the child exits.
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        // The child catches any exception and turns it into refusal text, so a throw is reported
        // rather than ending the process. _exit skips the forked copy's gtest and static teardown.
        if (child == 0) {
            ::close(channel[0]);
            // before is taken before the economy is built, so the growth counts everything the
            // load allocates.
            const long long before = residentBytes();
            TalvorEconomy economy;
            std::string text;
            try {
                auto failure = loadModelFile(path, economy, nullptr);
                text = failure ? "refused " + *failure : "loaded";
            } catch (const std::exception& error) {
                text = std::string("refused ") + error.what();
            }
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            // On Linux ru_maxrss is in kilobytes, hence the multiplication by 1024. For example,
            // 60000 KB gives 61440000 bytes; minus 20971520 resident at the start leaves 40468480.
            text = std::to_string(usage.ru_maxrss * 1024 - before) + " " + text;
            (void)!::write(channel[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string report;
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            report.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A signal or a nonzero exit status in the child fails the test.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the load ended the process";
        Outcome outcome;
        const auto blank = report.find(' ');
        // No blank means the child wrote nothing, so a default Outcome is returned: not loaded,
        // with zero growth.
        if (blank == std::string::npos) {
            return outcome;
        }
        outcome.peakGrowthBytes = std::stoll(report.substr(0, blank));
        outcome.message = report.substr(blank + 1);
        outcome.loaded = outcome.message == "loaded";
        return outcome;
    }

    static long long residentBytes()
    {
        // The second field of statm is resident pages. If the file cannot be read, both fields
        // stay 0 and the result is 0.
        std::ifstream statm("/proc/self/statm");
        long long pages = 0;
        long long resident = 0;
        statm >> pages >> resident;
        return resident * ::sysconf(_SC_PAGE_SIZE);
    }

    // A file of `count` copies of `piece` inside one entity of the Settings root.
    std::string repeated(const std::string& name, const std::string& piece, std::size_t count)
    {
        const std::string path = directory + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << "<Settings DataYears=\"1\">\n<Entity Name=\"P\" GovName=\"G\" Type=\"Producer\">\n";
        std::string block;
        // Pieces are written 1000 at a time, so count rounds down to a multiple of 1000. For
        // example, 12000000 gives 12000 blocks, and any count below 1000 writes none.
        for (std::size_t k = 0; k < 1000; ++k) {
            block += piece;
        }
        for (std::size_t k = 0; k < count / 1000; ++k) {
            out << block;
        }
        out << "</Entity>\n</Settings>\n";
        return path;
    }

    // The bound every file up to the size limit keeps when it is not refused.
    static void expectWithinTheLoadBudget(const Outcome& outcome, const std::string& path)
    {
        const auto size = static_cast<long long>(std::filesystem::file_size(path));
        // The budget is MaxLoadBytesPerFileByte times the file's size, plus 16 MiB for fixed
        // costs.
        EXPECT_LE(outcome.peakGrowthBytes, ReaderLimits::MaxLoadBytesPerFileByte * size + (16ll << 20))
            << path << ": " << outcome.message << ", peak growth " << outcome.peakGrowthBytes << " for " << size;
    }

    std::string directory;
};

TEST_F(LargeFiles, whatWouldStallOrSwampTheParserIsRefusedWithoutParsing)
{
    struct Case {
        std::string name;
        std::string piece;
        std::size_t count;
        std::string reason;
    };
    std::string attributes;
    for (int k = 0; k < 200; ++k) {
        attributes += " a" + std::to_string(k) + "=\"\"";
    }
    for (const Case& hostile : {
             Case{"attributes.xml", "<Link" + attributes + "/>\n", 1000, "line 3: an element has more than 64 attributes"},
             Case{"empty.xml", "<a/>", 12000000, "times the file; a model file needs far less"},
             Case{"products.xml", "<Product Name=\"x\"/>\n", 2000000, "times the file; a model file needs far less"}}) {
        const std::string path = repeated(hostile.name, hostile.piece, hostile.count);
        const Outcome outcome = load(path);
        EXPECT_FALSE(outcome.loaded) << hostile.name;
        EXPECT_NE(outcome.message.find(hostile.reason), std::string::npos) << outcome.message;
        // Nothing but the file's text was held.
        const auto size = static_cast<long long>(std::filesystem::file_size(path));
        // Growth of at most twice the file plus 16 MiB shows the refusal came before any parse
        // tree was built.
        EXPECT_LE(outcome.peakGrowthBytes, 2 * size + (16ll << 20)) << hostile.name;
        std::filesystem::remove(path);
    }
}

TEST_F(LargeFiles, filesNearTheParsersBoundLoadWithinTwelveTimesTheirSizeOrAreRefused)
{
    // Either outcome is accepted here; only the memory bound is checked.
    for (const auto& [name, piece] : std::vector<std::pair<std::string, std::string>>{
             {"links.xml", "<Link Name=\"Wages\" Type=\"Wages\" LinkTo=\"C\" LinkToGov=\"G\" Value=\"1\"/>\n"},
             {"padded-links.xml", "<Link Description=\"" + std::string(30, 'd') + "\"/>\n"},
             {"data.xml", "<Data Name=\"Inflation\" Count=\"3\">0.1,0.2,0.3</Data>\n"},
             {"inputs.xml", "<Product Name=\"p\"><SecondaryProduct Name=\"aaaaaaaaaaaaaaaaaaaa\"/></Product>\n"},
             {"comments.xml", "<!-- c --><!-- d -->\n"}}) {
        const std::string path = repeated(name, piece, 200000);
        const Outcome outcome = load(path);
        expectWithinTheLoadBudget(outcome, path);
        std::filesystem::remove(path);
    }
}

TEST_F(LargeFiles, aGeneratedModelOfTwentyThousandEntitiesLoadsWithinItsBudget)
{
    const std::string path = directory + "/generated.xml";
    doctest::writeText(path, generateModelXml({20000, 100, 3}));
    const Outcome outcome = load(path);
    // This model must load, not just stay within the budget.
    EXPECT_TRUE(outcome.loaded) << outcome.message;
    expectWithinTheLoadBudget(outcome, path);
}

}  // namespace
