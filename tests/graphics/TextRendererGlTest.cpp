/*
 * Draws text through TextRenderer into a real window's GL context and checks the frame read back.
 * SetUp opens a 480 x 270 window, loads GL entry points through GLEW, compiles a small shader
 * mapping text space to clip space, and builds the renderer on it with a font. Each test then
 * calls draw, which clears, draws white text and returns RGBA pixels, and changed, which counts
 * the pixels that differ from the clear colour. TearDown frees the renderer, then the program,
 * then the context.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestFont.h"
#include "graphics/TextRenderer.h"
#include "platform/PlatformWindow.h"
#include "support/GlDriver.h"

using tork::TextRenderer;
using tork::Vec3;

namespace {

constexpr int WIDTH = 480; // a quarter of the 1920 x 1080 text space
constexpr int HEIGHT = 270;

// Stands in for "TextShader": text space straight to clip space, coverage from the atlas.
const char* const VERTEX = R"(#version 330 core
layout(location = 0) in vec4 vertex;
out vec2 uv;
void main() {
    gl_Position = vec4(vertex.x / 960.0, vertex.y / 540.0, 0.0, 1.0);
    uv = vertex.zw;
}
)";
// Alpha comes only from the atlas's alpha channel and colour only from the textColor uniform. With
// blending on, glyph coverage mixes white over the clear colour.
const char* const FRAGMENT = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D atlas;
uniform vec3 textColor;
void main() {
    colour = vec4(textColor, texture(atlas, uv).a);
}
)";

// A compile failure is reported, but the handle is still returned, so the test goes on to the link
// check.
GLuint compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// Both shaders are deleted once linked. The program keeps what it needs, so only the program must
// be freed in TearDown.
GLuint buildProgram() {
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, VERTEX);
    GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

using Image = std::vector<unsigned char>;

class TextRendererGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.open("Quillisk!", WIDTH, HEIGHT));
        ASSERT_TRUE(window.createGLContext());
        tork::test::keepGlDriverLoaded();
        // GLEW needs this flag set before glewInit so that core-profile entry points are loaded
        // too.
        glewExperimental = GL_TRUE;
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
        // Drains any errors left from creating the context and from glewInit, so the check at the
        // end of SetUp sees only errors from the steps below.
        while (glGetError() != GL_NO_ERROR) {
        }
        glViewport(0, 0, WIDTH, HEIGHT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        program = buildProgram();
        // The renderer is built from the linked program. loadFont runs only after the context is
        // current, which the steps above ensure.
        renderer = std::make_unique<TextRenderer>(program);
        ASSERT_TRUE(renderer->loadFont(tork::test::testFontPath()));
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Each step is guarded, so a SetUp that stopped early still tears down. The renderer's GL
    // objects go before the context that owns them.
    void TearDown() override {
        if (renderer) renderer->release();
        if (program) glDeleteProgram(program);
        window.destroyGLContext();
        window.close();
    }

    // Clears to dark blue, draws the text in white and reads the frame back.
    Image draw(const std::string& text, float x, float scale, int align) {
        glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->drawText(text, x, 0.0f, scale, Vec3(1.0f, 1.0f, 1.0f), align);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << text.size();
        Image image(static_cast<size_t>(WIDTH) * HEIGHT * 4);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        return image;
    }

    // Pixels that are not the clear colour, and the middle column of their span.
    static int changed(const Image& image, float* middle = nullptr) {
        int count = 0;
        int left = WIDTH;
        int right = -1;
        for (int i = 0; i < WIDTH * HEIGHT; ++i) {
            const unsigned char* p = &image[static_cast<size_t>(i) * 4];
            // A pixel counts as drawn when red or green exceeds 8. The clear colour has both at 0,
            // and white text raises both. Blue is ignored because the clear colour's blue is
            // already high.
            if (p[0] > 8 || p[1] > 8) {
                ++count;
                left = std::min(left, i % WIDTH);
                right = std::max(right, i % WIDTH);
            }
        }
        // With nothing drawn, left stays WIDTH and right stays -1, giving a middle of (480 - 1) /
        // 2 = 239.5. The callers read the middle only after checking the count.
        if (middle) *middle = (left + right) / 2.0f;
        return count;
    }

    tork::platform::PlatformWindow window;
    GLuint program = 0;
    std::unique_ptr<TextRenderer> renderer;
};

TEST_F(TextRendererGlTest, TextChangesPixelsCentredOnItsPosition) {
    EXPECT_GE(renderer->getTextColorLocation(), 0);
    float middle = 0.0f;
    const Image image = draw("Quillisk!", 0.0f, 1.0f, tork::TextLayout::ALIGN_CENTRE);
    EXPECT_GT(changed(image, &middle), 100);
    // The shader maps text x 0 to clip x 0, which is window column 240. Centred text should
    // therefore span symmetrically around it, within 4 columns.
    EXPECT_NEAR(middle, WIDTH / 2.0f, 4.0f);

    // A second line below the first draws as much again; an empty text draws nothing.
    const int one = changed(image);
    const int two = changed(draw("Quillisk!\nQuillisk!", 0.0f, 1.0f, tork::TextLayout::ALIGN_CENTRE));
    // The second line is drawn below the first with the same glyphs. It should add about as many
    // pixels again, within a tenth.
    EXPECT_NEAR(two, 2 * one, one / 10);
    EXPECT_EQ(changed(draw("", 0.0f, 1.0f, tork::TextLayout::ALIGN_CENTRE)), 0);
}

TEST_F(TextRendererGlTest, ALineStartingWithAByteWithoutGlyphStillDrawsFromTheAtlas) {
    const Image plain = draw("Quillisk!", 0.0f, 1.0f, tork::TextLayout::ALIGN_CENTRE);
    const Image led = draw("\xC3"
                           "Quillisk!",
                           0.0f, 1.0f, tork::TextLayout::ALIGN_CENTRE);
    EXPECT_GT(changed(plain), 100);
    // The images are compared byte for byte. The glyphless leading byte adds no width and draws
    // nothing, so centring and every pixel must match.
    EXPECT_TRUE(led == plain) << "the first byte's missing glyph changed what was drawn";
}

TEST_F(TextRendererGlTest, ALineLongerThanTheVertexStoreIsDrawnInPieces) {
    // Bytes without glyphs neither draw nor advance, so the visible word in the second piece
    // must land where it lands alone.
    const std::string word = "Quillisk!";
    // Left alignment pins the start at -200, so where the word lands cannot depend on how the
    // leading bytes measure.
    const Image alone = draw(word, -200.0f, 1.0f, 0);
    // STORE_CHARS + 500 glyphless bytes fill the renderer's vertex store once and spill into a
    // second piece, and the word follows in that piece.
    const Image after = draw(std::string(TextRenderer::STORE_CHARS + 500, '\x80') + word, -200.0f, 1.0f, 0);
    EXPECT_GT(changed(alone), 100);
    EXPECT_TRUE(after == alone) << "the part past the vertex store was not drawn as itself";

    // Two and a half stores of visible glyphs draw without a GL error (draw checks).
    std::string line;
    // Two and a half stores of visible characters force more than two pieces. The only check is
    // draw's EXPECT_EQ on glGetError.
    for (size_t i = 0; i < 2 * TextRenderer::STORE_CHARS + 500; ++i)
        line += static_cast<char>('!' + i % 90);
    draw(line, -950.0f, 0.5f, 0);
}

} // namespace
