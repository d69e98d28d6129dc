// The pressure plate component: a marker whose presence in a file gives an entity a plate.
// Its values are neither read from nor written to files, and nothing acts on them yet.
#pragma once

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class PressurePlateComponent : public Component {
public:
    explicit PressurePlateComponent(Entity* owner);

    Component* clone() const override;
    void drawInspector() override; // src/editor/PressurePlatePanel.cpp
    // Writes "PressurePlateComponent" with a null value.
    void serialize(Json::Value& entityObject) const override;

    // The key's presence alone builds the component; its value is not read.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    bool pressed = false;
    Vec3 startPos;
    Vec3 endPos;
};

} // namespace tork
