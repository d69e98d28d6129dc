#include "graphics/Graphics.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Message.h"
#include "graphics/QuadMesh.h"
#include "platform/WindowSystem.h"
#include "support/GlDriver.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

const char* const VERTEX_SOURCE = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in float alpha;
layout(location = 3) in vec3 tint;
uniform mat4 u_MVP;
out vec2 v_TexCoord;
out vec4 v_Tint;
void main() {
    gl_Position = u_MVP * vec4(position.xy, 0.0, 1.0);
    v_TexCoord = texCoord;
    v_Tint = vec4(tint, alpha);
}
)";

const char* const FRAGMENT_SOURCE = R"(#version 330 core
in vec2 v_TexCoord;
in vec4 v_Tint;
uniform sampler2D u_Texture;
out vec4 color;
void main() { color = texture(u_Texture, v_TexCoord) * v_Tint; }
)";

GLuint compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(GL_TRUE, ok);
    return shader;
}

// A textured, tinted program over window pixels (origin bottom-left), for quads drawn by the batch.
GLuint makeProgram() {
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, VERTEX_SOURCE);
    GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SOURCE);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(GL_TRUE, ok);
    const float mvp[16] = {2.0f / WIDTH, 0, 0, 0, 0, 2.0f / HEIGHT, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "u_MVP"), 1, GL_FALSE, mvp);
    glUniform1i(glGetUniformLocation(program, "u_Texture"), 0);
    glUseProgram(0);
    return program;
}

GLuint makeTexture(std::array<std::uint8_t, 4> rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::array<std::uint8_t, 16> pixels = {rgba[0], rgba[1], rgba[2], rgba[3], rgba[0], rgba[1],
                                                 rgba[2], rgba[3], rgba[0], rgba[1], rgba[2], rgba[3],
                                                 rgba[0], rgba[1], rgba[2], rgba[3]};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

struct Pixel {
    int r = 0, g = 0, b = 0;
};

Pixel readPixel(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

void expectPixel(const Pixel& actual, int r, int g, int b) {
    EXPECT_NEAR(r, actual.r, 2);
    EXPECT_NEAR(g, actual.g, 2);
    EXPECT_NEAR(b, actual.b, 2);
}

class GraphicsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<tork::WindowSystem>("Quillisk!", false, WIDTH, HEIGHT);
        ASSERT_TRUE(window->isOpen());
        graphics = std::make_unique<tork::Graphics>();
        graphics->init();
        tork::test::keepGlDriverLoaded();
        ASSERT_TRUE(graphics->isReady());
        // The editor windows run after every pass and before the swap, which leaves the back
        // buffer undefined: the one place to see the frame as drawn. The GUI itself draws nothing.
        graphics->addEditorWindow([this] {
            readings.clear();
            for (const auto& probe : probes)
                readings.push_back(readPixel(probe.first, probe.second));
        });
        program = makeProgram();
    }

    void TearDown() override {
        if (program) glDeleteProgram(program);
        for (GLuint texture : textures)
            glDeleteTextures(1, &texture);
        graphics.reset();
        window.reset();
    }

    // A quad of the given size centred at (x, y) in window pixels.
    tork::QuadMesh quad(std::array<std::uint8_t, 4> texel, float x, float y, float w, float h,
                        int layer = 1) {
        textures.push_back(makeTexture(texel));
        tork::QuadMesh q(textures.back(), program, w, h);
        q.layer = layer;
        q.updateVertices(tork::Vec3(x, y, 1.0f), 0.0f, 1.0f, 1.0f);
        return q;
    }

    // Draws a frame and returns the pixels at the probes as they were before the swap.
    std::vector<Pixel> frame(std::vector<std::pair<int, int>> at) {
        probes = std::move(at);
        graphics->update(0.0f, nullptr);
        return readings;
    }

    std::vector<std::pair<int, int>> probes;
    std::vector<Pixel> readings;
    std::unique_ptr<tork::WindowSystem> window;
    std::unique_ptr<tork::Graphics> graphics;
    GLuint program = 0;
    std::vector<GLuint> textures;
};

