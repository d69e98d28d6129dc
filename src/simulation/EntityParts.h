// The Transform, Body, Collider and Lure of an entity in the physics or collision lists, looked up
// once and again only after the entity's components changed (the editor can add and remove
// them at any time): the simulation reads them several times per body and step.
#pragma once

#include <cstdint>

#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"

namespace tork {

class EntityParts {
public:
    explicit EntityParts(Entity* owner) : entity(owner) { lookUp(); }

    Entity* getEntity() const { return entity; }
    // Each null when the entity lacks it.
    Transform* transform() { return fresh().transformPart; }
    Body* body() { return fresh().bodyPart; }
    Collider* collider() { return fresh().colliderPart; }
    Lure* lure() { return fresh().lurePart; }

private:
    EntityParts& fresh() {
        if (generation != entity->componentGeneration) lookUp();
        return *this;
    }
    void lookUp() {
        generation = entity->componentGeneration;
        transformPart = entity->getComponent<Transform>();
        bodyPart = entity->getComponent<Body>();
        colliderPart = entity->getComponent<Collider>();
        lurePart = entity->getComponent<Lure>();
    }

    Entity* entity = nullptr; // not owning, never null
    std::uint32_t generation = 0;
    Transform* transformPart = nullptr;
    Body* bodyPart = nullptr;
    Collider* colliderPart = nullptr;
    Lure* lurePart = nullptr;
};

} // namespace tork
