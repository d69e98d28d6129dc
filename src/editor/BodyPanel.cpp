// The Body's inspector panel: the dynamic/static switch. Only the flag changes; a body switched
// to dynamic without a usable mass or inertia is given the defaults, so none is left at 0.
#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "simulation/Body.h"

namespace tork {

void Body::drawInspector() {
    if (!editor::beginPanel("Body Component")) return;
    if (editor::checkbox("Is Dynamic", &isDynamic) && isDynamic && !(mass > 0.0f && inertia > 0.0f))
        setDynamic(true);
    if (editor::removeButton()) editor::removeAfterFrame<Body>(owner);
    editor::endPanel();
}

} // namespace tork
