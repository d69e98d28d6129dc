#include "editor/DiagnosticWindows.h"

#include <imgui.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "core/FrameRateController.h"
#include "core/Point.h"
#include "core/Profiler.h"
#include "editor/GuiProbe.h"
#include "graphics/GameCamera.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"

namespace tork {

namespace {

constexpr float FIXED_DELTA_TIME = 1.0f / 60.0f;

bool debugWindowOpen = true;
bool profilerWindowOpen = true;
bool cameraWindowOpen = true;
bool debugSizeTaken = false;
int debugWidth = 0;
int debugHeight = 0;

// Without a saved layout every new window opens at the same spot, so on a first start the three
// would cover each other and the level's title, tool bar and star bar, which take the top sixth
// of the game view (and of the window when a level plays on the whole of it). They start side
// by side in the game view below that band, between the hierarchy and the inspector, no taller
// than the game view leaves them. A layout the user saved wins.
void placeOnFirstUse(int column, float fullHeight = 0.0f) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float gap = 8.0f;
    const float menuBar = 17.0f;
    const float left = viewport->Pos.x + viewport->Size.x / 6.0f + gap;
    const float width = (viewport->Size.x * 2.0f / 3.0f - 4.0f * gap) / 3.0f;
    const float top = viewport->Pos.y + menuBar + viewport->Size.y / 6.0f + gap;
    const float gameViewBottom = viewport->Pos.y + menuBar + viewport->Size.y * 2.0f / 3.0f;
    ImGui::SetNextWindowPos(ImVec2(left + static_cast<float>(column) * (width + gap), top),
                            ImGuiCond_FirstUseEver);
    // Height 0 fits the window to what it shows; a taller one scrolls.
    const float room = std::max(gameViewBottom - gap - top, ImGui::GetFrameHeight() * 3.0f);
    const float height = fullHeight > room ? room : 0.0f;
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_FirstUseEver);
}

} // namespace

std::string profilerLine(const std::string& name, float seconds) {
    std::ostringstream line;
    line << std::fixed << std::setprecision(5) << std::left << std::setw(20) << (name + ": ") << std::right
         << std::setw(10) << seconds;
    return line.str();
}

void resetDiagnosticWindows() {
    debugWindowOpen = true;
    profilerWindowOpen = true;
    cameraWindowOpen = true;
    debugSizeTaken = false;
}

void drawDebugWindow() {
    if (!debugWindowOpen) return;
    const WindowSystem* window = WindowSystem::get();
    if (!debugSizeTaken && window) {
        debugWidth = window->getClientWidth();
        debugHeight = window->getClientHeight();
        debugSizeTaken = true;
    }
    placeOnFirstUse(0);
    if (ImGui::Begin("Debug Window [D]", &debugWindowOpen)) {
        ImGui::Spacing();
        ImGui::Spacing();
        const input::InputSystem* input = input::InputSystem::get();
        const Point world = input ? input->getCursorPosition(true) : Point{};
        const std::string fps = "FPS: " + std::to_string(FrameRateController::getFPS());
        ImGui::BulletText("%s", fps.c_str());
        ImGui::BulletText("Screen Mouse Pos: %d %d", window ? window->getMouseX() : 0,
                          window ? window->getMouseY() : 0);
        ImGui::BulletText("System Mouse Pos: %d %d", world.x, world.y);
        const float dx = window ? window->getMouseDisplacement().x : 0.0f;
        const float dy = window ? window->getMouseDisplacement().y : 0.0f;
        ImGui::BulletText("Mouse Displacement: %f %f", dx, dy);
        ImGui::DragInt("width", &debugWidth, 1.0f, 0, 0, "%d");
        ImGui::DragInt("height", &debugHeight, 1.0f, 0, 0, "%d");
    }
    ImGui::End();
}

void drawProfilerWindow() {
    if (!profilerWindowOpen) return;
    static Profiler* profiler = nullptr;
    static std::vector<std::string> names;
    static std::vector<float> shares;
    static float shareRefreshTimer = 0.0f;
    if (!profiler) {
        profiler = &Profiler::getInstance();
        names = profiler->getNames();
    }
    // The profiler may list more names later; one share per listed name, whatever the count.
    if (profiler->getNames().size() != names.size()) names = profiler->getNames();
    shares.resize(profiler->getNames().size(), 0.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rows = static_cast<float>(names.size()) *
                       (ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeightWithSpacing());
    placeOnFirstUse(1, ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y + rows +
                           2.0f * style.ItemSpacing.y);
    if (ImGui::Begin("Profiler", &profilerWindowOpen)) {
        ImGui::Spacing();
        ImGui::Spacing();
        if (shareRefreshTimer > 0.0f) {
            float total = 0.0f;
            profiler->getPercentages(&total, shares.data());
            shareRefreshTimer = 0.0f;
        }
        shareRefreshTimer += FIXED_DELTA_TIME;
        for (std::size_t i = 0; i < names.size(); ++i) {
            ImGui::Text("%s", profilerLine(names[i], profiler->getSeconds(names[i])).c_str());
            ImGui::ProgressBar(i < shares.size() ? shares[i] : 0.0f, ImVec2(-1.0f, 0.0f));
        }
    }
    ImGui::End();
}

void drawCameraWindow() {
    // Closed with its close box, it stays closed like the other two.
    if (!cameraWindowOpen) return;
    GameCamera* camera = GameCamera::getInstance();
    placeOnFirstUse(2);
    ImGui::Begin("Camera", &cameraWindowOpen);
    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::BulletText("X: %f", camera->x);
    ImGui::BulletText("Y: %f", camera->y);
    ImGui::BulletText("Z: %f", camera->z);
    ImGui::BulletText("Zoom: %f", camera->zoom);
    ImGui::SameLine();
    if (ImGui::Button("Reset")) camera->reset();
    editor::probeItem("Reset");
    ImGui::BulletText("Projection: ");
    ImGui::SameLine();
    ImGui::Text("%s", camera->projection != ORTHO ? "Perspective" : "Orthogonal");
    ImGui::SameLine();
    if (ImGui::Button("Toggle")) camera->toggleProjection();
    editor::probeItem("Toggle");
    ImGui::End();
}

} // namespace tork
