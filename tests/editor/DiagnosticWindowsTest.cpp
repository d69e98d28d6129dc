#include <gtest/gtest.h>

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

TEST(DiagnosticWindows, OnAFirstStartTheyOpenApartBesideTheHierarchyAndTheInspector) {
    GuiDriver gui;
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
}

} // namespace
} // namespace tork::test
