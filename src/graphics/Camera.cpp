#include "graphics/Camera.h"

#include <json/json.h>

#include "core/MemoryManager.h"

namespace tork {

Camera::Camera(Entity* owner) : Component(owner), GameCamera() {}

Component* Camera::clone() const {
    return memory::create<Camera>(*this);
}

// No reader takes it back, so a member would only be dropped at the next load.
void Camera::serialize(Json::Value&) const {}

} // namespace tork
