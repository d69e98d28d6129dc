/*
 * Defines the shared panel values with their start values; resetPanelState writes the same values
 * back, so a start value changed here must also change there.
 */
#include "editor/PanelState.h"

namespace tork::editor {

bool animationEditorOpen = false;
bool animationEditorReset = false;
const Entity* animationEditorEntity = nullptr;
bool stateMachineWindowOpen = false;
bool tileEditorOpen = false;
TextPanelValues textPanelValues;

void resetPanelState() {
    animationEditorOpen = false;
    animationEditorReset = false;
    animationEditorEntity = nullptr;
    stateMachineWindowOpen = false;
    tileEditorOpen = false;
    textPanelValues = TextPanelValues{};
}

} // namespace tork::editor
