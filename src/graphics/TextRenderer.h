// Draws text with GL from the glyph atlas: one textured quad per byte, built on the CPU into a
// fixed vertex store and drawn with the "TextShader" program in one colour. Needs the graphics
// system's GL context current for loadFont, the drawing calls and release.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Vector3D.h"
#include "graphics/GlyphAtlas.h"
#include "graphics/TextLayout.h"

namespace tork {

class Text;

class TextRenderer {
public:
    // The font the graphics system loads at start-up.
    static constexpr const char* FONT_PATH = "res/fonts/Designosaur-Regular.otf";
    // Characters the vertex store holds; a longer line is uploaded and drawn in pieces of this.
    static constexpr size_t STORE_CHARS = 1000;

    // The single instance, created on first use with the registry's "TextShader" program (so
    // after the shaders are built) and destroyed at process exit.
    static TextRenderer* getInstance();

    // Makes no GL call: everything GL waits for loadFont.
    TextRenderer();
    explicit TextRenderer(unsigned program);
    // Makes no GL call either: at process exit the context is gone. See release.
    ~TextRenderer() = default;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Builds the atlas from the font at path, uploads it and makes the vertex objects. A font
    // that does not load, or a program that is not a linked GL program, is reported in one
    // line and leaves the renderer drawing nothing; returns whether text can be drawn.
    bool loadFont(const std::string& path);
    bool isReady() const { return ready; }

    // One line from (x, y) in the text program's space, y growing upward; align 1
    // (TextLayout::ALIGN_CENTRE) centres it on x. scale 1 draws the 48-pixel glyphs as they
    // are. Bytes without a glyph draw nothing and do not advance.
    void drawLine(std::string_view text, float x, float y, float scale, const Vec3& colour, int align);
    // Splits text at lineSeparator and draws line after line, each 48 x scale lower.
    void drawText(std::string_view text, float x, float y, float scale, const Vec3& colour, int align);

    // Deletes the atlas texture and the vertex objects; call with the context still current,
    // before it goes. Drawing does nothing afterwards until the next loadFont.
    void release();

    const GlyphAtlas& getAtlas() const { return atlas; }
    unsigned getAtlasTexture() const { return atlasTexture; }
    unsigned getProgram() const { return program; }
    // The "TextShader" program of the current context; programs are rebuilt with each context.
    void setProgram(unsigned id) { program = id; }
    int getTextColorLocation() const { return textColorLocation; }

    std::string lineSeparator = "\n";

private:
    GlyphAtlas atlas;
    unsigned program = 0;
    int textColorLocation = -1;
    unsigned atlasTexture = 0;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    bool ready = false;
    std::vector<TextVertex> vertexStore; // STORE_CHARS blocks of six vertices
};

// The graphics system's text pass: each shown Text of texts, centred on its entity's position
// plus its offset, through the single renderer (Text::draw).
void drawTexts(const std::vector<Text*>& texts);

} // namespace tork
