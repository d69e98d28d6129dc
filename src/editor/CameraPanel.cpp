// The camera component's inspector panel: that no file keeps the component, and its removal.
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "graphics/Camera.h"

namespace tork {

void Camera::drawInspector() {
    if (!editor::beginPanel("Camera Component")) return;
    editor::notKeptNote("Camera Component");
    if (editor::removeButton()) editor::removeAfterFrame<Camera>(owner);
    editor::endPanel();
}

} // namespace tork
