// Where the quads of a text go: lines split at the separator and stepped down, centring, and
// the six vertices of each character's quad. Plain arithmetic over the glyph table, no GL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/GlyphAtlas.h"

namespace tork {

// One text vertex: position in text space, then atlas coordinates.
struct TextVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// One line to draw, a view into the text it came from.
struct TextLine {
    std::string_view text;
    float y = 0.0f;
};

class TextLayout {
public:
    static constexpr int ALIGN_CENTRE = 1;
    static constexpr size_t VERTICES_PER_CHAR = 6;

    // Pen movement after a glyph: its advance in whole pixels (the 1/64 fraction dropped
    // before scaling), times scale.
    static float advanceOf(const Glyph& glyph, float scale);

    // Sum of the advances of line's bytes.
    static float lineWidth(const GlyphAtlas& atlas, std::string_view line, float scale);

    // Where the pen starts: x, or half the line's width to the left of it when align is
    // ALIGN_CENTRE.
    static float startX(const GlyphAtlas& atlas, std::string_view line, float x, float scale, int align);

    // The parts of text between separators, each (48 x scale) lower than the one before,
    // the first at y. Empty parts draw nothing and are left out, but still take their step.
    static std::vector<TextLine> splitLines(std::string_view text, std::string_view separator, float y,
                                            float scale);

    // Writes VERTICES_PER_CHAR vertices per byte of chars into out, the pen starting at penX
    // on baseline y, and returns the pen after the last byte, so a long line can be written
    // in pieces that join up.
    static float writeQuads(const GlyphAtlas& atlas, std::string_view chars, float penX, float y, float scale,
                            TextVertex* out);
};

} // namespace tork