TEST_F(GraphicsGlTest, TheFirstFrameIsClearedWithTheDefaultColourLaterOnesGrey) {
    expectPixel(frame({{10, 10}}).at(0), 0, 0, 0);
    expectPixel(frame({{10, 10}}).at(0), 38, 38, 38);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GraphicsGlTest, ATexturedQuadIsDrawnWhereItBelongs) {
    tork::QuadMesh red = quad({255, 0, 0, 255}, 100.0f, 60.0f, 40.0f, 20.0f);
    graphics->update(0.0f, nullptr);
    graphics->submitQuad(&red);
    // Centre, just inside the bottom-left corner, left of the quad, above it, far away.
    const auto px = frame({{100, 60}, {81, 51}, {78, 60}, {100, 72}, {250, 150}});
    expectPixel(px.at(0), 255, 0, 0);
    expectPixel(px.at(1), 255, 0, 0);
    expectPixel(px.at(2), 38, 38, 38);
    expectPixel(px.at(3), 38, 38, 38);
    expectPixel(px.at(4), 38, 38, 38);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GraphicsGlTest, TranslucentQuadsBlendAndTheOverlayBlendsTwice) {
    tork::QuadMesh half = quad({255, 255, 255, 255}, 60.0f, 100.0f, 40.0f, 40.0f);
    tork::QuadMesh overlay = quad({255, 255, 255, 255}, 200.0f, 100.0f, 40.0f, 40.0f, 3);
    for (tork::QuadMesh* q : {&half, &overlay})
        for (tork::QuadVertex& v : q->vertices) {
            v.alpha = 0.5f;
            v.g = 0.0f;
            v.b = 0.0f;
        }
    graphics->update(0.0f, nullptr);
    graphics->submitQuad(&half);
    graphics->submitQuad(&overlay);
    const auto px = frame({{60, 100}, {200, 100}});
    // Half red over grey 0.15: 0.575 red, 0.075 green and blue.
    expectPixel(px.at(0), 147, 19, 19);
    // Drawn with the world and again on top: 0.5 + 0.5 * 0.575 red, 0.0375 green and blue.
    expectPixel(px.at(1), 201, 10, 10);
}

