// The Script's inspector panel: the script's file, which a "ScriptPayload" dropped on it
// replaces. The new file is loaded the next time the scripting system loads the script.
#include <imgui.h>

#include <string>

#include "editor/ComponentRemoval.h"
#include "editor/EditorPayloads.h"
#include "editor/PanelWidgets.h"
#include "scripting/Script.h"

namespace tork {

void Script::drawInspector() {
    if (!editor::beginPanel("Script Component")) return;
    // The file name is shown; the id stays fixed while it changes.
    const std::string label = filename + "###ScriptFile";
    ImGui::Button(label.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 20.0f));
    editor::probePanelItem("Script File");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", filename.c_str());
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(SCRIPT_PAYLOAD))
            filename = readTextPayload(*payload);
        ImGui::EndDragDropTarget();
    }

    if (editor::removeButton()) editor::removeAfterFrame<Script>(owner);
    editor::endPanel();
}

} // namespace tork
