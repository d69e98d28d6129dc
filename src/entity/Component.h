// The base of every component: the data an entity carries for the systems to work on.
// Components live in memory-manager blocks and are owned by the entity whose map holds them.
#pragma once

#include "core/LiveRecord.h"

namespace Json {
class Value;
}

namespace tork {

class Entity;

class Component {
public:
    explicit Component(Entity* owner) : owner(owner) {}

    // A copy in a new memory-manager block, still naming the same owner; null when there
    // is no room.
    virtual Component* clone() const = 0;
    virtual Entity* getGameObject() const;
    virtual void setGameObject(Entity* entity);
    virtual ~Component() = default;
    // The component's panel in the editor's inspector; components without one draw nothing.
    virtual void drawInspector() {}
    // Writes this component's member into the entity's JSON object.
    virtual void serialize(Json::Value& entityObject) const = 0;

    // Lets a handle held by a script tell that this component is gone.
    LiveId liveId() const { return life.get(); }

protected:
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;

    Entity* owner = nullptr; // not owning

private:
    LiveRecord life; // a copy gets its own
};

} // namespace tork
