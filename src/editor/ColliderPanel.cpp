// The Collider's inspector panel: the box's size and offset, kept on the entity's position while
// the panel is shown, and the bounce flag. A collision box needs both sides positive, so sizes
// are held at MIN_BOX_SIDE or more.
#include <imgui.h>

#include <cfloat>

#include "editor/ComponentRemoval.h"
#include "editor/PanelWidgets.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"

namespace tork {

namespace {
constexpr float MIN_BOX_SIDE = 1.0f;
}

void BoxShape::drawInspector() {
    editor::dragFloat("Width", &width, 1.0f, MIN_BOX_SIDE, FLT_MAX);
    editor::dragFloat("Height", &height, 1.0f, MIN_BOX_SIDE, FLT_MAX);
    editor::dragFloat("OffsetX", &offset.x, 1.0f);
    editor::dragFloat("OffsetY", &offset.y, 1.0f);
}

void Collider::drawInspector() {
    if (!editor::beginPanel("Collider Component")) return;
    box.drawInspector();
    // Edits show at once; a turned entity's box is shown unturned until the simulation
    // refreshes it.
    if (const Transform* transform = owner ? owner->getComponent<Transform>() : nullptr) {
        aabb.setSize(box.width, box.height);
        aabb.recentre(transform->getPosition());
        box.update(transform->getPosition(), 0.0f);
    }
    editor::checkbox("Has Bounce", &bounce);
    if (editor::removeButton()) editor::removeAfterFrame<Collider>(owner);
    editor::endPanel();
}

} // namespace tork