TEST_F(GraphicsGlTest, PreparingTheFirstFrameTakesNothingFromItAndShowsNothing) {
    tork::QuadMesh red = quad({255, 0, 0, 255}, 100.0f, 60.0f, 40.0f, 20.0f);
    graphics->submitQuad(&red);
    graphics->addDebugLine(tork::Vector2D::Vector2D(1.0f, 1.0f), tork::Vector2D::Vector2D(5.0f, 5.0f));
    tork::QuadBatch& batch = graphics->getQuadBatch();
    const unsigned texture = batch.getTextureId();
    const unsigned shader = batch.getShaderId();
    graphics->prepareFirstFrame();
    EXPECT_EQ(texture, batch.getTextureId());
    EXPECT_EQ(shader, batch.getShaderId());
    EXPECT_EQ(2, graphics->getDebugLineCount());
    // The queued quad is drawn by the first frame, which is still cleared with the default colour.
    const auto px = frame({{100, 60}, {250, 150}, {1, HEIGHT - 2}});
    expectPixel(px.at(0), 255, 0, 0);
    expectPixel(px.at(1), 0, 0, 0);
    expectPixel(px.at(2), 0, 0, 0);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// Each pass maps the next part of the buffer, so runs and passes of later frames must find
// their own vertices, also once the buffer's end is reached and its storage replaced.
TEST_F(GraphicsGlTest, RunsOfManyFramesDrawTheirOwnVerticesAcrossTheBufferEnd) {
    tork::QuadMesh red = quad({255, 0, 0, 255}, 40.0f, 40.0f, 20.0f, 20.0f);
    tork::QuadMesh green = quad({0, 255, 0, 255}, 120.0f, 40.0f, 20.0f, 20.0f);
    tork::QuadMesh blue = quad({0, 0, 255, 255}, 200.0f, 40.0f, 20.0f, 20.0f, 2);
    graphics->update(0.0f, nullptr);
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // 301 or 302 quads a frame: the buffer's 2000 are used up in the seventh.
        for (int i = 0; i < 300; ++i)
            graphics->submitQuad(&red);
        const bool withGreen = f % 2 == 0;
        if (withGreen) graphics->submitQuad(&green);
        graphics->submitQuad(&blue);
        const auto px = frame({{40, 40}, {120, 40}, {200, 40}, {280, 40}});
        expectPixel(px.at(0), 255, 0, 0);
        if (withGreen)
            expectPixel(px.at(1), 0, 255, 0);
        else
            expectPixel(px.at(1), 38, 38, 38);
        expectPixel(px.at(2), 0, 0, 255);
        expectPixel(px.at(3), 38, 38, 38);
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// A painted ground of thousands of tiles comes first in slot order; what follows it (a creature,
// the tool bar) must still be drawn, in this frame and the next.
TEST_F(GraphicsGlTest, AFrameOfThousandsOfWorldQuadsDrawsTheOnesQueuedAfterThem) {
    tork::QuadMesh tile = quad({0, 0, 255, 255}, 40.0f, 40.0f, 20.0f, 20.0f);
    tork::QuadMesh creature = quad({255, 0, 0, 255}, 120.0f, 40.0f, 20.0f, 20.0f);
    tork::QuadMesh toolBar = quad({0, 255, 0, 255}, 200.0f, 40.0f, 20.0f, 20.0f, 2);
    graphics->update(0.0f, nullptr);
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        for (int i = 0; i < 3000; ++i)
            graphics->submitQuad(&tile);
        graphics->submitQuad(&creature);
        graphics->submitQuad(&toolBar);
        const auto px = frame({{40, 40}, {120, 40}, {200, 40}});
        expectPixel(px.at(0), 0, 0, 255);
        expectPixel(px.at(1), 255, 0, 0);
        expectPixel(px.at(2), 0, 255, 0);
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GraphicsGlTest, AFailedMappingSkipsThePassAndTheNextFrameDrawsAgain) {
    tork::QuadMesh red = quad({255, 0, 0, 255}, 100.0f, 60.0f, 40.0f, 20.0f);
    graphics->update(0.0f, nullptr);

    // Someone else holds the batch's buffer mapped, so the batch's own mapping fails.
    tork::QuadBatch& batch = graphics->getQuadBatch();
    ASSERT_TRUE(batch.begin());
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    batch.end();
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    ASSERT_NE(nullptr, glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    graphics->submitQuad(&red);
    ::testing::internal::CaptureStderr();
    const Pixel skipped = frame({{100, 60}}).at(0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    expectPixel(skipped, 38, 38, 38);
    EXPECT_EQ("Quad batch: cannot map the vertex buffer (GL error 1282); passes are skipped while it fails\n",
              err);
    EXPECT_EQ(0, graphics->getWorldCount());

    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    graphics->submitQuad(&red);
    expectPixel(frame({{100, 60}}).at(0), 255, 0, 0);
}

TEST(GraphicsGlContext, AContextThatCannotBeMadeLeavesTheSystemNotReady) {
    tork::WindowSystem window("Quillisk!", false, WIDTH, HEIGHT);
    ASSERT_TRUE(window.isOpen());
    // No driver offers this version, so the context request fails.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 9);
    tork::Graphics graphics;
    ::testing::internal::CaptureStderr();
    graphics.init();
    const std::string err = ::testing::internal::GetCapturedStderr();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    tork::test::keepGlDriverLoaded();
    EXPECT_FALSE(graphics.isReady());
    EXPECT_NE(std::string::npos, err.find("Quillisk!: cannot create the GL context")) << err;
    graphics.update(0.0f, nullptr); // bookkeeping only, no GL
}

} // namespace
