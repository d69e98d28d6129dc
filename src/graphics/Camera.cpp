/*
 * Builds, clones and writes the camera component; the written value is a null placeholder holding
 * no camera state.
 */
#include "graphics/Camera.h"

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/JsonFile.h"

namespace tork {

Camera::Camera(Entity* owner) : Component(owner), GameCamera() {}

Component* Camera::clone() const {
    return memory::create<Camera>(*this);
}

void Camera::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, "CameraComponent")) return;
    entityObject["CameraComponent"] = Json::Value();
}

} // namespace tork
