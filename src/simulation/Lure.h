// The bait component: corn, apple or fly, which creatures detect, walk to and eat, and which
// the glove carries. Depends on the entity layer and the lure type names.
#pragma once

#include <cstdint>

#include "core/Enums.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

// The next placement number to hand out. Process-wide; the entity factory sets it back to 0
// when it unloads a level.
extern std::uint32_t lurePlaceCounter;

class Lure : public Component {
public:
    Lure(Entity* owner, LureType type);

    // A clone keeps its source's placement number: only placing a lure numbers it.
    Component* clone() const override;
    void drawInspector() override; // src/editor/LurePanel.cpp
    // Writes "LureComponent": {"type": the type's name}.
    void serialize(Json::Value& entityObject) const override;

    // placeNum = the counter, then the counter goes up; returns the number given.
    std::uint32_t updatePlaceNum();

    // "LureComponent" {"type"}. A "type" that names no lure type is reported and read as CORN.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    bool beingEaten = false; // a creature is eating it; others skip it and the glove leaves it
    bool landed = false;     // its landing effect has been spawned
    bool grabbed = false;    // held by the glove or claimed by a creature for a throw
    LureType type = CORN;
    std::uint32_t placeNum = 0; // creatures prefer the highest
};

} // namespace tork
