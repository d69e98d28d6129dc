// The elevator component: a speed and the start and end heights of a moving platform, read
// from and written to files and copied with the entity. Nothing in the engine acts on them yet.
#pragma once

#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class ElevatorComponent : public Component {
public:
    ElevatorComponent(Entity* owner, float speed, float startPosY, float endPosY);

    Component* clone() const override;
    void drawInspector() override; // src/editor/ElevatorPanel.cpp
    // Writes "ElevatorComponent" {"speed", "startPosY", "endPosY"}, the keys its reader takes.
    void serialize(Json::Value& entityObject) const override;

    // "ElevatorComponent" {"speed", "startPosY", "endPosY"}; a missing value reads 0.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    float speed = 0.0f;
    float startPosY = 0.0f;
    float endPosY = 0.0f;
};

} // namespace tork
