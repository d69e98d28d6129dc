// The audio component's inspector panel: only its removal, which releases its sounds with it.
#include "audio/AudioComponent.h"
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"

namespace tork {

void AudioComponent::drawInspector() {
    if (!editor::beginPanel("Audio Component")) return;
    if (editor::removeButton()) editor::removeAfterFrame<AudioComponent>(owner);
    editor::endPanel();
}

} // namespace tork
