// The pressure plate's inspector panel: its title and removal.
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "simulation/PressurePlateComponent.h"

namespace tork {

void PressurePlateComponent::drawInspector() {
    if (!editor::beginPanel("Pressure Plate Component")) return;
    if (editor::removeButton()) editor::removeAfterFrame<PressurePlateComponent>(owner);
    editor::endPanel();
}

} // namespace tork
