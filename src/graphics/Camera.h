// The camera component: an entity may carry a camera of its own. Nothing draws through it or
// advances it; it is written to files as "CameraComponent" but never read back, so it does not
// survive a reload.
#pragma once

#include "entity/Component.h"
#include "graphics/GameCamera.h"

namespace tork {

class Camera : public Component, public GameCamera {
public:
    explicit Camera(Entity* owner);
    // Every camera field and matrix is copied.
    Camera(const Camera& source) = default;

    Component* clone() const override;
    void drawInspector() override; // src/editor/CameraPanel.cpp
    // Writes "CameraComponent" as null, nothing else.
    void serialize(Json::Value& entityObject) const override;
    // A component's camera is never stepped: its position changes only when set.
    void update() override {}
};

} // namespace tork
