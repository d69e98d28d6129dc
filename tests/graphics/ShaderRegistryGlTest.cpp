/*
 * Builds the engine's shader programs in the real GL context that the fixture provides and checks
 * them against the singleton ShaderRegistry. The tests check that start-up prints nothing, that
 * names and program ids map to each other both ways, and that a missing uniform warns only once.
 * They also check that a file that cannot be read or compiled is never registered, and that the
 * water program reads its displacement texture from unit 1 while unit 0 stays active. Each test
 * that needs the engine's programs calls buildPrograms first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "GlContextFixture.h"
#include "core/Matrix4.h"
#include "graphics/Shader.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"
#include "support/TempDir.h"
#include "support/TestText.h"

namespace {

using tork::ShaderRegistry;

class ShaderRegistryGlTest : public tork::test::GlContextTest {
protected:
    // Screen space of the reference size with the origin in the middle, as the camera has it.
    void buildPrograms() {
        // The bounds -960..960 and -540..540 give a 1920 by 1080 space centred on the origin, with
        // depth running from -1000 to 1000.
        const tork::Matrix4 ortho = tork::Matrix4::ortho(-960.0f, 960.0f, -540.0f, 540.0f, -1000.0f, 1000.0f);
        // The eye sits at z = 10, looks at the origin and has y as up.
        const tork::Matrix4 view =
            tork::Matrix4::lookAt({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        // The same ortho matrix goes in as both of the first two matrix arguments, and the view
        // matrix goes in last.
        tork::initShaders(ShaderRegistry::getInstance(), ortho, ortho, view);
    }

    // The result is the GL enum value (GL_TEXTURE0 + n), not the index n, so callers compare it
    // with GL_TEXTURE0.
    GLint activeUnit() {
        GLint unit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        return unit;
    }

    GLint boundTextureOn(GLenum unit) {
        GLint previousUnit = activeUnit();
        // The helper switches units only to make the query, then restores the previous unit, so
        // the later activeUnit checks see the caller's state and not this helper's.
        glActiveTexture(unit);
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glActiveTexture(static_cast<GLenum>(previousUnit));
        return texture;
    }
};

TEST_F(ShaderRegistryGlTest, AllShaderFilesBuildAndEveryUniformTheEngineSetsExists) {
    // Capture starts before building, so compile or link logs and uniform warnings all land in the
    // captured text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    buildPrograms();
    // What the engine sets after start-up, on every program that gets it.
    tork::setCameraUniforms(tork::Matrix4(), tork::Matrix4());
    tork::setWaterUniforms(0.009f, 30.0f, 0.45f, 0.1f, 1.0f);
    // The frame callbacks set per-program uniforms, so a uniform name missing from a program would
    // show up as a warning on stdout here.
    ShaderRegistry::getInstance().runFrameCallbacks();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << "no uniform warnings";
    EXPECT_EQ(err, "") << "no compile or link messages";

    ShaderRegistry& registry = ShaderRegistry::getInstance();
    std::set<unsigned> programs;
    // Each name must resolve to a live program, and the id must map back to that same name.
    for (const char* name : ShaderRegistry::SHADER_NAMES) {
        SCOPED_TRACE(name);
        tork::Shader* shader = registry.getShader(name);
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(glIsProgram(shader->getProgramId()));
        EXPECT_EQ(registry.getShaderId(name), shader->getProgramId());
        EXPECT_EQ(registry.getShaderName(shader->getProgramId()), name);
        programs.insert(shader->getProgramId());
    }
    // Six names give six distinct ids, even where two names are built from one file.
    EXPECT_EQ(programs.size(), 6u) << "two names of one file are two programs";
    // The text renderer looks its colour up itself.
    EXPECT_NE(glGetUniformLocation(registry.getShaderId("TextShader"), "textColor"), -1);
    EXPECT_NE(registry.getWaterDisplacementTexture(), 0u);
    // After setup, a texture bound by later code goes to unit 0 and so cannot replace the water's
    // texture on unit 1.
    EXPECT_EQ(activeUnit(), GL_TEXTURE0) << "later uploads must not land on the water's unit";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderRegistryGlTest, MissingUniformWarnsOnceAndBrokenFilesAreNotRegistered) {
    tork::test::TempDir dir;
    // Each file has a "#shader vertex" section and a "#shader fragment" section, and each section
    // carries its own #version line.
    const std::string good = dir.write("good.shader", "#shader vertex\n#version 330 core\n"
                                                      "layout(location = 0) in vec4 position;\n"
                                                      "void main() { gl_Position = position; }\n"
                                                      "#shader fragment\n#version 330 core\nout vec4 c;\n"
                                                      "void main() { c = vec4(1.0); }\n");
    // The vertex stage of this file has a syntax error, while its fragment stage is valid.
    const std::string broken =
        dir.write("broken.shader", "#shader vertex\n#version 330 core\nvoid main() { nope }\n"
                                   "#shader fragment\n#version 330 core\nvoid main() {}\n");
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    tork::Shader* shader = registry.loadShader("GoodShader", good);
    ASSERT_NE(shader, nullptr);
    shader->bind();
    testing::internal::CaptureStdout();
    // The uniform is set twice, yet the expected output holds a single warning line.
    shader->setUniform1f("u_Missing", 1.0f);
    shader->setUniform1f("u_Missing", 2.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning uniform 'u_Missing' doesn't exist!\n");
    shader->unbind();

    ::mkfifo(dir.file("fifo.shader").c_str(), 0600);
    for (const std::string& path :
         {broken, dir.file("missing.shader"), dir.file("fifo.shader"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(registry.loadShader("BrokenShader", path), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("BrokenShader"), std::string::npos) << err;
        EXPECT_FALSE(registry.hasShader("BrokenShader"));
    }
    testing::internal::CaptureStderr();
    // The compile error names the stage that failed.
    registry.loadShader("BrokenShader", broken);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to compile vertex shader!"),
              std::string::npos);

    // With no default program either, the name gives no program, in one line however often asked.
    testing::internal::CaptureStderr();
    // A hundred lookups must still print only the one line checked below.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(registry.getShaderId("BrokenShader"), 0u) << "no default program built in this test";
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "ShaderRegistry: unknown shader \"BrokenShader\" and no BasicTexShader to use instead; nothing is "
        "drawn with it\n");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderRegistryGlTest, WaterRunSeesTheDisplacementOnUnitOneAndLeavesUnitZeroActive) {
    testing::internal::CaptureStdout();
    buildPrograms();
    // The captured build output is thrown away; the first test already checks it.
    testing::internal::GetCapturedStdout();
    const unsigned displacement = ShaderRegistry::getInstance().getWaterDisplacementTexture();
    const unsigned picture = tork::getTextureId("res/graphics/water/water.png");
    ASSERT_NE(displacement, 0u);
    ASSERT_NE(picture, 0u);

    // This call must leave the displacement texture on unit 1 and make unit 0 active again.
    tork::bindWaterTextures();
    EXPECT_EQ(activeUnit(), GL_TEXTURE0);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE1), static_cast<GLint>(displacement));

    // A quad over the whole viewport in clip space (40-byte vertices: x y z w, u v, alpha, r g b).
    const float vertices[] = {-1, -1, 0, 1, 0, 0, 1, 1, 1, 1, 1,  -1, 0, 1, 1, 0, 1, 1, 1, 1,
                              1,  1,  0, 1, 1, 1, 1, 1, 1, 1, -1, 1,  0, 1, 0, 1, 1, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    // Each vertex holds 10 floats, or 40 bytes. Attribute sizes of 4, 2, 1 and 3 floats give
    // offsets 0, 16, 24 and 28.
    const int counts[] = {4, 2, 1, 3};
    std::size_t offset = 0;
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, counts[i], GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(offset));
        offset += 4 * counts[i];
    }
    tork::Shader* water = ShaderRegistry::getInstance().getShader("WaterShader");
    ASSERT_NE(water, nullptr);
    water->bind();
    // With bounds of -1..1 in x and y, the matrix maps the quad's clip-space corners onto
    // themselves, so the quad fills the viewport.
    water->setUniformMat4f("u_MVP", tork::Matrix4::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    // The picture is bound on the active unit 0, next to the displacement texture on unit 1.
    glBindTexture(GL_TEXTURE_2D, picture);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    unsigned char pixel[4] = {};
    // The centre pixel lies inside the quad, so it shows shaded water rather than the black clear
    // colour.
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_GT(pixel[2], 100) << "the water picture is blue";
    EXPECT_GT(pixel[2], pixel[0]);

    // Unbinding must clear unit 1 and must still leave unit 0 active.
    tork::unbindWaterTextures();
    EXPECT_EQ(activeUnit(), GL_TEXTURE0);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE1), 0);
    water->unbind();
    // These calls release the buffer and vertex array and reset bindings, so no GL state carries
    // over into later tests.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
