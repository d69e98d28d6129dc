// The goo's inspector panel: its title and removal; nothing reads its values while the game runs.
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "simulation/Goo.h"

namespace tork {

void Goo::drawInspector() {
    if (!editor::beginPanel("Goo Component")) return;
    if (editor::removeButton()) editor::removeAfterFrame<Goo>(owner);
    editor::endPanel();
}

} // namespace tork
