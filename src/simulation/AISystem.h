// The engine system that runs the creatures (chicken, fox, frog): lure detection, trampolines,
// the logic of each state and the entry actions of every state change. Every per-creature value
// lives in the creature's AI component; the rest of the engine is reached through a CreatureWorld.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/ISystem.h"
#include "game/CurrentScene.h"

namespace tork {

class AI;
class Entity;
class Lure;

namespace ai {

class CreatureWorld;

class AISystem : public system::ISystem {
public:
    // Becomes the process-wide AI system; talks to the engine's own systems.
    AISystem();
    ~AISystem() override;
    AISystem(const AISystem&) = delete;
    AISystem& operator=(const AISystem&) = delete;

    // The AI system constructed last and not yet destroyed; null when there is none.
    static AISystem* get();

    // One step() per due step, in the PLAY scene state only, unless setUpdate(false).
    void update(float dt, int* steps) override;
    std::string getName() const override { return "AIntel"; }

    // One fixed step of every creature, whatever the scene state.
    void step();

    // Mirrors the sprite of a creature that does not face left, then lists it. An entity that
    // lacks a Transform, Renderer, Collider, Body or AI, or is listed already, is refused with
    // one line.
    void addEntity(Entity* entity);
    // Takes the first creature with this id out of the list. The lure it was after is let go.
    void removeEntity(std::uint32_t id);
    void clearEntities();
    void setUpdate(bool enabled) { updateEnabled = enabled; }
    bool getUpdate() const { return updateEnabled; }
    // Enters DYING and takes the creature out of physics and collision; it stays listed.
    void setCreatureToRestInPeace(Entity* entity);
    // The entry actions of newState, then state = newState with fresh timers.
    void changeState(AIState newState, AI& ai);

    // Every listed creature after this lure lets it go. The factory calls it when the lure is
    // destroyed or pooled; the glove should when it picks a lure up.
    void releaseLure(const Entity* lure);
    // A carrying frog that leaves the level other than by destroy (back to a pool) puts its rider
    // down behind it, upright, shown and wandering, as a dismount does.
    void releaseRider(Entity* carrier);
    // A creature that stops eating lets its meal go: the lure is no longer its target nor being
    // eaten (unless another creature is eating it too), and shows again if a frog had hidden
    // it. Every way out of EATING_LURE runs it; the glove, which writes a frog's state
    // directly, calls it before it does.
    void releaseMeal(AI& ai);

    // The listed creatures in order (entries removed during a step read null until it ends).
    const std::vector<Entity*>& getCreatures() const { return creatures; }
    std::uint32_t getCreatureCount() const { return creatureCount; }

    // Where the update reads the scene state; the default asks the current scene. An empty
    // function restores the default.
    void setSceneStateSource(SceneStateSource::Function source) { sceneState.set(std::move(source)); }
    bool isPlaying() const { return sceneState.isPlaying(); }

    // Replaces the engine world (tests, benchmarks); null puts the engine world back.
    void setWorld(std::unique_ptr<CreatureWorld> world);
    CreatureWorld& getWorld() { return *world; }

    // The three frog hop speeds are taken from the first frog that needs each and kept for the
    // rest of the process; tests start again from none.
    static void resetHopSpeedsForTests();

private:
    struct Creature; // one listed creature during its step (AISystem.cpp)

    // One step of the creature at index: lure detection (not while throwing or laughing),
    // trampolines, the logic of the state the step began in, then the boxes follow it.
    void stepCreature(std::size_t index);
    // Each returns false once the creature is not to be touched again in this step (it has
    // left the list, from a script callback or by being destroyed).
    bool detectLures(Creature& c, AIState begunIn);
    void bounceOnTrampoline(Creature& c);
    bool runState(Creature& c, AIState s);

    // The logic of each state, in the order of AIState.
    bool idling(Creature& c);
    bool wandering(Creature& c); // chicken and fox
    bool frogWandering(Creature& c);
    bool walkingToLure(Creature& c);
    bool reachLure(Creature& c, Lure& lure);
    void jumpOnTheWay(Creature& c, const Entity& target);
    bool frogHopToLure(Creature& c, float distance);
    bool eatingLure(Creature& c);
    bool throwingLure(Creature& c);
    bool laughing(Creature& c);
    bool singing(Creature& c);
    bool pickUpRider(Creature& c);
    bool swimming(Creature& c);
    void swimAfterLure(Creature& c);
    // RIDING has no logic.
    bool dismounting(Creature& c);
    // The rider gets off behind the frog and wanders (a dismount, and a frog that leaves the
    // list); false when the frog carried nobody.
    bool putDownRider(Entity& frog, AI& frogAI);
    bool dying(Creature& c);

    bool isListedAt(std::size_t index, const Entity* entity) const {
        return index < creatures.size() && creatures[index] == entity;
    }
    void compact();

    std::vector<Entity*> creatures;  // not owning, in registration order
    std::uint32_t creatureCount = 0; // listed creatures
    bool updateEnabled = true;

    std::unique_ptr<CreatureWorld> world;
    SceneStateSource sceneState;
    std::vector<Entity*> candidates; // reused for every creature's lure search
    std::vector<Entity*> singers;    // reused for every frog's pick-up search
    int walking = 0;                 // > 0 while step() walks the list: removals leave null
    bool holes = false;              // a removal during the walk left a null entry
};

} // namespace ai
} // namespace tork
