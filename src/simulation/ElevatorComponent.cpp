/*
 * Reads, writes and copies the three floats of an elevator component. One key table maps each JSON
 * name to its member, so serialize writes exactly the keys that build reads. Both read paths go
 * through build: readFull attaches the result to the entity, and readBlueprint hands it back to
 * the caller.
 */
#include "simulation/ElevatorComponent.h"

#include <iostream>
#include <string>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const MEMBER = "ElevatorComponent";

// The file's keys, in the constructor's order; the writer and the reader share them.
struct Key {
    const char* name;
    float ElevatorComponent::*field;
};
// The order must match the constructor's parameters, because build passes v[0], v[1] and v[2]
// positionally; reordering the entries would swap the fields on read.
const Key KEYS[] = {
    {"speed", &ElevatorComponent::speed},
    {"startPosY", &ElevatorComponent::startPosY},
    {"endPosY", &ElevatorComponent::endPosY},
};

ElevatorComponent* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.where.empty() ? std::string(MEMBER) : ctx.where + ": " + MEMBER;
    // Starting at zero gives 0 for a missing key, a null object or a non-object. Only a non-null
    // value that is not an object is reported; a null one passes silently.
    float v[3] = {};
    if (object.isObject()) {
        for (int i = 0; i < 3; ++i)
            json::readFloat(object, KEYS[i].name, v[i], where);
    } else if (!object.isNull()) {
        std::cerr << where << ": not an object; every value reads 0" << std::endl;
    }
    return allocateComponent<ElevatorComponent>(&entity, v[0], v[1], v[2]);
}

} // namespace

ElevatorComponent::ElevatorComponent(Entity* owner, float speed, float startPosY, float endPosY)
    : Component(owner), speed(speed), startPosY(startPosY), endPosY(endPosY) {}

Component* ElevatorComponent::clone() const {
    return memory::create<ElevatorComponent>(*this);
}

void ElevatorComponent::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    for (const Key& key : KEYS)
        object[key.name] = static_cast<double>(this->*key.field);
    entityObject[MEMBER] = object;
}

void ElevatorComponent::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    entity.addComponent(build(entity, object, ctx));
}

Component* ElevatorComponent::readBlueprint(Entity& entity, const Json::Value& object,
                                            const ReadContext& ctx) {
    return build(entity, object, ctx);
}

} // namespace tork
