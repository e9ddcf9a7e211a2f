// A writer that bypasses the file cache goes through an aligned buffer in whole pieces and
// ends with a piece off the boundary: whatever the sizes of the pieces it is handed, the
// file must hold exactly those bytes, and appear only when complete.

#include "AtomicFileWriter.h"
#include "DocumentTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using doctest::readText;
using doctest::writeText;

// Bytes that differ from place to place, so a piece written twice or out of place shows.
std::string pattern(std::size_t size, unsigned seed)
{
    std::string text(size, '\0');
    unsigned state = seed;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

// Writes `content` in pieces of the given sizes, round and round; the failure, if any.
std::string writeInPieces(const std::string& path, const std::string& content, const std::vector<std::size_t>& pieces)
{
    AtomicFileWriter file(path, true);
    std::size_t at = 0;
    for (std::size_t k = 0; at < content.size(); ++k) {
        const std::size_t take = std::min(pieces[k % pieces.size()], content.size() - at);
        if (!file.write(std::string_view(content).substr(at, take))) break;
        at += take;
    }
    auto failure = file.commit();
    return failure ? *failure : std::string();
}

std::size_t entriesIn(const std::string& directory)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

}  // namespace

TEST(CacheBypass, theFileHoldsExactlyWhatWasWrittenWhateverTheSizes)
{
    const std::string dir = doctest::scratchDirectory("cache-bypass-sizes");
    const std::size_t buffer = 8u << 20;  // the writer's piece
    const std::vector<std::size_t> sizes = {0, 1, 4095, 4096, 4097, 70001, buffer - 1, buffer + 1, 2 * buffer + 12345};
    const std::vector<std::vector<std::size_t>> piecings = {{1 << 30}, {4096}, {7, 65536, 3}, {buffer + 4099, 511}};
    unsigned seed = 1;
    for (std::size_t size : sizes) {
        const std::string content = pattern(size, seed++);
        // Every piecing for the small sizes, one each for the large ones.
        for (std::size_t p = 0; p < piecings.size(); ++p) {
            if (size > buffer / 2 && p != seed % piecings.size()) continue;
            const std::vector<std::size_t>& pieces = piecings[p];
            const std::string path = dir + "/out.csv";
            ASSERT_EQ(writeInPieces(path, content, pieces), "") << size;
            EXPECT_TRUE(readText(path) == content) << size << " bytes in pieces of " << pieces.front();
            EXPECT_EQ(entriesIn(dir), 1u) << "no temporary left";
        }
    }
}

TEST(CacheBypass, aReplacedFileKeepsItsModeAndAnUncommittedWriterLeavesItAlone)
{
    const std::string dir = doctest::scratchDirectory("cache-bypass-replace");
    const std::string path = dir + "/results.csv";
    writeText(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        AtomicFileWriter file(path, true);
        ASSERT_TRUE(file.write(pattern((8u << 20) + 5, 7)));
        EXPECT_EQ(readText(path), "old\n") << "nothing under the name before the commit";
    }
    EXPECT_EQ(readText(path), "old\n");
    EXPECT_EQ(entriesIn(dir), 1u);

    const std::string content = pattern(100000, 9);
    ASSERT_EQ(writeInPieces(path, content, {4096, 13}), "");
    EXPECT_TRUE(readText(path) == content);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Memory-backed folders may refuse such writes; the cache then takes them, same bytes.
TEST(CacheBypass, aFileSystemWithoutSuchWritesGetsTheSameBytes)
{
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    const std::string dir = "/dev/shm/brennic-cache-bypass-" + std::to_string(::getpid());
    fs::create_directories(dir);
    const std::string content = pattern((8u << 20) + 4097, 3);
    EXPECT_EQ(writeInPieces(dir + "/out.csv", content, {1000003}), "");
    EXPECT_TRUE(readText(dir + "/out.csv") == content);
    fs::remove_all(dir);
}
