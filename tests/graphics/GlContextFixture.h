// A window with a current GL context and GLEW started, the memory manager's block installed,
// and the shader registry and texture store out of headless mode; all put back afterwards.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"
#include "platform/PlatformWindow.h"
#include "support/GlDriver.h"
#include "support/InstalledBlock.h"

namespace tork::test {

class GlContextTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;

    void SetUp() override {
        ASSERT_TRUE(window.open("Quillisk!", WIDTH, HEIGHT));
        ASSERT_TRUE(window.createGLContext());
        keepGlDriverLoaded();
        glewExperimental = GL_TRUE;
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
        // GLEW's probing may leave an error behind; start every test clean.
        while (glGetError() != GL_NO_ERROR) {
        }
        glViewport(0, 0, WIDTH, HEIGHT);
        ShaderRegistry::getInstance().setHeadless(false);
        TextureStore::setHeadless(false);
        contextReady = true;
    }

    void TearDown() override {
        if (contextReady) {
            ShaderRegistry::getInstance().setHeadless(true);
            TextureStore::freeTextures();
            TextureStore::setHeadless(true);
            EXPECT_EQ(block.usedBytes(), 0u) << "a shader or texture was not given back";
        }
        window.destroyGLContext();
        window.close();
    }

    InstalledBlock block{1u << 22};
    platform::PlatformWindow window;

private:
    bool contextReady = false;
};

} // namespace tork::test
