/*
 * Reads the AI component from an entity's JSON object and writes it back to one. build serves both
 * the full and the blueprint read. finishRead then sizes the detection and sing boxes from the
 * entity's Transform and the sprite height, which comes from the lookup installed through
 * setSpriteHeightLookup and shared by every AI. The constructor picks how long the starting state
 * lasts, and serialize writes the starting state and facing rather than the current ones.
 */
#include "simulation/AI.h"

#include <iostream>

#include <json/json.h>

#include "core/MathUtils.h"
#include "core/MemoryManager.h"
#include "core/NameTables.h"
#include "core/Random.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"

namespace tork {

namespace {

// This is both the key of the component inside the entity object and the name used in every
// reported line.
const char* const MEMBER = "AIComponent";

// The detection box sits this fraction of the sprite height above the creature's position.
constexpr float DETECTION_OFFSET_DIVISOR = 3.75f;

// This stays null until setSpriteHeightLookup is called; while it is null the sprite height counts
// as 0, and the detection box then gets no upward offset.
AI::SpriteHeightLookup spriteHeightLookup = nullptr;

// An absent member keeps fallback silently; a name the table does not know is reported.
template <class E>
E readName(const Json::Value& object, const char* key, const std::unordered_map<std::string, E>& table,
           E fallback, const char* fallbackName, const std::string& where) {
    std::string name;
    if (!json::readString(object, key, name, where)) return fallback;
    const auto it = table.find(name);
    // A name that is found wins; only a name that is present but unknown reaches the report below.
    if (it != table.end()) return it->second;
    std::cerr << where << ": member '" << key << "' has the unknown name \"" << name << "\"; using "
              << fallbackName << std::endl;
    return fallback;
}

// When the member is absent, the list is empty and nothing is reported. Each kept entry is the
// non-empty string "type" of an object, in file order, and bad entries are skipped one by one
// without dropping the rest.
std::vector<std::string> readLures(const Json::Value& object, const std::string& where) {
    std::vector<std::string> lures;
    if (!object.isMember("luresToFind")) return lures;
    const Json::Value& list = object["luresToFind"];
    if (!list.isArray()) {
        std::cerr << where << ": member 'luresToFind' is not an array; no lures to find" << std::endl;
        return lures;
    }
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& element = list[i];
        const std::string at = where + ": luresToFind[" + std::to_string(i) + "]";
        std::string layer;
        if (!element.isObject() || !element.isMember("type")) {
            std::cerr << at << ": no lure layer \"type\"; entry skipped" << std::endl;
            continue;
        }
        if (!json::readString(element, "type", layer, at)) continue; // already reported
        if (layer.empty()) {
            std::cerr << at << ": empty lure layer name; entry skipped" << std::endl;
            continue;
        }
        lures.push_back(layer);
    }
    return lures;
}

// One reader for the full and blueprint modes, which take the same keys.
AI* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& obj = json::asObject(object, where);
    const AIType type = readName(obj, "type", aiTypeFromName(), AIType::CHICKEN, "CHICKEN", where);
    const AIState initState = readName(obj, "initState", aiStateFromName(), AIState::IDLE, "IDLE", where);
    const std::vector<std::string> lures = readLures(obj, where);
    // Each of these starts at 0 before its member is read.
    float minIdle = 0.0f, maxIdle = 0.0f, minWander = 0.0f, maxWander = 0.0f;
    float detectWidth = 0.0f, detectHeight = 0.0f, stateDelay = 0.0f;
    json::readFloat(obj, "minIdleTime", minIdle, where);
    json::readFloat(obj, "maxIdleTime", maxIdle, where);
    json::readFloat(obj, "minWanderTime", minWander, where);
    json::readFloat(obj, "maxWanderTime", maxWander, where);
    json::readFloat(obj, "detectWidth", detectWidth, where);
    json::readFloat(obj, "detectHeight", detectHeight, where);
    json::readFloat(obj, "stateDelay", stateDelay, where);
    // Drawn whether or not the file gives the facing, so the sequence stays the same.
    const int draw = rand15();
    // An odd draw faces left, so 7 faces left and 8 faces right; initFacingLeft from the file then
    // takes precedence.
    bool facingLeft = draw % 2 == 1;
    json::readBool(obj, "initFacingLeft", facingLeft, where);
    float singWidth = 0.0f, singHeight = 0.0f;
    json::readFloat(obj, "singWidth", singWidth, where);
    json::readFloat(obj, "singHeight", singHeight, where);
    AI* ai = allocateComponent<AI>(&entity, type, initState, lures, minIdle, maxIdle, minWander, maxWander,
                                   detectWidth, detectHeight, stateDelay, singWidth, singHeight, facingLeft);
    // allocateComponent can give null. Both read modes then leave the entity without an AI.
    if (!ai) std::cerr << where << ": no room for the AI; entity left without one" << std::endl;
    return ai;
}

} // namespace

void AI::setSpriteHeightLookup(SpriteHeightLookup lookup) {
    spriteHeightLookup = lookup;
}

