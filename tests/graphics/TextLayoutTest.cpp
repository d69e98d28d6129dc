/*
 * Tests TextLayout's static helpers: splitting text into lines, measuring and aligning a line, and
 * writing six vertices per byte into a caller's buffer. Exact numbers come from a hand-made
 * two-glyph atlas. Checks that only need proportions or continuity use a real font, loaded once
 * per binary. writeQuads returns the pen position after the last byte, and a long line written in
 * pieces is checked against the same line written whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFont.h"
#include "graphics/GlyphAtlas.h"
#include "graphics/TextLayout.h"

using tork::Glyph;
using tork::GlyphAtlas;
using tork::TextLayout;
using tork::TextLine;
using tork::TextVertex;

namespace {

constexpr int CENTRE = TextLayout::ALIGN_CENTRE;

// A hand-made table: 'a' is 10 px wide with an advance of 10 63/64 px; 'g' hangs 4 px below
// the baseline.
GlyphAtlas fakeAtlas() {
    GlyphAtlas atlas;
    Glyph a;
    a.size = {8.0f, 20.0f};
    a.bearing = {1.0f, 20.0f};
    // The advance is in 64ths of a pixel, so 10 * 64 + 63 is 10 63/64 px. The layout truncates it
    // to 10 whole pixels before using it.
    a.advance = 10 * 64 + 63;
    a.uv0 = {0.0f, 0.0f};
    a.uv1 = {0.25f, 0.5f};
    atlas.glyphs['a'] = a;
    Glyph g = a;
    // A bearing y of 16 with a height of 20 puts the bottom of 'g' 16 - 20 = -4 px, that is below
    // the baseline.
    g.bearing = {2.0f, 16.0f};
    g.advance = 12 * 64;
    g.uv0 = {0.25f, 0.0f};
    g.uv1 = {0.5f, 0.5f};
    atlas.glyphs['g'] = g;
    return atlas;
}

// Function statics load the font once per test binary. A failed load is reported by EXPECT_TRUE on
// every call, and the empty atlas is still returned.
const GlyphAtlas& realAtlas() {
    static GlyphAtlas atlas;
    static const bool loaded = atlas.load(tork::test::testFontPath());
    EXPECT_TRUE(loaded);
    return atlas;
}

// The buffer holds exactly VERTICES_PER_CHAR vertices per byte, because writeQuads fills one quad
// for every byte, including bytes without a glyph.
std::vector<TextVertex> quads(const GlyphAtlas& atlas, const std::string& text, float pen, float y,
                              float scale) {
    std::vector<TextVertex> out(text.size() * TextLayout::VERTICES_PER_CHAR);
    TextLayout::writeQuads(atlas, text, pen, y, scale, out.data());
    return out;
}

// Lines start at y = 100, and each separator steps y down by 48 * scale, even when it drops an
// empty line. In "a\n\nb", b lands at 100 - 2 * 48 = 4. In "\nb" at scale 2, b lands at 100 - 96 =
// 4. A trailing separator adds no line.
TEST(TextLayout, SplitsAtTheSeparatorAndStepsDown48TimesScale) {
    struct Case {
        std::string text;
        float scale;
        std::vector<std::pair<std::string, float>> lines; // text, y
    };
    const Case cases[] = {
        {"one\ntwo", 1.0f, {{"one", 100.0f}, {"two", 52.0f}}},
        {"one\n", 1.0f, {{"one", 100.0f}}},
        {"", 1.0f, {}},
        {"\n", 1.0f, {}},
        {"a\n\nb", 1.0f, {{"a", 100.0f}, {"b", 4.0f}}},
        {"\nb", 2.0f, {{"b", 4.0f}}},
        {"one\ntwo", 0.5f, {{"one", 100.0f}, {"two", 76.0f}}},
        {"no separator", 1.0f, {{"no separator", 100.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<TextLine> lines = TextLayout::splitLines(c.text, "\n", 100.0f, c.scale);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first) << c.text;
            EXPECT_FLOAT_EQ(lines[i].y, c.lines[i].second) << c.text;
        }
    }
    // An empty separator cannot split: the text is one line.
    const std::vector<TextLine> whole = TextLayout::splitLines("a\nb", "", 0.0f, 1.0f);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, "a\nb");
}

TEST(TextLayout, CentringDropsTheFractionOfEachAdvanceBeforeScaling) {
    const GlyphAtlas atlas = fakeAtlas();
    // The width sums whole-pixel advances: 10 + 10 + 12 = 32, with the 63/64 of each 'a' dropped.
    EXPECT_FLOAT_EQ(TextLayout::lineWidth(atlas, "aag", 1.0f), 32.0f);
    // The centred start is x minus half the scaled width: 100 - 32 / 2 = 84. At scale 0.5 it is
    // 100 - 16 / 2 = 92.
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas, "aag", 100.0f, 1.0f, CENTRE), 84.0f);
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas, "aag", 100.0f, 0.5f, CENTRE), 92.0f);
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas, "aag", 100.0f, 1.0f, 0), 100.0f);
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas, "aag", 100.0f, 1.0f, 2), 100.0f);
    // Bytes without a glyph neither widen the line nor move it.
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas,
                                       "\xC3"
                                       "aag\x80",
                                       100.0f, 1.0f, CENTRE),
                    84.0f);
}

TEST(TextLayout, TwoLettersCentredOnZeroWithTheFontsOwnAdvances) {
    const GlyphAtlas& atlas = realAtlas();
    // Shifting by 6 drops the 64ths, which matches the whole-pixel advances the layout steps by.
    const unsigned a = atlas.getGlyph('A').advance >> 6;
    const unsigned b = atlas.getGlyph('B').advance >> 6;
    ASSERT_GT(a, 0u);
    ASSERT_GT(b, 0u);
    EXPECT_FLOAT_EQ(TextLayout::startX(atlas, "AB", 0.0f, 1.0f, CENTRE), -static_cast<float>(a + b) / 2.0f);
    // The second quad starts one whole-pixel advance after the first.
    const std::vector<TextVertex> v = quads(atlas, "AB", 0.0f, 0.0f, 1.0f);
    // A quad's left edge is the pen plus bearing.x. So the distance between the first vertices of
    // quads 0 and 1 is A's whole advance plus the difference of the two bearings.
    EXPECT_FLOAT_EQ(v[6].x - v[0].x,
                    static_cast<float>(a) + atlas.getGlyph('B').bearing.x - atlas.getGlyph('A').bearing.x);
}

TEST(TextLayout, EachByteIsTwoTrianglesAroundItsGlyph) {
    const GlyphAtlas atlas = fakeAtlas();
    // Pen 100, baseline 50, scale 1. Left is pen + bearing.x, right adds size.x, top is baseline +
    // bearing.y, and bottom is top - size.y. For 'g' the pen has moved 10 to 110, giving 112..120
    // and 66..46.
    const std::vector<TextVertex> v = quads(atlas, "ag", 100.0f, 50.0f, 1.0f);
    // 'a': left 101, right 109, bottom on the baseline, top 20 above it.
    const TextVertex a[6] = {{101, 70, 0, 0}, {101, 50, 0, 0.5f},     {109, 50, 0.25f, 0.5f},
                             {101, 70, 0, 0}, {109, 50, 0.25f, 0.5f}, {109, 70, 0.25f, 0}};
    // 'g' after a 10-pixel advance, 4 pixels below the baseline.
    const TextVertex g[6] = {{112, 66, 0.25f, 0}, {112, 46, 0.25f, 0.5f}, {120, 46, 0.5f, 0.5f},
                             {112, 66, 0.25f, 0}, {120, 46, 0.5f, 0.5f},  {120, 66, 0.5f, 0}};
    // Each quad's vertex order is top-left, bottom-left, bottom-right, then top-left,
    // bottom-right, top-right. The texture coordinate v is uv0.y at the top edge.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, a[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, a[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].u, a[i].u) << i;
        EXPECT_FLOAT_EQ(v[i].v, a[i].v) << i;
        EXPECT_FLOAT_EQ(v[6 + i].x, g[i].x) << i;
        EXPECT_FLOAT_EQ(v[6 + i].y, g[i].y) << i;
        EXPECT_FLOAT_EQ(v[6 + i].u, g[i].u) << i;
        EXPECT_FLOAT_EQ(v[6 + i].v, g[i].v) << i;
    }
}

TEST(TextLayout, HalfScaleHalvesTheQuadsAndTheAdvance) {
    const GlyphAtlas& atlas = realAtlas();
    // Pen and baseline are 0, so every position is a pure product of the scale. Halving the scale
    // must halve each one and leave the texture coordinates alone.
    const std::vector<TextVertex> full = quads(atlas, "Qk", 0.0f, 0.0f, 1.0f);
    const std::vector<TextVertex> half = quads(atlas, "Qk", 0.0f, 0.0f, 0.5f);
    for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_FLOAT_EQ(half[i].x, full[i].x * 0.5f) << i;
        EXPECT_FLOAT_EQ(half[i].y, full[i].y * 0.5f) << i;
        EXPECT_FLOAT_EQ(half[i].u, full[i].u) << i;
    }
}

TEST(TextLayout, BytesWithoutAGlyphMakeEmptyQuadsAndDoNotAdvance) {
    const GlyphAtlas atlas = fakeAtlas();
    std::vector<TextVertex> v(2 * TextLayout::VERTICES_PER_CHAR);
    // The glyphless byte writes a quad collapsed onto the pen at (10, 0) and leaves the pen there.
    // 'a' then starts at 10 + bearing 1 = 11 and advances 10, so the returned pen is 20.
    const float pen = TextLayout::writeQuads(atlas,
                                             "\xE9"
                                             "a",
                                             10.0f, 0.0f, 1.0f, v.data());
    EXPECT_FLOAT_EQ(pen, 20.0f);
    for (size_t i = 0; i < TextLayout::VERTICES_PER_CHAR; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, 10.0f);
        EXPECT_FLOAT_EQ(v[i].y, 0.0f);
    }
    EXPECT_FLOAT_EQ(v[6].x, 11.0f);
}

TEST(TextLayout, ALongLineWrittenInPiecesJoinsUp) {
    const GlyphAtlas& atlas = realAtlas();
    // 2500 bytes cycle through 90 printable characters from '!', so every piece holds visible
    // glyphs.
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += static_cast<char>('!' + i % 90);
    const std::vector<TextVertex> whole = quads(atlas, text, -900.0f, 10.0f, 0.25f);

    std::vector<TextVertex> store(1000 * TextLayout::VERTICES_PER_CHAR);
    float pen = -900.0f;
    // Pieces of 1000, 1000 and 500 bytes reuse one buffer. Carrying the returned pen into the next
    // call must reproduce the vertices of the single whole-line call at the same offsets.
    for (size_t first = 0; first < text.size(); first += 1000) {
        const std::string piece = text.substr(first, 1000);
        pen = TextLayout::writeQuads(atlas, piece, pen, 10.0f, 0.25f, store.data());
        for (size_t i = 0; i < piece.size() * TextLayout::VERTICES_PER_CHAR; ++i) {
            const TextVertex& w = whole[first * TextLayout::VERTICES_PER_CHAR + i];
            ASSERT_FLOAT_EQ(store[i].x, w.x) << first << " " << i;
            ASSERT_FLOAT_EQ(store[i].y, w.y) << first << " " << i;
        }
    }
}

} // namespace
