// A writer that bypasses the file cache goes through an aligned buffer in whole pieces and
// ends with a piece off the boundary: whatever the sizes of the pieces it is handed, the
// file must hold exactly those bytes, and appear only when complete.

#include "AtomicFileWriter.h"
#include "DocumentTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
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

// Writes `content` in pieces of the given sizes, each laid out in an aligned buffer as a
// caller of writeInPlace does: every other piece where the writer's next byte falls in its
// block, the rest off it (copied, then), and now and then a plain write between.
std::string writeInPlacePieces(const std::string& path, const std::string& content,
                               const std::vector<std::size_t>& pieces)
{
    constexpr std::size_t block = AtomicFileWriter::Alignment;
    AtomicFileWriter file(path, true);
    std::size_t at = 0;
    for (std::size_t k = 0; at < content.size(); ++k) {
        const std::size_t take = std::min(pieces[k % pieces.size()], content.size() - at);
        const std::string_view piece = std::string_view(content).substr(at, take);
        bool ok = true;
        if (k % 5 == 4) {
            ok = file.write(piece);
        } else {
            const std::size_t lead = k % 2 == 0 ? file.nextOffsetInBlock() : (file.nextOffsetInBlock() + 1) % block;
            std::unique_ptr<char, void (*)(char*)> buffer(
                static_cast<char*>(std::aligned_alloc(block, (lead + take) / block * block + block)),
                [](char* p) { std::free(p); });
            std::memset(buffer.get(), '#', lead);  // the writer's to overwrite
            std::memcpy(buffer.get() + lead, piece.data(), take);
            ok = file.writeInPlace(buffer.get(), lead, take);
        }
        if (!ok) break;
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

// Pieces laid out to go from their own buffers, lined up with the file's blocks or not.
TEST(CacheBypass, piecesWrittenInPlaceGiveTheSameBytes)
{
    const std::string dir = doctest::scratchDirectory("cache-bypass-in-place");
    const std::vector<std::vector<std::size_t>> piecings = {{100, 5000000}, {4096}, {1, 4095, 12289}, {9000001, 7}};
    const std::vector<std::string> folders = {dir, "/dev/shm/brennic-in-place-" + std::to_string(::getpid())};
    for (const std::string& folder : folders) {
        if (!fs::is_directory(fs::path(folder).parent_path())) continue;
        fs::create_directories(folder);
        unsigned seed = 11;
        for (const std::vector<std::size_t>& pieces : piecings) {
            const std::string content = pattern(3 * (8u << 20) / 2 + seed, seed);
            ++seed;
            const std::string path = folder + "/out.csv";
            ASSERT_EQ(writeInPlacePieces(path, content, pieces), "") << folder;
            EXPECT_TRUE(readText(path) == content) << folder << ", pieces of " << pieces.front();
            EXPECT_EQ(entriesIn(folder), 1u) << "no temporary left";
        }
    }
    fs::remove_all(folders.back());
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
