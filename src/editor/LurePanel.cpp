// The lure's inspector panel: its title and removal (creatures going for it let it go).
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "simulation/Lure.h"

namespace tork {

void Lure::drawInspector() {
    if (!editor::beginPanel("Lure Component")) return;
    if (editor::removeButton()) editor::removeAfterFrame<Lure>(owner);
    editor::endPanel();
}

} // namespace tork
