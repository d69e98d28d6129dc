/*
 * Builds a pressure plate component for an entity whenever its file key is present, and writes
 * that key back with a null value. The two readers differ only in where the new component goes.
 * clone hands this component to memory::create to make the copy.
 */
#include "simulation/PressurePlateComponent.h"

#include <iostream>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {
const char* const MEMBER = "PressurePlateComponent";
}

PressurePlateComponent::PressurePlateComponent(Entity* owner) : Component(owner) {}

Component* PressurePlateComponent::clone() const {
    return memory::create<PressurePlateComponent>(*this);
}

void PressurePlateComponent::serialize(Json::Value& entityObject) const {
    // A member the entity object cannot hold is left unwritten. The null value is enough, since
    // both readers ignore it.
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    entityObject[MEMBER] = Json::Value();
}

void PressurePlateComponent::readFull(Entity& entity, const Json::Value&, const ReadContext&) {
    // Added to the entity at once. readBlueprint instead returns it unattached for its caller.
    entity.addComponent(allocateComponent<PressurePlateComponent>(&entity));
}

Component* PressurePlateComponent::readBlueprint(Entity& entity, const Json::Value&, const ReadContext&) {
    return allocateComponent<PressurePlateComponent>(&entity);
}

} // namespace tork
