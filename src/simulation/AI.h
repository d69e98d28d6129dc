// The component that makes an entity a creature: its kind, its state and the timers of that
// state, its facing, the lure it is after, the lure layers it looks for, and its detection and
// sing boxes. The AI system drives it; it only builds, places its boxes and answers getters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "simulation/BoxShape.h"

namespace tork {

class Entity;
class Transform;

class AI : public Component {
public:
    // How tall the entity's sprite is (its Renderer's height), for the detection box offset.
    // Installed by the graphics side, which owns the Renderer; without one the height reads 0.
    using SpriteHeightLookup = float (*)(const Entity& entity);
    static void setSpriteHeightLookup(SpriteHeightLookup lookup);

    // stateDuration starts as a random length between the bounds of initState when it is IDLE
    // or WANDER (one rand15 draw), otherwise -1 (untimed). No entry actions run.
    AI(Entity* owner, AIType type, AIState initState, const std::vector<std::string>& luresToFind,
       float minIdleTime, float maxIdleTime, float minWanderTime, float maxWanderTime, float detectWidth,
       float detectHeight, float stateDelay, float singWidth, float singHeight, bool initFacingLeft);

    Component* clone() const override;
    void drawInspector() override; // src/editor/AIPanel.cpp
    // Writes "AIComponent", the same for prefab instances and other entities. A state without
    // a file name is reported and written as the named state it leads to: SINGING and RIDING as
    // "IDLE", DISMOUNT as "WANDER".
    void serialize(Json::Value& entityObject) const override;

    // The bounds of a random duration: the idle bounds for IDLE, the wander bounds for WANDER,
    // -1 for every other state.
    float getMinStateTime(AIState s) const;
    float getMaxStateTime(AIState s) const;

    // Sizes both boxes around the owner's Transform: the detection box offset upward by a
    // fixed share of the sprite height, the sing box centred. The offsets apply from the next
    // update of each box.
    void updateBoxes();
    void updateDetectionBox(const Vec3& position, float rotation);
    // Always upright.
    void updateSingBox(const Vec3& position);

    AIState getState() const { return state; }
    AIType getType() const { return type; }
    bool isCarryingCreature() const { return carryingCreature; }

    // "AIComponent", full and blueprint entries alike; not read for prefab overrides. Every
    // read draws one rand15 number: without "initFacingLeft" the creature faces left when it
    // is odd. An unknown "type" or "initState" name is reported and reads CHICKEN or IDLE; a
    // "luresToFind" element without a layer name is reported and skipped.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Full and blueprint entries: updateBoxes once every component is there, so copies of a
    // blueprint inherit sized boxes.
    static void finishRead(Entity& entity, const ReadContext& ctx);

    AIType type = AIType::CHICKEN;
    AIState state = AIState::IDLE;
    AIState initState = AIState::IDLE;    // the state the file keeps
    Transform* transform = nullptr;       // not owning: the Transform last used by updateBoxes
    BoxShape detectionBox;                // where lures are noticed
    Entity* targetLure = nullptr;         // not owning
    std::vector<std::string> luresToFind; // lure layer names, in search order
    float stateTime = 0.0f;               // seconds in the current state
    float nextHopTime = 0.0f;             // state time at which a frog may hop next
    float stateDelay = 0.0f;              // added to nextHopTime after each hop
    float lastEffectTime = 0.0f;
    float stateDuration = -1.0f; // seconds; -1 while untimed
    float minIdleTime = 0.0f;
    float maxIdleTime = 0.0f;
    float minWanderTime = 0.0f;
    float maxWanderTime = 0.0f;
    float detectWidth = 0.0f;
    float detectHeight = 0.0f;
    bool facingLeft = false;     // the sprite is mirrored when false
    bool initFacingLeft = false; // the facing the file keeps
    float eatTime = 5.0f;
    float throwTime = 1.0f;
    float laughTime = 3.0f;
    float dyingTime = 3.0f;
    AIType carriedType = AIType::CHICKEN; // meaningful only while carrying
    BoxShape singBox;                     // where a singing frog picks up a creature
    bool carryingCreature = false;
    float singWidth = 0.0f;
    float singHeight = 0.0f;
    // Counts state changes, so that a change made from inside a script callback of another
    // change is not overwritten when that one finishes. Not copied into files.
    std::uint32_t stateChanges = 0;
};

} // namespace tork
