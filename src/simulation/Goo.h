// The goo component: the speeds and durations of a goo entity, read from and written to files
// and copied with the entity. Nothing in the engine acts on them yet.
#pragma once

#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class Goo : public Component {
public:
    Goo(Entity* owner, float normalSpeed, float retreatSpeed, float riseDuration, float fallDuration,
        float retreatDuration, float stationaryDuration);

    Component* clone() const override;
    void drawInspector() override; // src/editor/GooPanel.cpp
    // Writes "GooComponent" with the six values under the keys its reader takes; state and
    // timer are not saved.
    void serialize(Json::Value& entityObject) const override;

    // "GooComponent" {"normalSpeed", "retreatSpeed", "riseDuration", "fallDuration",
    // "retreatDuration", "stationaryDuration"}; a missing value reads 0.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    int state = 0;
    float normalSpeed = 0.0f;
    float retreatSpeed = 0.0f;
    float timer = 0.0f;
    float riseDuration = 0.0f;
    float fallDuration = 0.0f;
    float retreatDuration = 0.0f;
    float stationaryDuration = 0.0f;
};

} // namespace tork
