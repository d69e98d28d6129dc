/*
 * Checks the glyph atlas loader against a test font, shared by the fixture tests, and against
 * paths that hold no font. The fixture loads one atlas once per suite, and every TEST_F only reads
 * it. Those tests check that codes 0 to GLYPH_COUNT - 1 are packed left to right in a single
 * top-aligned row, that letters carry metrics and visible texels, and that bytes from 128 up give
 * an empty glyph. The standalone tests check that a failed load prints exactly one stderr line,
 * leaves the atlas unloaded, and empties an atlas that was loaded before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestFont.h"
#include "graphics/GlyphAtlas.h"
#include "support/NotAFile.h"
#include "support/TestText.h"

using tork::Glyph;
using tork::GlyphAtlas;

using tork::test::countLines;

namespace {

class GlyphAtlasTest : public ::testing::Test {
protected:
    // Loaded once before the first test of the suite, so the atlas's state is shared and no test
    // may change it.
    static void SetUpTestSuite() { ASSERT_TRUE(atlas.load(tork::test::testFontPath())); }
    static GlyphAtlas atlas;
};
GlyphAtlas GlyphAtlasTest::atlas;

TEST_F(GlyphAtlasTest, GlyphsLieSideBySideInOneRowOfTheAtlas) {
    EXPECT_TRUE(atlas.isLoaded());
    ASSERT_GT(atlas.getWidth(), 0);
    ASSERT_GT(atlas.getHeight(), 0);
    EXPECT_LE(atlas.getHeight(), 2 * GlyphAtlas::PIXEL_HEIGHT);
    EXPECT_EQ(atlas.getPixels().size(), static_cast<size_t>(atlas.getWidth()) * atlas.getHeight());

    // Each glyph starts where the one before ended, at the top row; the tallest fills the height.
    float nextU = 0.0f;
    float tallest = 0.0f;
    // Each glyph's left u must equal the previous glyph's right u, so the row has no gaps or
    // overlaps; the last right edge must reach 1.0, so the glyphs fill the full width.
    for (int code = 0; code < GlyphAtlas::GLYPH_COUNT; ++code) {
        const Glyph& g = atlas.getGlyph(static_cast<char>(code));
        EXPECT_FLOAT_EQ(g.uv0.x, nextU) << code;
        EXPECT_EQ(g.uv0.y, 0.0f) << code;
        // The glyph's u span times the atlas width is its width in texels, which must match
        // size.x. For example, a span of 0.02 in a 1000-texel atlas is 20 texels.
        EXPECT_NEAR((g.uv1.x - g.uv0.x) * atlas.getWidth(), g.size.x, 1e-3) << code;
        EXPECT_FLOAT_EQ(g.uv1.y, g.size.y / atlas.getHeight()) << code;
        nextU = g.uv1.x;
        tallest = std::max(tallest, g.uv1.y);
    }
    EXPECT_FLOAT_EQ(nextU, 1.0f);
    EXPECT_FLOAT_EQ(tallest, 1.0f);
}

TEST_F(GlyphAtlasTest, LettersHaveInkMetricsAndTexels) {
    const Glyph& a = atlas.getGlyph('A');
    EXPECT_GT(a.size.x, 0.0f);
    EXPECT_GT(a.size.y, 20.0f);
    EXPECT_LE(a.size.y, 48.0f);
    EXPECT_GT(a.bearing.y, 0.0f);
    // The advance is shifted right by 6, which drops six fractional bits, so this checks for more
    // than 20 whole pixels.
    EXPECT_GT(a.advance >> 6, 20u);
    const Glyph& space = atlas.getGlyph(' ');
    EXPECT_EQ(space.size.x, 0.0f);
    EXPECT_GT(space.advance, 0u);

    // 'A' has ink somewhere in its slice of the atlas.
    const int x0 = static_cast<int>(a.uv0.x * atlas.getWidth() + 0.5f);
    int ink = 0;
    // Rows start at the atlas's top row, matching uv0.y == 0. A texel counts as ink when it is
    // brighter than 128.
    for (int r = 0; r < static_cast<int>(a.size.y); ++r)
        for (int c = 0; c < static_cast<int>(a.size.x); ++c)
            ink += atlas.getPixels()[static_cast<size_t>(r) * atlas.getWidth() + x0 + c] > 128;
    EXPECT_GT(ink, 50);
}

TEST_F(GlyphAtlasTest, BytesFrom128HaveTheEmptyGlyph) {
    // Cast to char, these codes become negative where char is signed. Each must still give a
    // zeroed glyph with texture id 0.
    for (int code : {128, 0xC3, 255}) {
        const Glyph& g = atlas.getGlyph(static_cast<char>(code));
        EXPECT_EQ(g.advance, 0u) << code;
        EXPECT_EQ(g.size.x, 0.0f) << code;
        EXPECT_EQ(g.textureId, 0u) << code;
    }
}

// One path is a file that does not exist; the other is an existing JSON file that is no font.
// Either one must fail in the same way.
TEST(GlyphAtlasLoad, AFileThatIsNoFontIsOneLineAndAnEmptyAtlas) {
    for (const std::string& path : {std::string("res/fonts/NoSuchFont.otf"),
                                    std::string(QUILLISK_SOURCE_DIR) + "/res/json/config.json"}) {
        GlyphAtlas atlas;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(atlas.load(path));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(err), 1) << err;
        // An rfind at position 0 is a starts-with test.
        EXPECT_EQ(err.rfind("ERROR::FREETYPE: Failed to load font", 0), 0u) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_FALSE(atlas.isLoaded());
        EXPECT_EQ(atlas.getWidth(), 0);
        EXPECT_EQ(atlas.getGlyph('A').advance, 0u);
    }
}

// Every case path ends in .otf but is not a regular file. The message must be exact: the prefix,
// the path, a colon and the case's reason.
TEST(GlyphAtlasLoad, AFontThatIsNoRegularFileIsOneLine) {
    tork::test::TempDir dir;
    for (const auto& c : tork::test::notAFileCases(dir, ".otf")) {
        SCOPED_TRACE(c.name);
        GlyphAtlas atlas;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(atlas.load(c.path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ERROR::FREETYPE: Failed to load font " + c.path + ": " + c.reason + "\n");
        EXPECT_FALSE(atlas.isLoaded());
    }
}

// A failed load after a good one must not keep the old glyphs or pixels.
TEST(GlyphAtlasLoad, LoadingAgainReplacesTheAtlas) {
    GlyphAtlas atlas;
    ASSERT_TRUE(atlas.load(tork::test::testFontPath()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(atlas.load("res/fonts/NoSuchFont.otf"));
    // Ends the capture; the text itself is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(atlas.glyphs.empty());
    EXPECT_TRUE(atlas.getPixels().empty());
}

} // namespace
