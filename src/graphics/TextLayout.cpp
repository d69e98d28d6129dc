/*
 * Computes where each character's quad lands: pen advances from the glyph table, line widths for
 * centring, splitting into lines that step down, and six vertices per byte. splitLines gives the
 * lines, startX the pen start for each, and writeQuads the vertices, returning the pen so pieces
 * join up.
 */
#include "graphics/TextLayout.h"

namespace tork {

float TextLayout::advanceOf(const Glyph& glyph, float scale) {
    // Advance 1600 (1/64 pixels) gives 25 pixels; at scale 0.5 the pen moves 12.5.
    return static_cast<float>(glyph.advance >> 6) * scale;
}

float TextLayout::lineWidth(const GlyphAtlas& atlas, std::string_view line, float scale) {
    // Each byte is measured on its own, so a multi-byte character counts every byte.
    float width = 0.0f;
    for (char c : line)
        width += advanceOf(atlas.getGlyph(c), scale);
    return width;
}

float TextLayout::startX(const GlyphAtlas& atlas, std::string_view line, float x, float scale, int align) {
    if (align != ALIGN_CENTRE) return x;
    return x - lineWidth(atlas, line, scale) * 0.5f;
}

// "a\n\nb" with separator "\n", y 100, scale 0.5: the step is 24, "a" sits at 100, the empty part
// is dropped, and "b" sits at 52.
std::vector<TextLine> TextLayout::splitLines(std::string_view text, std::string_view separator, float y,
                                             float scale) {
    std::vector<TextLine> lines;
    const float step = scale * static_cast<float>(GlyphAtlas::PIXEL_HEIGHT);
    // An empty separator would be found at every position; the text is then one line.
    while (!separator.empty()) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        if (at > 0) lines.push_back({text.substr(0, at), y});
        text.remove_prefix(at + separator.size());
        y -= step;
    }
    // A trailing separator leaves nothing here, so it adds no line.
    if (!text.empty()) lines.push_back({text, y});
    return lines;
}

float TextLayout::writeQuads(const GlyphAtlas& atlas, std::string_view chars, float penX, float y,
                             float scale, TextVertex* out) {
    // out must have room for six vertices per byte of chars.
    for (char c : chars) {
        const Glyph& g = atlas.getGlyph(c);
        const float left = penX + g.bearing.x * scale;
        // With size.y 20, bearing.y 15 and scale 1, the quad spans y-5 to y+15, hanging 5 below
        // the baseline.
        const float bottom = y - (g.size.y - g.bearing.y) * scale;
        const float right = left + g.size.x * scale;
        const float top = bottom + g.size.y * scale;
        *out++ = {left, top, g.uv0.x, g.uv0.y};
        *out++ = {left, bottom, g.uv0.x, g.uv1.y};
        *out++ = {right, bottom, g.uv1.x, g.uv1.y};
        *out++ = {left, top, g.uv0.x, g.uv0.y};
        *out++ = {right, bottom, g.uv1.x, g.uv1.y};
        *out++ = {right, top, g.uv1.x, g.uv0.y};
        penX += advanceOf(g, scale);
    }
    return penX;
}

} // namespace tork
