// The AI's inspector panel: the creature's state and timers, and the button of the state
// machine window (a placeholder with one button).
#include <imgui.h>

#include <string>

#include "core/NameTables.h"
#include "editor/ComponentRemoval.h"
#include "editor/GuiProbe.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "simulation/AI.h"

namespace tork {

namespace {

void drawStateMachineWindow(bool* open) {
    if (ImGui::Begin("State Machine Window", open, ImGuiWindowFlags_MenuBar)) {
        const ImVec2 size = ImGui::GetWindowSize();
        ImGui::Button("TEST BUTTON", ImVec2(size.x, size.y - 100.0f));
        editor::probeItem("TEST BUTTON");
    }
    ImGui::End();
}

} // namespace

void AI::drawInspector() {
    if (!editor::beginPanel("AI Component")) return;
    // States without a name (singing, riding, dismounting) show an empty line.
    const auto& names = aiStateToName();
    const auto name = names.find(state);
    ImGui::Text("%s", name == names.end() ? "" : name->second.c_str());
    ImGui::Text("Elapsed: %f", stateTime);
    ImGui::Text("Duration: %f", stateDuration);
    ImGui::Text("Delay Duration: %f", stateDelay);
    if (editor::stateMachineWindowOpen) drawStateMachineWindow(&editor::stateMachineWindowOpen);
    if (ImGui::Button("Open State Machine", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f)))
        editor::stateMachineWindowOpen = !editor::stateMachineWindowOpen;
    editor::probePanelItem("Open State Machine");
    if (editor::removeButton()) editor::removeAfterFrame<AI>(owner);
    editor::endPanel();
}

} // namespace tork
