#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <imgui_internal.h>

#include "editor/DiagnosticWindows.h"
#include "editor/InspectorWindow.h"
#include "editor/SceneHierarchy.h"
#include "graphics/GameCamera.h"
#include "support/GuiDriver.h"

namespace tork::test {
namespace {

TEST(DiagnosticWindows, AProfilerLinePadsTheNameAndAlignsTheSeconds) {
    EXPECT_EQ(profilerLine("Graphics", 0.0042f), "Graphics:              0.00420");
    EXPECT_EQ(profilerLine("Entity Factory", 12.5f), "Entity Factory:       12.50000");
}

TEST(DiagnosticWindows, TheCameraWindowTogglesAndResetsTheCamera) {
    resetDiagnosticWindows();
    GameCamera& camera = *GameCamera::getInstance();
    camera = GameCamera();
    camera.setProjection(ORTHO);
    camera.x = 40.0f;
    GuiDriver gui;
    gui.draw = [] { drawCameraWindow(); };
    gui.click("Camera", "Reset");
    EXPECT_FLOAT_EQ(camera.x, 0.0f);
    EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
    gui.click("Camera", "Toggle");
    EXPECT_EQ(camera.projection, PERSP);
    gui.click("Camera", "Toggle");
    EXPECT_EQ(camera.projection, ORTHO);
    camera = GameCamera();
}

// On a first start (no saved layout) the three open side by side in the game view: apart from
// each other and from the hierarchy and the inspector, and below the band at the top where the
// level shows its title, tool bar and star bar (the top sixth of the game view, and of the
// window when a level plays on all of it).
TEST(DiagnosticWindows, OnAFirstStartTheyLeaveTheLevelsTopBandAndTheOtherWindowsFree) {
    for (const ImVec2 size : {ImVec2(1280.0f, 720.0f), ImVec2(1920.0f, 1080.0f)}) {
        SCOPED_TRACE(size.x);
        resetDiagnosticWindows();
        GuiDriver gui(size.x, size.y);
        bool hierarchyOpen = true;
        bool inspectorOpen = true;
        gui.draw = [&] {
            drawDebugWindow();
            drawProfilerWindow();
            drawCameraWindow();
            drawSceneHierarchy(&hierarchyOpen, 0);
            drawInspectorWindow(&inspectorOpen, 0);
        };
        gui.runFrames(3);
        const char* const names[] = {"Debug Window [D]", "Profiler", "Camera", "Scene Hierarchy Window",
                                     "Inspector Window"};
        std::vector<ImRect> rects;
        for (const char* name : names) {
            const ImGuiWindow* window = ImGui::FindWindowByName(name);
            ASSERT_NE(window, nullptr) << name;
            rects.push_back(window->Rect());
        }
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b)
                EXPECT_FALSE(rects[a].Overlaps(rects[b])) << names[a] << " covers " << names[b];
        const float gameTop = 17.0f;
        const ImRect gameView(size.x / 6.0f, gameTop, size.x * 5.0f / 6.0f, gameTop + size.y * 2.0f / 3.0f);
        const ImRect band(0.0f, 0.0f, size.x, std::max(gameTop + gameView.GetHeight() / 6.0f, size.y / 6.0f));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(gameView.Contains(rects[i])) << names[i];
            EXPECT_FALSE(band.Overlaps(rects[i])) << names[i] << " covers the level's top band";
        }
    }
}

TEST(DiagnosticWindows, TheCameraWindowClosesWithItsCloseBoxLikeTheOthers) {
    resetDiagnosticWindows();
    GuiDriver gui;
    gui.draw = [] {
        drawDebugWindow();
        drawProfilerWindow();
        drawCameraWindow();
    };
    gui.runFrames(2);
    for (const char* name : {"Camera", "Profiler", "Debug Window [D]"}) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        ASSERT_NE(window, nullptr) << name;
        // The close box sits at the right end of the title bar.
        const ImRect title = window->TitleBarRect();
        gui.clickAt(ImVec2(title.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                           title.GetCenter().y));
        gui.runFrames(2);
        EXPECT_FALSE(window->Active) << name << " is still shown";
    }
    resetDiagnosticWindows();
}

} // namespace
} // namespace tork::test
