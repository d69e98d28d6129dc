// The tiles component's inspector panel: the button that loads this component into the tile
// editor and opens or closes it, and the tile editor itself while it is open.
#include <imgui.h>

#include "editor/ComponentRemoval.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "editor/TileEditor.h"
#include "simulation/Tiles.h"

namespace tork {

void Tiles::drawInspector() {
    if (!editor::beginPanel("Tiles Component")) return;
    if (ImGui::Button("TileEditor", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f))) {
        editor::tileEditorOpen = !editor::tileEditorOpen;
        openTileEditor(tiles, owner);
    }
    editor::probePanelItem("TileEditor");
    if (editor::tileEditorOpen) drawTileEditor(&editor::tileEditorOpen);
    if (editor::removeButton()) editor::removeAfterFrame<Tiles>(owner);
    editor::endPanel();
}

} // namespace tork
