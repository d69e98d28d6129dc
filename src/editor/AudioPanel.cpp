// The audio component's inspector panel: that no file keeps the component, and its removal,
// which releases its sounds with it.
#include "audio/AudioComponent.h"
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"

namespace tork {

void AudioComponent::drawInspector() {
    if (!editor::beginPanel("Audio Component")) return;
    editor::notKeptNote("Audio Component");
    if (editor::removeButton()) editor::removeAfterFrame<AudioComponent>(owner);
    editor::endPanel();
}

} // namespace tork
