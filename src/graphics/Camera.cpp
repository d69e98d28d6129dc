#include "graphics/Camera.h"

#include <iostream>

#include <json/json.h>

#include "core/MemoryManager.h"

namespace tork {

Camera::Camera(Entity* owner) : Component(owner), GameCamera() {}

Component* Camera::clone() const {
    return memory::create<Camera>(*this);
}

void Camera::serialize(Json::Value& entityObject) const {
    if (!entityObject.isObject() && !entityObject.isNull()) {
        std::cerr << "CameraComponent: the entity's JSON value is not an object; nothing written"
                  << std::endl;
        return;
    }
    entityObject["CameraComponent"] = Json::Value();
}

} // namespace tork
