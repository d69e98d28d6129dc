/*
 * Reads and writes the goo component's six float settings through one key table shared by reader
 * and writer. build turns a JSON object into a Goo, readFull attaches it to the entity,
 * readBlueprint returns it unattached, and serialize writes the same keys back.
 */
#include "simulation/Goo.h"

#include <iostream>
#include <string>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const MEMBER = "GooComponent";

// The file's keys, in the constructor's order; the writer and the reader share them.
struct Key {
    const char* name;
    // A pointer to member lets serialize write each field by name, while build fills v by index
    // and passes it to the constructor in order. So KEYS must keep the constructor's order: with
    // the first two entries swapped, the file's retreatSpeed would land in normalSpeed.
    float Goo::*field;
};
const Key KEYS[] = {
    {"normalSpeed", &Goo::normalSpeed},         {"retreatSpeed", &Goo::retreatSpeed},
    {"riseDuration", &Goo::riseDuration},       {"fallDuration", &Goo::fallDuration},
    {"retreatDuration", &Goo::retreatDuration}, {"stationaryDuration", &Goo::stationaryDuration},
};

Goo* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.where.empty() ? std::string(MEMBER) : ctx.where + ": " + MEMBER;
    // Zeroed so that a non-object or null value builds a Goo with all six at 0.
    float v[6] = {};
    if (object.isObject()) {
        for (int i = 0; i < 6; ++i)
            json::readFloat(object, KEYS[i].name, v[i], where);
    } else if (!object.isNull()) {
        // A null value, such as an absent member, reads as zeros silently; only other kinds of
        // value are reported.
        std::cerr << where << ": not an object; every value reads 0" << std::endl;
    }
    return allocateComponent<Goo>(&entity, v[0], v[1], v[2], v[3], v[4], v[5]);
}

} // namespace

Goo::Goo(Entity* owner, float normalSpeed, float retreatSpeed, float riseDuration, float fallDuration,
         float retreatDuration, float stationaryDuration)
    : Component(owner), normalSpeed(normalSpeed), retreatSpeed(retreatSpeed), riseDuration(riseDuration),
      fallDuration(fallDuration), retreatDuration(retreatDuration), stationaryDuration(stationaryDuration) {}

Component* Goo::clone() const {
    return memory::create<Goo>(*this);
}

void Goo::serialize(Json::Value& entityObject) const {
    // When canHoldMember refuses, entityObject is left untouched.
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    for (const Key& key : KEYS)
        object[key.name] = static_cast<double>(this->*key.field);
    entityObject[MEMBER] = object;
}

void Goo::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    entity.addComponent(build(entity, object, ctx));
}

Component* Goo::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return build(entity, object, ctx);
}

} // namespace tork
