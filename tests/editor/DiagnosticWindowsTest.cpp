#include <gtest/gtest.h>

#include "editor/DiagnosticWindows.h"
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

} // namespace
} // namespace tork::test
