// The GUI sees the window's events first: one it holds (the wheel over an editor window) goes
// no further, so the game never zooms behind a window; with the editor off every event reaches
// the window system.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "core/Message.h"
#include "graphics/Graphics.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/TextureStore.h"
#include "platform/WindowSystem.h"
#include "support/GlDriver.h"
#include "support/InstalledBlock.h"

namespace tork::test {
namespace {

TEST(GuiEventOrderGl, AWheelTurnOverAnEditorWindowGoesNoFurther) {
    InstalledBlock block{64u << 20};
    testing::internal::CaptureStderr();
    {
        WindowSystem window("Quillisk!", false, 320, 240);
        ASSERT_TRUE(window.isOpen());
        Graphics graphics;
        graphics.init();
        keepGlDriverLoaded();
        ASSERT_TRUE(graphics.isReady());
        // One editor window over the whole client area.
        graphics.addEditorWindow([] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(320.0f, 240.0f));
            ImGui::Begin("Cover");
            ImGui::End();
        });
        SDL_Window* native = window.getPlatformWindow().getNativeHandle();
        SDL_WarpMouseInWindow(native, 100, 100);
        int steps = 1;
        for (int i = 0; i < 5; ++i) {
            window.update(0.0f, &steps);
            graphics.update(0.0f, &steps);
        }
        auto turnWheel = [&] {
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.windowID = SDL_GetWindowID(native);
            wheel.wheel.y = 1;
            SDL_PushEvent(&wheel);
            window.update(0.0f, &steps);
            return window.getWheelDelta();
        };
        ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
        EXPECT_EQ(turnWheel(), 0);

        msg::Message editorOff(msg::EDITOR_UI_OFF);
        graphics.handleMessage(&editorOff);
        graphics.update(0.0f, &steps);
        EXPECT_GT(turnWheel(), 0);
    }
    ShaderRegistry::getInstance().setHeadless(true);
    TextureStore::setHeadless(true);
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace tork::test