AI::AI(Entity* owner, AIType type, AIState initState, const std::vector<std::string>& luresToFind,
       float minIdleTime, float maxIdleTime, float minWanderTime, float maxWanderTime, float detectWidth,
       float detectHeight, float stateDelay, float singWidth, float singHeight, bool initFacingLeft)
    : Component(owner), type(type), state(initState), initState(initState), luresToFind(luresToFind),
      stateDelay(stateDelay), minIdleTime(minIdleTime), maxIdleTime(maxIdleTime),
      minWanderTime(minWanderTime), maxWanderTime(maxWanderTime), detectWidth(detectWidth),
      detectHeight(detectHeight), facingLeft(initFacingLeft), initFacingLeft(initFacingLeft),
      singWidth(singWidth), singHeight(singHeight) {
    const float min = getMinStateTime(initState);
    const float max = getMaxStateTime(initState);
    // Only IDLE and WANDER have timed durations. Any other state, or a negative configured bound,
    // gives -1. For IDLE with min 2 and max 5, the duration is getRandomFloat(2, 5).
    stateDuration = min < 0.0f || max < 0.0f ? -1.0f : getRandomFloat(min, max);
}

Component* AI::clone() const {
    // The copy gets the same settings, state and boxes, allocated through the memory manager.
    return memory::create<AI>(*this);
}

// -1 marks a state with no timed length; the constructor tests for it.
float AI::getMinStateTime(AIState s) const {
    if (s == AIState::IDLE) return minIdleTime;
    if (s == AIState::WANDER) return minWanderTime;
    return -1.0f;
}

float AI::getMaxStateTime(AIState s) const {
    if (s == AIState::IDLE) return maxIdleTime;
    if (s == AIState::WANDER) return maxWanderTime;
    return -1.0f;
}

void AI::updateBoxes() {
    // The Transform pointer is fetched again on each call. It is null when there is no owner or
    // the owner has no Transform, and the boxes then keep their old size.
    transform = owner ? owner->getComponent<Transform>() : nullptr;
    if (!transform) {
        std::cerr << "AI of entity \"" << (owner ? owner->name : std::string())
                  << "\": no Transform; its boxes stay unsized" << std::endl;
        return;
    }
    const float spriteHeight = spriteHeightLookup ? spriteHeightLookup(*owner) : 0.0f;
    // The detection box is raised by a fraction of the sprite height: a sprite 30 high gives an
    // offset of 8. The sing box stays centred on the position.
    detectionBox.set(transform->position, detectWidth, detectHeight,
                     Vec3(0.0f, spriteHeight / DETECTION_OFFSET_DIVISOR));
    singBox.set(transform->position, singWidth, singHeight, Vec3());
}

void AI::updateDetectionBox(const Vec3& position, float rotation) {
    detectionBox.update(position, rotation);
}

void AI::updateSingBox(const Vec3& position) {
    // The sing box is never rotated, whatever the caller's rotation.
    singBox.update(position, 0.0f);
}

void AI::serialize(Json::Value& entityObject) const {
    // When the entity object cannot take the member, nothing is written.
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    const auto typeName = aiTypeToName().find(type);
    if (typeName != aiTypeToName().end()) {
        object["type"] = typeName->second;
    } else {
        std::cerr << MEMBER << ": kind " << static_cast<int>(type) << " has no name; written as CHICKEN"
                  << std::endl;
        object["type"] = "CHICKEN";
    }
    const auto stateName = aiStateToName().find(initState);
    if (stateName != aiStateToName().end()) {
        object["initState"] = stateName->second;
    } else {
        // The state the creature goes on to: a dismount ends in wandering, a song in idling.
        const AIState nearest = initState == AIState::DISMOUNT ? AIState::WANDER : AIState::IDLE;
        const auto nearestName = aiStateToName().find(nearest);
        // If even the nearer state has no name, the written name falls back to "IDLE".
        const std::string written = nearestName != aiStateToName().end() ? nearestName->second : "IDLE";
        std::cerr << MEMBER << ": initial state " << static_cast<int>(initState)
                  << " has no name; written as " << written << std::endl;
        object["initState"] = written;
    }
    // Lures are written as objects holding "type", the shape readLures accepts. With no lures the
    // member is left out, and reading that back gives an empty list.
    for (const std::string& layer : luresToFind) {
        Json::Value lure(Json::objectValue);
        lure["type"] = layer;
        object["luresToFind"].append(lure);
    }
    object["minIdleTime"] = static_cast<double>(minIdleTime);
    object["maxIdleTime"] = static_cast<double>(maxIdleTime);
    object["minWanderTime"] = static_cast<double>(minWanderTime);
    object["maxWanderTime"] = static_cast<double>(maxWanderTime);
    object["detectWidth"] = static_cast<double>(detectWidth);
    object["detectHeight"] = static_cast<double>(detectHeight);
    // The starting facing is written, not the current one, matching initState above.
    object["initFacingLeft"] = initFacingLeft;
    // The box's size, not the field: a component whose boxes were never sized writes 0.
    object["singWidth"] = static_cast<double>(singBox.width);
    object["singHeight"] = static_cast<double>(singBox.height);
    object["stateDelay"] = static_cast<double>(stateDelay);
    entityObject[MEMBER] = object;
}

void AI::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // The component is added only when build produced one.
    if (AI* ai = build(entity, object, ctx)) entity.addComponent(ai);
}

Component* AI::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // The component is returned without being added to the entity; what happens to it is up to the
    // caller.
    return build(entity, object, ctx);
}

void AI::finishRead(Entity& entity, const ReadContext& ctx) {
    // Prefab reads leave the boxes unsized, and an entity without an AI is left alone.
    if (ctx.mode == ReadMode::Prefab) return;
    if (AI* ai = entity.getComponent<AI>()) ai->updateBoxes();
}

} // namespace tork
