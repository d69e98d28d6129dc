/*
 * Exercises the DDS reader and its vertical flip on hand-built files. ddsFile writes a header
 * holding only the fields the reader checks, then the raw blocks. parseDDS must either return an
 * image with its format, component count and flipped block data, or refuse with a non-empty
 * reason. flipDDSImage is driven directly on byte buffers to show how each format's blocks are
 * reordered per mip level, and that it stays inside the given length. loadDDS is checked for the
 * exact stderr lines it writes on each failure, using files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DDSImage.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"
#include "support/TestText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores v little-endian, lowest byte first, at byte offset at; b must already hold at + 4 bytes.
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Fields written into a test header; the defaults describe a valid 4 x 4 DXT1 image of one 8-byte
// block, which each test then bends.
struct Header {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mipCount = 0;
    const char* fourCC = "DXT1";
    std::uint32_t headerSize = 124;
    const char* magic = "DDS ";
    std::uint32_t linearSize = 8;
    std::uint32_t rgbBitCount = 0;
};

// Starts from a zero-filled header of tork::DDS_HEADER_BYTES and writes the magic at 0, header
// size at 4, height at 12, width at 16, linear size at 20, mip count at 28, the four-character
// code at 84 and the RGB bit count at 88, then appends the blocks unchanged.
Bytes ddsFile(const Header& h, const Bytes& blocks) {
    Bytes file(tork::DDS_HEADER_BYTES, 0);
    for (int i = 0; i < 4; ++i) {
        file[i] = static_cast<unsigned char>(h.magic[i]);
        file[84 + i] = static_cast<unsigned char>(h.fourCC[i]);
    }
    putU32(file, 4, h.headerSize);
    putU32(file, 12, h.height);
    putU32(file, 16, h.width);
    putU32(file, 20, h.linearSize);
    putU32(file, 28, h.mipCount);
    putU32(file, 88, h.rgbBitCount);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

// Distinct bytes, so every move of a byte shows.
Bytes counting(std::size_t n, unsigned char start = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(start + i);
    return b;
}

// DXT5 alpha indices: four 12-bit rows in bytes 2-7, row 0 lowest.
Bytes dxt5Alpha(std::uint16_t r0, std::uint16_t r1, std::uint16_t r2, std::uint16_t r3) {
    // Packs the four rows into one 48-bit value, so rows straddle byte boundaries as they do in
    // the file; the two leading bytes stay fixed, and the trailing 8 bytes form a DXT1-style
    // colour block with row bytes 0x10 to 0x40.
    const std::uint64_t bits =
        std::uint64_t{r0} | std::uint64_t{r1} << 12 | std::uint64_t{r2} << 24 | std::uint64_t{r3} << 36;
    Bytes b = {0xF0, 0x0F};
    for (int i = 0; i < 6; ++i)
        b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    const Bytes colour = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
}

struct FlipCase {
    const char* name;
    const char* fourCC;
    int width;
    int height;
    Bytes before;
    Bytes after;
};

TEST(DDSImageTest, BlockFlipPerFormatForFourRowAndTwoRowLevels) {
    const Bytes dxt5Four = dxt5Alpha(0x123, 0x456, 0x789, 0xABC);
    // The 4-row flip reverses the four alpha rows and the four colour row bytes at 12-15; the
    // 2-row flip swaps only rows 0 and 1 in both halves and leaves rows 2 and 3.
    Bytes dxt5FourFlipped = dxt5Alpha(0xABC, 0x789, 0x456, 0x123);
    dxt5FourFlipped[12] = 0x40, dxt5FourFlipped[13] = 0x30, dxt5FourFlipped[14] = 0x20,
    dxt5FourFlipped[15] = 0x10;
    Bytes dxt5TwoFlipped = dxt5Alpha(0x456, 0x123, 0x789, 0xABC);
    dxt5TwoFlipped[12] = 0x20, dxt5TwoFlipped[13] = 0x10;

    // In DXT3 the alpha half has two bytes per pixel row, so 4 rows turn pairs
    // (0,1)(2,3)(4,5)(6,7) into (6,7)(4,5)(2,3)(0,1), while bytes 8-11 stay and 12-15 reverse. An
    // 8-high DXT1 image has two block rows, which are exchanged as well as flipped inside.
    const FlipCase cases[] = {
        {"DXT1 4 rows",
         "DXT1",
         4,
         4,
         {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40},
         {1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10}},
        {"DXT1 2 rows",
         "DXT1",
         4,
         2,
         {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40},
         {1, 2, 3, 4, 0x20, 0x10, 0x30, 0x40}},
        {"DXT1 1 row is left alone", "DXT1", 4, 1, counting(8), counting(8)},
        {"DXT1 two block rows are exchanged and flipped",
         "DXT1",
         4,
         8,
         {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 5, 6, 7, 8, 0x50, 0x60, 0x70, 0x80},
         {5, 6, 7, 8, 0x80, 0x70, 0x60, 0x50, 1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10}},
        {"DXT3 4 rows", "DXT3", 4, 4, counting(16), {6, 7, 4, 5, 2, 3, 0, 1, 8, 9, 10, 11, 15, 14, 13, 12}},
        {"DXT3 2 rows", "DXT3", 4, 2, counting(16), {2, 3, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15}},
        {"DXT5 4 rows", "DXT5", 4, 4, dxt5Four, dxt5FourFlipped},
        {"DXT5 2 rows", "DXT5", 4, 2, dxt5Four, dxt5TwoFlipped},
        {"unknown format is left alone", "DXT2", 4, 4, counting(16), counting(16)},
    };
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.before;
        tork::flipDDSImage(c.width, c.height, 1, c.fourCC, data.data(), data.size());
        EXPECT_EQ(data, c.after);
    }
}

TEST(DDSImageTest, MipChainIsFlippedLevelByLevelUntilOnePixelHigh) {
    // 8 x 8 DXT1 with 4 levels: 4 blocks, then 4x4, 2x2 and 1x1 (one block each).
    Bytes blocks = counting(7 * 8, 0x80);
    // A mip count of 4 makes the reader expect 4 + 1 + 1 + 1 blocks, 56 bytes, which counting
    // supplies from 0x80 without wrapping; the bit count of 24 is set only to see it come back as
    // channels.
    Header h;
    h.width = 8;
    h.height = 8;
    h.mipCount = 4;
    h.rgbBitCount = 24;
    const Bytes file = ddsFile(h, blocks);
    int width = 0, height = 0, channels = 0;
    std::string reason;
    auto image = tork::parseDDS(file.data(), file.size(), width, height, channels, reason);
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(channels, 24) << "the pixel format's RGB bit count is passed on";
    EXPECT_EQ(image->format, tork::DDS_FORMAT_DXT1);
    EXPECT_EQ(image->components, 3);
    ASSERT_EQ(image->data.size(), blocks.size());

    // block reads the parsed data and source reads the file's blocks, 8 bytes each at index i;
    // fourRow is the expected 4-row DXT1 flip, reversing row bytes 4-7.
    auto block = [&](int i) { return Bytes(image->data.begin() + 8 * i, image->data.begin() + 8 * i + 8); };
    auto source = [&](int i) { return Bytes(blocks.begin() + 8 * i, blocks.begin() + 8 * i + 8); };
    auto fourRow = [](Bytes b) {
        std::swap(b[4], b[7]);
        std::swap(b[5], b[6]);
        return b;
    };
    // Level 0: block rows exchanged (blocks 0,1 <-> 2,3) and each block flipped.
    EXPECT_EQ(block(0), fourRow(source(2)));
    EXPECT_EQ(block(1), fourRow(source(3)));
    EXPECT_EQ(block(2), fourRow(source(0)));
    EXPECT_EQ(block(3), fourRow(source(1)));
    EXPECT_EQ(block(4), fourRow(source(4)));
    // Block 5 is the 2 x 2 level, so only its first two row bytes swap.
    Bytes two = source(5);
    std::swap(two[4], two[5]);
    EXPECT_EQ(block(5), two);
    EXPECT_EQ(block(6), source(6)) << "a level one pixel high is left alone";
}

TEST(DDSImageTest, HeaderSizesAndFormatsAreChecked) {
    int width = 0, height = 0, channels = 0;
    std::string reason;
    auto parse = [&](const Bytes& file) {
        reason.clear();
        return tork::parseDDS(file.data(), file.size(), width, height, channels, reason);
    };

    Header dxt5;
    dxt5.fourCC = "DXT5";
    auto image = parse(ddsFile(dxt5, counting(16)));
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(image->format, tork::DDS_FORMAT_DXT5);
    EXPECT_EQ(image->components, 4);
    EXPECT_EQ(image->levelCount(), 1) << "a mip count of 0 is one level";

    Header dxt3;
    dxt3.fourCC = "DXT3";
    dxt3.width = 5; // two blocks across
    image = parse(ddsFile(dxt3, counting(32)));
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(image->format, tork::DDS_FORMAT_DXT3);
    // Width 5 rounds up to two 16-byte blocks in a single block row, so 32 bytes are kept.
    EXPECT_EQ(image->data.size(), 32u);

    // The linear-size field is ignored both ways: 0 does not refuse the file, and a huge value
    // does not make the reader keep the padding after the one 8-byte level.
    Header lyingLinearSize;
    lyingLinearSize.linearSize = 0;
    image = parse(ddsFile(lyingLinearSize, counting(8)));
    ASSERT_NE(image, nullptr) << "the levels decide the size, not the linear-size field: " << reason;
    lyingLinearSize.linearSize = 0x7FFFFFFF;
    Bytes extra = counting(8);
    extra.resize(100, 0xEE); // bytes after the last level are not kept
    image = parse(ddsFile(lyingLinearSize, extra));
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(image->data.size(), 8u);

    // mipsShort keeps tooManyMips' 8 x 8 size with a legal 4 levels, and dxt5Short copies the
    // accepted DXT5 header, so only their block data is short.
    struct Refused {
        const char* name;
        Bytes file;
    };
    Header wrongMagic;
    wrongMagic.magic = "DDX ";
    Header wrongHeaderSize;
    wrongHeaderSize.headerSize = 100;
    Header unsupported;
    unsupported.fourCC = "ATI2";
    Header noWidth;
    noWidth.width = 0;
    Header huge;
    // Width and height just under 2^32 are refused however many block bytes follow.
    huge.width = 0xFFFFFFF0u;
    huge.height = 0xFFFFFFF0u;
    Header tooManyMips;
    tooManyMips.width = 8;
    tooManyMips.height = 8;
    tooManyMips.mipCount = 5; // 8, 4, 2, 1: four levels at most
    Header mipsShort = tooManyMips;
    mipsShort.mipCount = 4;
    Header wideShort;
    wideShort.width = 64;
    wideShort.height = 4;
    Header dxt5Short = dxt5;
    const Bytes whole = ddsFile(Header{}, counting(8));
    // Byte counts behind the short cases: mipsShort needs 56 and gets 55; wideShort is 16 blocks
    // across, 128 bytes, and gets 120; a DXT5 block needs 16 and gets 8; the truncated header
    // keeps 100 bytes.
    const Refused refused[] = {
        {"empty file", {}},
        {"truncated header", Bytes(whole.begin(), whole.begin() + 100)},
        {"wrong magic", ddsFile(wrongMagic, counting(8))},
        {"wrong header size", ddsFile(wrongHeaderSize, counting(8))},
        {"unsupported format", ddsFile(unsupported, counting(16))},
        {"zero width", ddsFile(noWidth, counting(8))},
        {"huge size", ddsFile(huge, counting(64))},
        {"more mip levels than the size has", ddsFile(tooManyMips, counting(64))},
        {"no blocks", ddsFile(Header{}, {})},
        {"last mip level one byte short", ddsFile(mipsShort, counting(7 * 8 - 1))},
        {"a row of blocks short", ddsFile(wideShort, counting(15 * 8))},
        {"DXT5 blocks are 16 bytes", ddsFile(dxt5Short, counting(8))},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(parse(r.file), nullptr);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(DDSImageTest, LoadingReportsEveryFailureInOneLine) {
    tork::test::TempDir dir;
    Header h;
    const Bytes good = ddsFile(h, counting(8));
    const Bytes shortFile(good.begin(), good.end() - 1);
    const std::string goodPath = dir.write("good.dds", std::string(good.begin(), good.end()));
    const std::string shortPath = dir.write("short.dds", std::string(shortFile.begin(), shortFile.end()));

    int width = 0, height = 0, channels = 0;
    testing::internal::CaptureStderr();
    EXPECT_NE(tork::loadDDS(goodPath, width, height, channels), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A file one byte short fails in the parser, whose reason follows the path on the same single
    // line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tork::loadDDS(shortPath, width, height, channels), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_EQ(err.rfind("Error loading image file: " + shortPath + ": ", 0), 0u) << err;

    // The reader's own lines come first; a file without the magic is refused, not read on.
    Bytes noMagic = good;
    noMagic[0] = 'X';
    const std::string noMagicPath = dir.write("png.dds", std::string(noMagic.begin(), noMagic.end()));
    const std::string tinyPath = dir.write("tiny.dds", "DD");
    const std::string missing = dir.file("missing.dds");
    // Failures the reader finds before parsing give two lines: its own, then the prefix with the
    // path and no reason. A two-byte file counts as lacking the magic.
    const struct {
        std::string path;
        std::string first;
    } cases[] = {
        {missing, "Error! file " + missing + " not found!"},
        {noMagicPath, "Error! File is not of type .dds"},
        {tinyPath, "Error! File is not of type .dds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(tork::loadDDS(c.path, width, height, channels), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.first + "\nError loading image file: " + c.path + "\n");
    }
    // Each case from notAFileCases must give a single line ending with that case's reason.
    for (const auto& c : tork::test::notAFileCases(dir, ".dds")) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(tork::loadDDS(c.path, width, height, channels), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error loading image file: " + c.path + ": " + c.reason + "\n");
    }
}

TEST(DDSImageTest, FlipNeverGoesPastTheGivenBytes) {
    // A 4 x 8 DXT1 image needs 16 bytes; given 12, no whole level fits and nothing moves.
    Bytes data = counting(12);
    tork::flipDDSImage(4, 8, 1, "DXT1", data.data(), data.size());
    EXPECT_EQ(data, counting(12));
    // 8 x 8 with 4 levels needs 56 bytes; with 44 only level 0 (32) and level 1 (8) are whole.
    const Bytes original = counting(44);
    data = original;
    tork::flipDDSImage(8, 8, 4, "DXT1", data.data(), data.size());
    // Bytes 40-43 begin level 2, which would need 48 bytes in all, so they stay; levels 0 and 1
    // did move.
    EXPECT_EQ(Bytes(data.begin() + 40, data.end()), Bytes(original.begin() + 40, original.end()));
    EXPECT_NE(Bytes(data.begin(), data.begin() + 40), Bytes(original.begin(), original.begin() + 40));
}

} // namespace
