/*
 * Tests the texture store without a GL context. Paths map to ids in headless mode,
 * registerTextureName overrides those ids, and sliceTextureFiles divides files among start-up
 * tasks. A fixture writes files into a temporary folder from a real PNG, which lets the tests
 * drive collectTextureFiles, decodeImageFile, decodeTextureRange and loadTexturesAsync. Failures
 * are checked through captured standard error, and the tests count its lines and match its exact
 * wording.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/TextureStore.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::TextureStore;

namespace {

// The store is process-wide and never cleared, so every test uses paths of its own.
TEST(TextureStoreTest, EmptyPathHasNoTextureAndIsNotKept) {
    // The empty path gets id 0, and id 0 maps back to the empty name.
    EXPECT_EQ(TextureStore::getTextureId(""), 0u);
    EXPECT_EQ(TextureStore::getTextureName(0), "");
}

// Keys are compared as whole strings, so a relative and an absolute spelling of the same file get
// different ids.
TEST(TextureStoreTest, PathsAreExactKeysWithStableIdsAndNamesBack) {
    const unsigned a = TextureStore::getTextureId("res/graphics/ts_a.png");
    const unsigned full = TextureStore::getTextureId("/game/res/graphics/ts_a.png");
    const unsigned b = TextureStore::getTextureId("res/graphics/ts_b.png");
    EXPECT_NE(a, 0u);
    EXPECT_NE(full, 0u);
    EXPECT_NE(a, full);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextureStore::getTextureId("res/graphics/ts_a.png"), a);
    EXPECT_EQ(TextureStore::getTextureName(a), "res/graphics/ts_a.png");
    EXPECT_EQ(TextureStore::getTextureName(full), "/game/res/graphics/ts_a.png");
    // An id that was never handed out maps back to the empty name.
    EXPECT_EQ(TextureStore::getTextureName(0xFFFFFF00u), "");
}

TEST(TextureStoreTest, RegisteredIdsReplaceAndAreNeverHandedOutAgain) {
    const unsigned first = TextureStore::getTextureId("res/ts_reg_first.png");
    tork::registerTextureName("res/ts_reg_manual.png", first + 1);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_reg_manual.png"), first + 1);
    const unsigned next = TextureStore::getTextureId("res/ts_reg_next.png");
    // Ids taken by registration are skipped when a new path gets an id.
    EXPECT_NE(next, first + 1);
    EXPECT_NE(next, first);

    // Registering a path that already has an id moves it to the new id, and the name lookup
    // follows the move.
    tork::registerTextureName("res/ts_reg_first.png", 777777u);
    EXPECT_EQ(tork::getTextureId("res/ts_reg_first.png"), 777777u);
    EXPECT_EQ(TextureStore::getTextureName(777777u), "res/ts_reg_first.png");
}

TEST(TextureStoreTest, WithoutHeadlessModeOnlyKeptPathsHaveIds) {
    const unsigned kept = TextureStore::getTextureId("res/ts_kept.png");
    // The test run keeps the store headless, and only in that mode do unseen paths get fresh ids.
    ASSERT_TRUE(TextureStore::isHeadless());
    TextureStore::setHeadless(false);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_never_seen.png"), 0u);
    EXPECT_EQ(TextureStore::getTextureId("res/ts_kept.png"), kept);
    // Headless mode is switched back on because the store is shared with every later test.
    TextureStore::setHeadless(true);
    EXPECT_NE(TextureStore::getTextureId("res/ts_never_seen.png"), 0u);
}

} // namespace

namespace {

using tork::DecodeSlice;

// Turns the slices into (first, end) pairs so a whole table can be compared at once; end is
// exclusive.
std::vector<std::pair<std::size_t, std::size_t>> ranges(const std::vector<DecodeSlice>& slices) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const DecodeSlice& s : slices)
        out.emplace_back(s.first, s.end);
    return out;
}

// Each slice gets files / processors files and the last one also takes the remainder, so 1500 on 8
// gives 187 each and 1309..1500 last. For 3 on 8 the quotient is 0, so seven slices are empty. The
// table fixes the processor counts 0, 1, 3, 16 and 24 to a single slice holding every file.
TEST(TextureStoreTest, FilesAreSlicedAmongTasksByProcessorCount) {
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        std::size_t files;
        unsigned processors;
        R expected;
    };
    const Case cases[] = {
        {10, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 10}}},
        {10, 2, {{0, 5}, {5, 10}}},
        {13, 6, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 13}}},
        {3, 8, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 3}}},
        {25,
         12,
         {{0, 2},
          {2, 4},
          {4, 6},
          {6, 8},
          {8, 10},
          {10, 12},
          {12, 14},
          {14, 16},
          {16, 18},
          {18, 20},
          {20, 22},
          {22, 25}}},
        {1500,
         8,
         {{0, 187}, {187, 374}, {374, 561}, {561, 748}, {748, 935}, {935, 1122}, {1122, 1309}, {1309, 1500}}},
        {0, 4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {10, 1, {{0, 10}}},
        {10, 3, {{0, 10}}},
        {10, 16, {{0, 10}}},
        {10, 24, {{0, 10}}},
        {10, 0, {{0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files on " << c.processors << " processors");
        EXPECT_EQ(ranges(TextureStore::sliceTextureFiles(c.files, c.processors)), c.expected);
    }
}

// A fresh folder of textures for the collecting and loading tests.
class TextureFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 4 x 4 black.png is read once per test so other files can be written from real PNG
        // bytes.
        const std::string source = std::string(QUILLISK_SOURCE_DIR) + "/res/graphics/misc/black.png";
        std::ifstream in(source, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // An ASSERT in SetUp ends the test before any case runs on an empty picture.
        ASSERT_FALSE(png.empty()) << source;
    }

    // Missing parent folders are created, and the full path is returned in the same form as
    // collectTextureFiles lists it.
    std::string put(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(dir.path) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    tork::test::TempDir dir;
    std::string png;
};

// Only lower-case .png and .dds suffixes are collected, at any depth. The match is on the name
// alone, so a file named just ".png" and a directory named folder.png are listed too.
TEST_F(TextureFolderTest, CollectsLowerCasePngAndDdsNamesInEveryFolder) {
    std::set<std::string> expected = {put("a.png", png), put("sub/deeper/b.dds", "x"), put("sub/.png", png)};
    std::filesystem::create_directories(std::filesystem::path(dir.path) / "folder.png");
    expected.insert((std::filesystem::path(dir.path) / "folder.png").string());
    put("upper.PNG", png);
    put("c.png.txt", png);
    put("noextension", png);

    const std::vector<std::string> files = TextureStore::collectTextureFiles(dir.path);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    // A size check catches duplicates that the set comparison would hide.
    EXPECT_EQ(files.size(), expected.size());
}

TEST_F(TextureFolderTest, MissingFolderIsReportedInOneLineAndGivesNoFiles) {
    testing::internal::CaptureStderr();
    const std::vector<std::string> files = TextureStore::collectTextureFiles(dir.file("no-such-res"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("no-such-res"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Even with no files, the last of the 4 tasks, task 3, still prints its summary with zero
    // counts.
    TextureStore::loadTexturesAsync(4, dir.file("no-such-res"));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Thread ID: 3 Loaded: 0 Failed: 0."),
              std::string::npos);
}

TEST_F(TextureFolderTest, DecodingTaskFillsOnlyItsOwnRecords) {
    const std::vector<std::string> files = {put("0.png", png), put("1.dds", "DDS "), put("2.png", png),
                                            put("3.png", "not a png")};
    std::vector<tork::TextureData> records(files.size());
    testing::internal::CaptureStderr();
    // The task covers indices 1 up to 4 and reports as task 5, so record 0 must stay untouched.
    TextureStore::decodeTextureRange(files, records, 1, 4, 5);
    // The broken picture is named with the decoder's reason and counted; the DDS file waits for
    // the DDS reader, skipped on purpose, so it is neither named nor counted as failed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              files[3] + ": cannot load the image: unknown image type\nThread ID: 5 Loaded: 1 Failed: 1.\n");
    EXPECT_EQ(records[0].path, "") << "outside the task's range";
    EXPECT_EQ(records[0].pixels, nullptr);
    EXPECT_EQ(records[1].path, files[1]);
    EXPECT_EQ(records[1].width, 0) << "the start-up decoder reads raster images only";
    EXPECT_EQ(records[2].width, 4);
    EXPECT_EQ(records[2].height, 4);
    EXPECT_NE(records[2].pixels, nullptr);
    EXPECT_EQ(records[3].width, 0);
    // Records outside the range hold null, and free(nullptr) does nothing.
    for (tork::TextureData& record : records)
        free(record.pixels); // stb_image allocates with malloc
}

TEST_F(TextureFolderTest, AnImageThatCannotBeLoadedIsNamedWithTheReason) {
    std::vector<tork::test::NotAFile> cases = tork::test::notAFileCases(dir, ".png");
    cases.push_back({"missing", dir.file("missing.png"), "No such file or directory"});
    cases.push_back({"empty", put("empty.png", ""), "the file is empty"});
    cases.push_back({"corrupt", put("corrupt.png", "not a png"), "unknown image type"});
    // A few bytes of header may claim a picture larger than any file we take.
    std::string huge = png;
    // In the PNG format, offset 16 holds the IHDR width and height. The rest of the file stays the
    // valid small picture, so the claimed size is the only reason left to refuse it.
    huge.replace(16, 8, std::string("\x00\x00\x40\x00\x00\x00\x40\x00", 8)); // 16384 x 16384
    cases.push_back({"huge picture", put("huge.png", huge), "a picture of 16384 x 16384 is too large"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 proves that a failed decode writes 0 instead of leaving the outputs
        // alone.
        int width = -1;
        int height = -1;
        int channels = -1;
        std::string reason;
        EXPECT_EQ(TextureStore::decodeImageFile(c.path, width, height, channels, reason), nullptr);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    // The start-up tasks name each of them and still end.
    std::vector<std::string> files;
    for (const auto& c : cases)
        files.push_back(c.path);
    std::vector<tork::TextureData> records(files.size());
    testing::internal::CaptureStderr();
    TextureStore::decodeTextureRange(files, records, 0, files.size(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const auto& c : cases)
        EXPECT_NE(err.find(c.path + ": cannot load the image: " + c.reason + "\n"), std::string::npos) << err;
    // One reason line per case, plus the task's summary line.
    EXPECT_EQ(tork::test::countLines(err), static_cast<int>(cases.size()) + 1) << err;
}

TEST_F(TextureFolderTest, StartUpLoadKeepsMoreThanAThousandFilesUnderTheirFullPaths) {
    // 1005 good pictures and one broken one make 1006 files, more than a thousand, split among 6
    // tasks.
    constexpr int COUNT = 1005;
    std::vector<std::string> paths;
    for (int i = 0; i < COUNT; ++i)
        paths.push_back(put("many/t" + std::to_string(i) + ".png", png));
    const std::string broken = put("many/broken.png", "not a png");

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    TextureStore::loadTexturesAsync(6, dir.path);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err.rfind("Loading textures asynchronously...\n", 0), 0u) << err.substr(0, 200);
    for (int task = 0; task < 6; ++task)
        EXPECT_NE(err.find("Thread ID: " + std::to_string(task) + " Loaded: "), std::string::npos) << task;
    // The carriage return rewrites the progress line in place; 1005 of 1006 means the broken file
    // was not counted as completed.
    EXPECT_NE(err.find("Completed Texture:1005/1006\r"), std::string::npos);
    EXPECT_NE(err.find("Freeing textures from buffer...\n"), std::string::npos);

    std::set<unsigned> ids;
    for (const std::string& path : paths)
        ids.insert(TextureStore::getTextureId(path));
    // Distinct non-zero ids for every path show that each decoded file was kept under its own
    // path.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(COUNT));
    EXPECT_EQ(ids.count(0u), 0u);
    // The largest id stands for any of them; its name starts with the temporary folder, so the
    // full path was kept.
    EXPECT_EQ(TextureStore::getTextureName(*ids.rbegin()).rfind(dir.path, 0), 0u) << "kept by full path";
}

} // namespace
