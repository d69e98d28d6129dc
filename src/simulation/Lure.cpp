/*
 * Reads and writes a lure's type by name through the shared name tables, falling back to CORN when
 * a name or type is unknown. It also hands out placement numbers from one process-wide counter.
 */
#include "simulation/Lure.h"

#include <iostream>
#include <string>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "core/NameTables.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

// Raised by each updatePlaceNum; as a uint32 it wraps back to 0 after 2^32 placements.
std::uint32_t lurePlaceCounter = 0;

namespace {

const char* const MEMBER = "LureComponent";

// An unknown name must not become some other slot's value: it is reported and read as CORN.
LureType readType(const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    // Unlike the goo reader, a null value is reported here as well, since no type can be read
    // without an object.
    if (!object.isObject()) {
        std::cerr << where << ": not an object, so no \"type\"; using \"CORN\"" << std::endl;
        return CORN;
    }
    std::string name;
    json::readString(object, "type", name, where);
    const auto& table = lureTypeFromName();
    const auto it = table.find(name);
    if (it != table.end()) return it->second;
    // Falls back to CORN instead of leaving the constructor's argument undefined.
    std::cerr << where << ": \"type\" \"" << name << "\" is not a lure type; using \"CORN\"" << std::endl;
    return CORN;
}

Lure* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return allocateComponent<Lure>(&entity, readType(object, ctx));
}

} // namespace

Lure::Lure(Entity* owner, LureType type) : Component(owner), type(type) {}

Component* Lure::clone() const {
    return memory::create<Lure>(*this);
}

void Lure::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    const auto& names = lureTypeToName();
    const auto it = names.find(type);
    // Writing CORN for a nameless type keeps the saved file readable by readType.
    std::string name = "CORN";
    if (it != names.end())
        name = it->second;
    else
        std::cerr << MEMBER << ": lure type " << static_cast<int>(type) << " has no name; written as \"CORN\""
                  << std::endl;
    Json::Value object(Json::objectValue);
    object["type"] = name;
    entityObject[MEMBER] = object;
}

std::uint32_t Lure::updatePlaceNum() {
    // Post-increment: with the counter at 5, this lure gets 5 and the counter becomes 6.
    placeNum = lurePlaceCounter++;
    return placeNum;
}

void Lure::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    entity.addComponent(build(entity, object, ctx));
}

Component* Lure::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return build(entity, object, ctx);
}

} // namespace tork
