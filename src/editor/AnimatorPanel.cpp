// The Animator's inspector panel: the controller's time, state and loop flag, and the button
// that opens the animation editor.
#include <imgui.h>

#include "editor/AnimationEditor.h"
#include "editor/ComponentRemoval.h"
#include "editor/PanelState.h"
#include "editor/PanelWidgets.h"
#include "graphics/Animator.h"

namespace tork {

void AnimationController::drawInspector() {
    editor::dragFloat("X", &time, 1.0f);
    ImGui::Text("%i", state);
    editor::checkbox("Loop", &loop);
}

void Animator::drawInspector() {
    if (!editor::beginPanel("Animator Component")) return;
    controller.drawInspector();
    if (ImGui::Button("Open Animation Editor", ImVec2(ImGui::GetContentRegionAvail().x, 30.0f))) {
        // The button of another entity's panel moves the open editor over to that entity.
        const bool editsThis = editor::animationEditorEntity == owner;
        editor::animationEditorOpen = !(editor::animationEditorOpen && editsThis);
        editor::animationEditorEntity = owner;
        editor::animationEditorReset = true;
    }
    editor::probePanelItem("Open Animation Editor");
    if (editor::animationEditorOpen && editor::animationEditorEntity == owner)
        drawAnimationEditor(&editor::animationEditorOpen, owner, &editor::animationEditorReset);
    if (editor::removeButton()) editor::removeAfterFrame<Animator>(owner);
    editor::endPanel();
}

} // namespace tork
