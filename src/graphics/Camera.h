// The camera component: an entity may carry one. Nothing draws through it; it is written
// to files as "CameraComponent" but never read back, so it does not survive a reload.
#pragma once

#include "entity/Component.h"

namespace tork {

class Camera : public Component {
public:
    explicit Camera(Entity* owner);
    Camera(const Camera& source) = default;

    Component* clone() const override;
    // Writes "CameraComponent" as null, nothing else.
    void serialize(Json::Value& entityObject) const override;
};

} // namespace tork
