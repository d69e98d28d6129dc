// The tiles component's inspector panel: the button that opens and closes the tile editor.
#include <imgui.h>

#include "editor/ComponentRemoval.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "simulation/Tiles.h"

namespace tork {

void Tiles::drawInspector() {
    if (!editor::beginPanel("Tiles Component")) return;
    if (ImGui::Button("TileEditor", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f)))
        editor::tileEditorOpen = !editor::tileEditorOpen;
    editor::probePanelItem("TileEditor");
    if (editor::removeButton()) editor::removeAfterFrame<Tiles>(owner);
    editor::endPanel();
}

} // namespace tork
