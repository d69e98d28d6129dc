/*
 * Draws byte strings as textured quads. loadFont builds the glyph atlas, uploads it as a
 * one-channel alpha texture, and makes a vertex array and a fixed-size dynamic buffer. drawLine
 * asks TextLayout where the pen starts, fills the CPU vertex store in pieces of STORE_CHARS bytes,
 * and uploads each piece into the same buffer and draws it as triangles. drawText splits the text
 * at lineSeparator before drawing each line. The ready flag joins these steps: loadFont sets it
 * only after every step succeeds, release clears it, and both drawing calls return at once without
 * it.
 */
#include "graphics/TextRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>

#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Text.h"

namespace tork {

// Attribute 0 below reads four floats per vertex with a stride of sizeof(TextVertex), so the
// struct must stay exactly four floats with no padding.
static_assert(sizeof(TextVertex) == 16, "a text vertex is four packed floats");

TextRenderer* TextRenderer::getInstance() {
    // A function-local static is built on the first call, and the language makes that first
    // construction run once even with concurrent callers. The unique_ptr destroys it at exit,
    // where the destructor makes no GL call.
    static std::unique_ptr<TextRenderer> instance(new TextRenderer());
    return instance.get();
}

TextRenderer::TextRenderer() : TextRenderer(ShaderRegistry::getInstance().getShaderId("TextShader")) {}

TextRenderer::TextRenderer(unsigned textProgram) : program(textProgram) {}

bool TextRenderer::loadFont(const std::string& path) {
    // Releasing first means a second loadFont deletes the previous texture and buffers. Any later
    // early return then leaves ready false instead of leaving a half-replaced font.
    release();
    if (!atlas.load(path)) return false;

    // GLEW leaves its entry points null until a context exists and glewInit has run.
    if (glIsProgram == nullptr) {
        std::cerr << "TextRenderer: " << path << ": no GL context; text is not drawn" << std::endl;
        return false;
    }
    // A program id of 0, for example when the registry had no "TextShader" yet, also fails this
    // test.
    if (!glIsProgram(program)) {
        std::cerr << "TextRenderer: program " << program << " is not a GL program; text is not drawn"
                  << std::endl;
        return false;
    }
    glUseProgram(program);
    textColorLocation = glGetUniformLocation(program, "textColor");
    glUseProgram(0);
    // GL ignores a set at location -1, so the text still draws, in the shader's own colour.
    if (textColorLocation < 0)
        std::cerr << "TextRenderer: program " << program
                  << " has no uniform 'textColor'; text keeps the shader's colour" << std::endl;

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (atlas.getWidth() > maxSize || atlas.getHeight() > maxSize) {
        std::cerr << "TextRenderer: " << path << ": glyph atlas of " << atlas.getWidth() << " x "
                  << atlas.getHeight() << " exceeds the GL texture limit of " << maxSize
                  << "; text is not drawn" << std::endl;
        return false;
    }

    // Rows of one-byte texels are not four-byte aligned.
    GLint previousAlignment = 4;
    // The saved value is restored after the upload, so other uploads see the alignment they
    // expect.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlas.getWidth(), atlas.getHeight(), 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, atlas.getPixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    atlas.setTextureId(atlasTexture);
    // From here drawing uses only the uploaded texture, so the CPU copy of the pixels is dropped.
    atlas.releasePixels();

    // The store holds STORE_CHARS characters: with six vertices per character and 16 bytes per
    // vertex, that is 6000 vertices, or 96000 bytes. The GL buffer gets the same size with no
    // data, and each draw only overwrites a prefix of it.
    vertexStore.assign(STORE_CHARS * TextLayout::VERTICES_PER_CHAR, TextVertex{});
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexStore.size() * sizeof(TextVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // The vertex array records this attribute and its buffer, so drawLine only has to bind the
    // vertex array.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);

    ready = true;
    return true;
}

void TextRenderer::release() {
    // Only names this object made are deleted. Zeroing them afterwards makes a second release do
    // nothing.
    if (atlasTexture != 0) glDeleteTextures(1, &atlasTexture);
    if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    atlasTexture = 0;
    vertexBuffer = 0;
    vertexArray = 0;
    ready = false;
}

void TextRenderer::drawLine(std::string_view text, float x, float y, float scale, const Vec3& colour,
                            int align) {
    if (!ready || text.empty()) return;

    glUseProgram(program);
    // glUniform applies to the program in use, which is why glUseProgram comes first.
    glUniform3f(textColorLocation, colour.x, colour.y, colour.z);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vertexArray);
    // The atlas itself, not the glyph of the first byte: a byte without a glyph has texture 0.
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);

    // startX sees the whole text, so centring uses the width of the full line. writeQuads returns
    // the pen after each piece, so a 2500-byte line is drawn as pieces of 1000, 1000 and 500 bytes
    // that continue from each other.
    float pen = TextLayout::startX(atlas, text, x, scale, align);
    for (size_t first = 0; first < text.size(); first += STORE_CHARS) {
        const size_t count = std::min(STORE_CHARS, text.size() - first);
        pen = TextLayout::writeQuads(atlas, text.substr(first, count), pen, y, scale, vertexStore.data());
        const size_t vertexCount = count * TextLayout::VERTICES_PER_CHAR;
        // Into the storage made at load time: a new size each line would have the driver make new
        // storage each line.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexCount * sizeof(TextVertex)),
                        vertexStore.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexCount));
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TextRenderer::drawText(std::string_view text, float x, float y, float scale, const Vec3& colour,
                            int align) {
    if (!ready) return;
    // Each TextLine carries its own y. An empty line reaches drawLine and returns there without a
    // GL call.
    for (const TextLine& line : TextLayout::splitLines(text, lineSeparator, y, scale))
        drawLine(line.text, x, line.y, scale, colour, align);
}

void drawTexts(const std::vector<Text*>& texts) {
    TextRenderer& renderer = *TextRenderer::getInstance();
    for (const Text* text : texts) {
        // Null entries are skipped. A Text without an entity is passed a null Transform, and
        // Text::draw decides what that means.
        if (!text) continue;
        const Entity* entity = text->getGameObject();
        text->draw(renderer, entity ? entity->getComponent<Transform>() : nullptr);
    }
}

} // namespace tork
