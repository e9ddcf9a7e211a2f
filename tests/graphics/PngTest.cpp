/*
 * Round-trips RGBA images through writePng and readPng in a temporary directory made for each
 * test. writePng reports success as an empty optional and failure as a message, while readPng
 * returns an error string, empty on success, alongside the image. The tests cover replacing an
 * existing file, refusing unwritable or inconsistent images without leaving files, rejecting
 * non-PNG and truncated input, and the Software text chunk.
 */
#include "PngReader.h"
#include "PngWriter.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

class PngFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        // The random seed and the test name make the directory unique for each run and each test;
        // TearDown removes it with everything in it.
        dir = fs::temp_directory_path() / ("brennic-png-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                           + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static Image sample()
    {
        Image image;
        image.width = 3;
        image.height = 2;
        // The alpha values include 255, 128 and 0, so alpha must survive the round trip, fully
        // transparent pixels included.
        image.rgba = {255, 0, 0, 255,  0, 255, 0, 128,  0, 0, 255, 0,
                      1, 2, 3, 4,      250, 251, 252, 253,  0, 0, 0, 255};
        return image;
    }
};

}  // namespace

TEST_F(PngFiles, writtenImageReadsBackWithTheSamePixels)
{
    const std::string path = (dir / "frame.png").string();
    ASSERT_EQ(writePng(path, sample()), std::nullopt);
    const PngReadResult read = readPng(path);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.image.width, 3);
    EXPECT_EQ(read.image.height, 2);
    EXPECT_EQ(read.image.rgba, sample().rgba);
    // pixel(1, 1) is the middle of the second row, bytes 16 to 19 of the buffer.
    EXPECT_EQ(read.image.pixel(1, 1), (Rgba{250, 251, 252, 253}));
    // No ".part" file may remain next to the written file after success.
    EXPECT_FALSE(fs::exists(path + ".part"));

    // Writing again replaces the file.
    Image other = sample();
    other.rgba[0] = 9;
    ASSERT_EQ(writePng(path, other), std::nullopt);
    EXPECT_EQ(readPng(path).image.rgba[0], 9);
}

TEST_F(PngFiles, unwritableOrInconsistentImagesAreRefusedWithoutLeavingFiles)
{
    const auto missingDir = writePng((dir / "no" / "such" / "frame.png").string(), sample());
    ASSERT_TRUE(missingDir.has_value());
    // The error names the target file.
    EXPECT_NE(missingDir->find("frame.png"), std::string::npos);

    EXPECT_TRUE(writePng((dir / "empty.png").string(), Image{}).has_value());
    Image shortBuffer = sample();
    // Five bytes fall far short of 3 x 2 x 4 = 24, so the buffer and the stated size disagree.
    shortBuffer.rgba.resize(5);
    EXPECT_TRUE(writePng((dir / "short.png").string(), shortBuffer).has_value());
    // None of the refused writes leaves anything in the directory.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PngFiles, readingSomethingElseGivesAReasonAndNoPixels)
{
    const fs::path text = dir / "text.png";
    std::ofstream(text) << "not a picture at all";
    PngReadResult read = readPng(text.string());
    EXPECT_NE(read.error.find("not a PNG"), std::string::npos);
    EXPECT_TRUE(read.image.empty());

    const std::string good = (dir / "good.png").string();
    ASSERT_EQ(writePng(good, sample()), std::nullopt);
    const auto size = fs::file_size(good);
    // Cutting 20 bytes off the end of a valid file must still give an error and no pixels.
    fs::resize_file(good, size - 20);
    read = readPng(good);
    EXPECT_FALSE(read.error.empty());
    EXPECT_TRUE(read.image.empty());

    EXPECT_NE(readPng((dir / "absent.png").string()).error.find("cannot open"), std::string::npos);
}

TEST_F(PngFiles, writtenPictureNamesTheSoftwareThatWroteItInATextChunk)
{
    const std::string path = (dir / "named.png").string();
    ASSERT_EQ(writePng(path, sample()), std::nullopt);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Chunks after the 8-byte signature: length (big-endian), type, data, CRC.
    std::map<std::string, std::string> texts;
    // Each chunk has 12 bytes of framing (4 for the length, 4 for the type, 4 for the CRC) plus
    // its data. The loop stops once fewer than 12 bytes remain, and the assert catches a length
    // that runs past the end.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        std::size_t length = 0;
        for (int k = 0; k < 4; ++k) length = length << 8 | static_cast<unsigned char>(bytes[at + k]);
        ASSERT_LE(at + 12 + length, bytes.size());
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        if (type == "tEXt") {
            // tEXt data is a keyword, a zero byte, then the text.
            const std::size_t separator = data.find('\0');
            ASSERT_NE(separator, std::string::npos);
            texts[data.substr(0, separator)] = data.substr(separator + 1);
        }
        at += 12 + length;
    }
    EXPECT_EQ(texts["Software"], brennicVersionText());
    // The extra chunk does not disturb the pixels read back.
    EXPECT_EQ(readPng(path).image.rgba, sample().rgba);
}
