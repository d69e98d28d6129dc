// The elevator's inspector panel: its title and removal; nothing reads its values while the game runs.
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "simulation/ElevatorComponent.h"

namespace tork {

void ElevatorComponent::drawInspector() {
    if (!editor::beginPanel("Elevator Component")) return;
    if (editor::removeButton()) editor::removeAfterFrame<ElevatorComponent>(owner);
    editor::endPanel();
}

} // namespace tork
