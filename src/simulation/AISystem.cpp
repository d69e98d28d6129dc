#include "simulation/AISystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/MathUtils.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CreatureWorld.h"
#include "simulation/Lure.h"

namespace tork {
namespace ai {

namespace {

AISystem* instance = nullptr;

// Gameplay timing counts whole steps of this length.
constexpr float STEP = 1.0f / 60.0f;
constexpr float REACH = 40.0f;
constexpr float FROG_REACH = 150.0f;
constexpr float THROW_STRENGTH = 150.0f;
constexpr float SWIM_EAT_DISTANCE = 120.0f;
constexpr float PUFF_INTERVAL = 0.6f; // dust while wandering, notes while singing
constexpr float EAT_EFFECT_INTERVAL = 1.0f;
constexpr float CHICKEN_BOUNCE = 420.0f;
constexpr float BOUNCE = 365.0f;
constexpr float LOADED_FROG_BOUNCE = 100.0f;
constexpr float HOP_DIVISOR = 10.5f;
constexpr float LAND_HOP_SIDE = 1.5f;
constexpr float WATER_EXIT_SIDE = 3.0f;
constexpr float WATER_EXIT_UP = 7000.0f;
constexpr float FROG_EAT_TIME = 0.7f;
constexpr float DYING_TURN = 0.033333335f; // 1/30 rad per step
constexpr float DYING_TURN_LIMIT = 1.5707964f;

// Process-wide, from the first frog that needs each; negative until then.
float wanderHopSpeed = -1.0f;
float lureHopSpeed = -1.0f;
float waterExitHopSpeed = -1.0f;

const std::string WATER = "WATER";
const std::string TRAMPOLINE = "TRAMPOLINE";
const std::string CREATURE = "CREATURE";

enum class Carry { IDLE, HOP, SWIM, EAT };

// The picture of a frog carrying another creature: the fox pictures for anything but a chicken.
int carryVariant(const AI& ai, Carry what) {
    const bool fox = ai.carriedType != AIType::CHICKEN;
    switch (what) {
    case Carry::IDLE:
        return fox ? animation::CARRY_FOX_IDLE : animation::CARRY_CHICKEN_IDLE;
    case Carry::HOP:
        return fox ? animation::CARRY_FOX_HOP : animation::CARRY_CHICKEN_HOP;
    case Carry::SWIM:
        return fox ? animation::CARRY_FOX_SWIM : animation::CARRY_CHICKEN_SWIM;
    case Carry::EAT:
        return fox ? animation::CARRY_FOX_EAT : animation::CARRY_CHICKEN_EAT;
    }
    return animation::IDLE;
}

// "The carry variant of what when carrying, otherwise plain".
int carryOr(const AI& ai, Carry what, int plain) {
    return ai.carryingCreature ? carryVariant(ai, what) : plain;
}

// The sprite shows the facing: mirrored exactly while the creature faces right.
void showFacing(const AI& ai, Transform& transform) {
    transform.setFacingMirrored(!ai.facingLeft);
}

void turnAbout(AI& ai, Transform& transform) {
    ai.facingLeft = !ai.facingLeft;
    showFacing(ai, transform);
}

void faceTowards(AI& ai, Transform& transform, const Vec3& target) {
    const bool leftOfUs = transform.position.x > target.x;
    if (leftOfUs != ai.facingLeft) turnAbout(ai, transform);
}

float distance2D(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

void stopForHop(Body& body) {
    body.clearForce();
    body.velocity.x = 0.0f;
    body.velocity.y = 0.0f;
}

Vec3 feetOf(const Transform& transform, const Renderer& renderer) {
    const Vec3& p = transform.position;
    return Vec3(p.x, p.y - std::fabs(renderer.getHeight() * transform.scale.y * 0.5f), p.z);
}

// The member of the candidates a creature would go for: resting, neither eaten nor held, the
// greatest placement number, the later one on a tie. A lure that has left the level is no candidate.
Entity* bestLure(const std::vector<Entity*>& candidates) {
    Entity* best = nullptr;
    std::uint32_t bestNumber = 0;
    for (Entity* candidate : candidates) {
        if (!candidate || !candidate->active) continue;
        const Lure* lure = candidate->getComponent<Lure>();
        const Collider* collider = candidate->getComponent<Collider>();
        // A lure a creature has claimed for a throw rests where it is, but is nobody else's.
        if (!lure || !collider || lure->beingEaten || lure->grabbed || !collider->collidingWith) continue;
        if (lure->placeNum >= bestNumber) {
            best = candidate;
            bestNumber = lure->placeNum;
        }
    }
    return best;
}

// Whether a creature in state s goes for candidate instead of the lure it is after.
bool shouldSwitch(const AI& ai, AIState s, const Lure& candidate) {
    if (s == AIState::IDLE || s == AIState::WANDER) return true;
    // Without a current lure, the rules that weigh the candidate against it have nothing to
    // compare with and take the idle rule; the others (a swimming frog's) hold as they stand.
    const Lure* current = ai.targetLure ? ai.targetLure->getComponent<Lure>() : nullptr;
    if (s == AIState::EATING_LURE) {
        if (!current) return true;
        if (candidate.placeNum <= current->placeNum) return false;
        return ai.type != AIType::FOX || candidate.type == LureType::APPLE;
    }
    switch (ai.type) {
    case AIType::CHICKEN:
        return true;
    case AIType::FROG:
        return s != AIState::SWIMMING;
    case AIType::FOX:
        if (!current) return true;
        if (current->type == LureType::CORN && !current->beingEaten)
            return candidate.placeNum > current->placeNum;
        if (current->type == LureType::APPLE)
            return candidate.type == LureType::APPLE && candidate.placeNum > current->placeNum;
        return false;
    }
    return false;
}

void callScript(const AI& ai, Script::Callback Script::*callback) {
    Entity* owner = ai.getGameObject();
    if (!owner) return;
    if (Script* script = owner->getComponent<Script>()) (script->*callback)();
}

// The lure's own flags that a departing creature set are cleared: no other creature eats a lure
// that nobody is eating, and a throw that never happens leaves the lure free.
void letGoOfTarget(AI& ai, const std::vector<Entity*>& creatures) {
    Entity* target = ai.targetLure;
    ai.targetLure = nullptr;
    if (!target) return;
    Lure* lure = target->getComponent<Lure>();
    if (!lure) return;
    if (ai.state == AIState::THROWING_LURE) lure->grabbed = false;
    for (const Entity* other : creatures) {
        const AI* otherAI = other ? other->getComponent<AI>() : nullptr;
        if (otherAI && otherAI != &ai && otherAI->targetLure == target) return;
    }
    lure->beingEaten = false;
}

} // namespace

// One listed creature during its step: its parts (all but the script and the animator are
// needed), where it stands in the list, and the moves that several states share.
struct AISystem::Creature {
    AISystem& system;
    Entity* const entity;
    const std::size_t index;
    AI* const ai;
    Body* const body;
    Collider* const collider;
    Renderer* const renderer;
    Transform* const transform;
    Animator* const animator;
    const AIType type;
    const bool frog;

    Creature(AISystem& owner, Entity* e, std::size_t at)
        : system(owner), entity(e), index(at), ai(e->getComponent<AI>()), body(e->getComponent<Body>()),
          collider(e->getComponent<Collider>()), renderer(e->getComponent<Renderer>()),
          transform(e->getComponent<Transform>()), animator(e->getComponent<Animator>()),
          type(ai ? ai->type : AIType::CHICKEN), frog(type == AIType::FROG) {}

    bool complete() const { return ai && body && collider && renderer && transform; }
    // A frog without an animator never waits for an animation.
    bool animEnded() const { return !animator || animator->hasAnimEnded(); }
    int frameIndex() const { return animator ? animator->controller.frameIndex : -1; }

    // Script callbacks run inside changeState and may destroy this creature: once it has left
    // the list it is not touched again.
    bool gone() const { return !system.isListedAt(index, entity); }
    bool enter(AIState s) {
        system.changeState(s, *ai);
        return !gone();
    }
    void puff(const char* prefab) { system.world->spawnParticle(*entity, prefab); }
    // A walk or wander that ends in a dust stop.
    bool stopToIdle() {
        if (!enter(AIState::IDLE)) return false;
        puff("PS_Run_Stop");
        return true;
    }
    // A frog that finds itself in water dives in with a splash.
    bool dive() {
        if (!enter(AIState::SWIMMING)) return false;
        system.world->playSound(sound_INGAME_FROG_diveinwater);
        system.world->spawnParticleAt(transform->position, "PS_Bubbles");
        return true;
    }
    bool overlaps(const std::string& layer) {
        return system.world->isIntersectingCollisionLayer(*collider, layer) != nullptr;
    }
    void dropTarget() { ai->targetLure = nullptr; }
    void destroyLure(Entity* lure) {
        if (lure) system.world->destroy(lure);
    }
    // The two sounds at the end of a meal.
    void eatingSounds() {
        CreatureWorld& world = *system.world;
        if (type == AIType::CHICKEN) {
            world.playSound(sound_INGAME_CHICKEN_eat);
            world.playSound(sound_INGAME_CHICKEN_happy);
        } else if (type == AIType::FOX) {
            world.playSound(sound_INGAME_FOX_eat);
            world.playSound(sound_INGAME_FOX_happy);
        } else {
            world.playSound(sound_INGAME_FOX_eat);
            world.playSound(34); // the frog's slot without a track
        }
    }
    void frogHop(float side, float extraUp) {
        stopForHop(*body);
        system.world->hop(*entity, !ai->facingLeft, side, extraUp);
        ai->nextHopTime += ai->stateDelay;
    }
};

AISystem::AISystem() : world(std::make_unique<CreatureWorld>()) {
    instance = this;
}

AISystem::~AISystem() {
    if (instance == this) instance = nullptr;
}

AISystem* AISystem::get() {
    return instance;
}

void AISystem::setWorld(std::unique_ptr<CreatureWorld> replacement) {
    world = replacement ? std::move(replacement) : std::make_unique<CreatureWorld>();
}

void AISystem::resetHopSpeedsForTests() {
    wanderHopSpeed = lureHopSpeed = waterExitHopSpeed = -1.0f;
}

void AISystem::update(float dt, int* steps) {
    (void)dt;
    ProfileScope scope(getName(), true);
    if (!updateEnabled || !steps || !isPlaying()) return;
    for (int s = 0; s < *steps; ++s)
        step();
}

void AISystem::step() {
    if (!updateEnabled) return;
    ++walking;
    // The size is read again after every creature: a creature listed during the walk gets its
    // step too, and a removed one leaves a null entry so that nothing shifts under the index.
    for (std::size_t i = 0; i < creatures.size(); ++i)
        if (creatures[i]) stepCreature(i);
    --walking;
    if (walking == 0 && holes) compact();
}

void AISystem::compact() {
    creatures.erase(std::remove(creatures.begin(), creatures.end(), nullptr), creatures.end());
    holes = false;
}

void AISystem::addEntity(Entity* entity) {
    if (!entity) return;
    Creature c(*this, entity, 0);
    if (!c.complete()) {
        std::cerr << "AI system: \"" << entity->name
                  << "\" is no creature (it needs a Transform, Renderer, Collider, Body and AI); left out"
                  << std::endl;
        return;
    }
    // Listed twice it would take two steps per step.
    if (std::find(creatures.begin(), creatures.end(), entity) != creatures.end()) {
        std::cerr << "AI system: \"" << entity->name << "\" is already a listed creature" << std::endl;
        return;
    }
    showFacing(*c.ai, *c.transform);
    creatures.push_back(entity);
    ++creatureCount;
}

void AISystem::removeEntity(std::uint32_t id) {
    for (std::size_t i = 0; i < creatures.size(); ++i) {
        Entity* entity = creatures[i];
        if (!entity || entity->id != id) continue;
        if (walking > 0) {
            creatures[i] = nullptr;
            holes = true;
        } else {
            creatures.erase(creatures.begin() + static_cast<long>(i));
        }
        --creatureCount;
        if (AI* ai = entity->getComponent<AI>()) {
            if (ai->state == AIState::EATING_LURE) releaseMeal(*ai);
            letGoOfTarget(*ai, creatures);
            // A frog that leaves puts its rider down first, as a dismount does: otherwise the
            // rider stays hidden on the parked frog for the rest of the level.
            if (ai->carryingCreature) putDownRider(*entity, *ai);
        }
        // A carried creature that leaves gets off its frog, so a dismount never drops it back in.
        if (Entity* frog = entity->parent) {
            AI* frogAI = frog->getComponent<AI>();
            if (frogAI && frogAI->carryingCreature) {
                auto& kids = frog->children;
                kids.erase(std::remove(kids.begin(), kids.end(), entity), kids.end());
                entity->parent = nullptr;
                frogAI->carryingCreature = false;
            }
        }
        return;
    }
}

void AISystem::clearEntities() {
    if (walking > 0) {
        std::fill(creatures.begin(), creatures.end(), nullptr);
        holes = true;
    } else {
        creatures.clear();
    }
    creatureCount = 0;
}

void AISystem::releaseLure(const Entity* lure) {
    if (!lure) return;
    for (Entity* entity : creatures) {
        if (!entity) continue;
        AI* ai = entity->getComponent<AI>();
        if (ai && ai->targetLure == lure) ai->targetLure = nullptr;
    }
}

void AISystem::releaseRider(Entity* carrier) {
    AI* ai = carrier ? carrier->getComponent<AI>() : nullptr;
    if (ai && ai->carryingCreature) putDownRider(*carrier, *ai);
}

void AISystem::releaseMeal(AI& ai) {
    Entity* meal = ai.targetLure;
    ai.targetLure = nullptr;
    if (!meal) return;
    Lure* lure = meal->getComponent<Lure>();
    if (!lure) return;
    for (const Entity* other : creatures) {
        const AI* otherAI = other ? other->getComponent<AI>() : nullptr;
        if (otherAI && otherAI != &ai && otherAI->targetLure == meal &&
            otherAI->state == AIState::EATING_LURE)
            return;
    }
    lure->beingEaten = false;
    // A frog hides what it gulps; a gulp cut short shows the lure again.
    if (ai.type == AIType::FROG && meal->active)
        if (Renderer* renderer = meal->getComponent<Renderer>()) renderer->setActive(true);
}

void AISystem::setCreatureToRestInPeace(Entity* entity) {
    if (!entity) return;
    AI* ai = entity->getComponent<AI>();
    if (!ai) {
        std::cerr << "AI system: \"" << entity->name << "\" has no AI and cannot die" << std::endl;
        return;
    }
    // The rider gets off first: it would otherwise turn with the dying frog and stay turned.
    if (ai->carryingCreature) putDownRider(*entity, *ai);
    changeState(AIState::DYING, *ai);
    world->leaveSimulation(*entity);
}

void AISystem::changeState(AIState newState, AI& ai) {
    const AIState previous = ai.state;
    if (previous == AIState::EATING_LURE && newState != AIState::EATING_LURE) releaseMeal(ai);
    const std::uint32_t change = ++ai.stateChanges;
    Entity* entity = ai.getGameObject();
    Renderer* renderer = entity ? entity->getComponent<Renderer>() : nullptr;
    Transform* transform = entity ? entity->getComponent<Transform>() : nullptr;
    Collider* collider = entity ? entity->getComponent<Collider>() : nullptr;
    auto show = [&](int textureState) {
        if (renderer) renderer->setTextureState(textureState);
    };
    auto finishedEating = [&] {
        if (previous == AIState::EATING_LURE) callScript(ai, &Script::onAIFinishedEating);
    };
    // A walking creature shows its walk, a carrying frog its hop; a lone frog keeps its picture.
    auto walkPicture = [&] {
        if (ai.carryingCreature) {
            show(carryVariant(ai, Carry::HOP));
        } else if (ai.type != AIType::FROG) {
            show(animation::WALK);
            world->playSound(sound_INGAME_CHICKEN_footsteps);
        }
    };

    switch (newState) {
    case AIState::IDLE:
        ai.stateDuration = getRandomFloat(ai.minIdleTime, ai.maxIdleTime);
        if (previous != AIState::SWIMMING) show(carryOr(ai, Carry::IDLE, animation::IDLE));
        finishedEating();
        break;
    case AIState::WANDER:
        ai.stateDuration = getRandomFloat(ai.minWanderTime, ai.maxWanderTime);
        walkPicture();
        if (transform) turnAbout(ai, *transform);
        finishedEating();
        break;
    case AIState::WALKING_TO_LURE:
        walkPicture();
        finishedEating();
        callScript(ai, &Script::onAIDetectedLure);
        world->playSound(sound_INGAME_notice_lure);
        break;
    case AIState::EATING_LURE: {
        if (ai.type == AIType::FROG) {
            ai.stateDuration = FROG_EAT_TIME;
            if (collider && world->isIntersectingCollisionLayer(*collider, WATER)) {
                if (!ai.carryingCreature)
                    show(animation::SWIM_EAT);
                else
                    show(ai.carriedType == AIType::CHICKEN ? animation::SWIM_CHICKEN_EAT
                                                           : animation::SWIM_FOX_EAT);
            } else {
                show(carryOr(ai, Carry::EAT, animation::EAT));
            }
        } else {
            ai.stateDuration = ai.eatTime;
            show(animation::EAT);
        }
        callScript(ai, &Script::onAIStartedEating);
        const Transform* lureAt = ai.targetLure ? ai.targetLure->getComponent<Transform>() : nullptr;
        if (ai.type == AIType::CHICKEN) {
            world->playSound(sound_INGAME_CHICKEN_eat);
            if (lureAt) world->spawnParticleAt(lureAt->position, "PS_Kernel");
        } else if (ai.type == AIType::FOX) {
            world->playSound(sound_INGAME_FOX_eat);
            if (lureAt) world->spawnParticleAt(lureAt->position, "PS_Apple");
        } else {
            world->playSound(sound_INGAME_FROG_eat);
        }
        break;
    }
    case AIState::THROWING_LURE:
        ai.stateDuration = ai.throwTime;
        show(animation::THROW_LURE);
        break;
    case AIState::LAUGHING:
        ai.stateDuration = ai.laughTime;
        show(animation::LAUGH);
        break;
    case AIState::SINGING:
        ai.stateDuration = ai.maxIdleTime;
        show(animation::SING);
        break;
    case AIState::SWIMMING:
        ai.stateDuration = ai.maxIdleTime;
        show(carryOr(ai, Carry::SWIM, animation::SWIM));
        world->playSound(sound_INGAME_FROG_swimstroke);
        break;
    case AIState::RIDING:
    case AIState::DISMOUNT:
        break;
    case AIState::DYING:
        ai.stateDuration = ai.dyingTime;
        // A creature drawn without a dying picture (the frogs) keeps its own instead of an
        // empty texture.
        show(!renderer || renderer->getTextureFile(animation::DIE)
                 ? animation::DIE
                 : carryOr(ai, Carry::IDLE, animation::IDLE));
        world->playSound(ai.type == AIType::CHICKEN ? sound_INGAME_CHICKEN_die
                         : ai.type == AIType::FOX   ? sound_INGAME_FOX_die
                                                    : sound_INGAME_FROG_death);
        break;
    }
    // A script callback above may have changed the state itself; that change stands.
    if (ai.stateChanges != change) return;
    ai.state = newState;
    ai.stateTime = 0.0f;
    ai.lastEffectTime = 0.0f;
}

void AISystem::stepCreature(std::size_t index) {
    Creature c(*this, creatures[index], index);
    if (!c.complete()) return; // a part was removed in the editor
    AI& ai = *c.ai;
    // A carrier switched off (a script's setActive(false)) lets its rider off rather than hide
    // it; a creature that rides is inactive itself and keeps its own.
    if (ai.carryingCreature && !c.entity->active && !c.entity->parent) {
        putDownRider(*c.entity, ai);
        if (c.gone()) return;
    }
    const AIState s = ai.state;
    if (s != AIState::THROWING_LURE && s != AIState::LAUGHING && !detectLures(c, s)) return;
    bounceOnTrampoline(c);
    // The logic of the state the step began in, even when the detection has changed it since.
    if (!runState(c, s) || c.gone()) return;
    c.ai->updateDetectionBox(c.transform->position, c.transform->rotation);
    if (c.frog) c.ai->updateSingBox(c.transform->position);
}

bool AISystem::detectLures(Creature& c, AIState begunIn) {
    AI& ai = *c.ai;
    candidates.clear();
    for (std::size_t n = 0; n < ai.luresToFind.size(); ++n) {
        if (!world->intersectLayer(ai.detectionBox, ai.luresToFind[n], &candidates)) continue;
        Entity* best = bestLure(candidates);
        if (!best || best == ai.targetLure) continue;
        const Lure& candidate = *best->getComponent<Lure>();
        if (!shouldSwitch(ai, begunIn, candidate)) continue;
        world->playSound(sound_INGAME_notice_lure);
        if (!c.enter(AIState::WALKING_TO_LURE)) return false;
        // Leaving a meal has let its lure go.
        ai.targetLure = best->active ? best : nullptr;
    }
    return true;
}

// The collision system clears collidingWith once the creature is off the trampoline.
void AISystem::bounceOnTrampoline(Creature& c) {
    Collider& collider = *c.collider;
    Entity* trampoline = world->isIntersectingCollisionLayer(collider, TRAMPOLINE);
    if (!trampoline || trampoline == collider.collidingWith) return;
    AI& ai = *c.ai;
    Renderer& renderer = *c.renderer;
    collider.collidingWith = trampoline;
    renderer.setTextureState(animation::JUMP);
    if (c.type == AIType::CHICKEN) {
        world->bounce(*c.entity, CHICKEN_BOUNCE);
    } else if (c.type == AIType::FOX) {
        world->bounce(*c.entity, BOUNCE);
    } else {
        if (ai.carryingCreature) {
            renderer.setTextureState(carryVariant(ai, Carry::HOP));
            world->bounce(*c.entity, LOADED_FROG_BOUNCE);
        } else {
            world->bounce(*c.entity, BOUNCE);
        }
        world->playSound(sound_INGAME_FROG_jump);
    }
    world->spawnParticleAt(feetOf(*c.transform, renderer), "PS_LEAF_FLY");
    world->playSound(sound_INGAME_bounce);
}

bool AISystem::runState(Creature& c, AIState s) {
    switch (s) {
    case AIState::IDLE:
        return idling(c);
    case AIState::WANDER:
        return c.frog ? frogWandering(c) : wandering(c);
    case AIState::WALKING_TO_LURE:
        return walkingToLure(c);
    case AIState::EATING_LURE:
        return eatingLure(c);
    case AIState::THROWING_LURE:
        return throwingLure(c);
    case AIState::LAUGHING:
        return laughing(c);
    case AIState::SINGING:
        return singing(c);
    case AIState::SWIMMING:
        return swimming(c);
    case AIState::RIDING:
        return true; // nothing rides on its own account
    case AIState::DISMOUNT:
        return dismounting(c);
    case AIState::DYING:
        return dying(c);
    }
    return true;
}

bool AISystem::idling(Creature& c) {
    AI& ai = *c.ai;
    if (ai.stateTime >= ai.stateDuration) {
        if (!c.enter(AIState::WANDER)) return false;
        c.puff("PS_Run_Dust");
        return true;
    }
    if (c.frog && c.overlaps(WATER) && !c.dive()) return false;
    ai.stateTime += STEP;
    return true;
}

bool AISystem::wandering(Creature& c) {
    AI& ai = *c.ai;
    if (ai.stateTime >= ai.stateDuration) return c.stopToIdle();
    const float before = ai.stateTime;
    ai.stateTime += STEP;
    if (before - ai.lastEffectTime >= PUFF_INTERVAL) {
        c.puff("PS_Run_Dust");
        ai.lastEffectTime = ai.stateTime;
    }
    if (!world->hasGroundAhead(c.transform->position.x, c.collider->box.width, c.collider->collidingWith,
                               ai.facingLeft))
        return c.stopToIdle();
    world->walk(ai.facingLeft, *c.body);
    return true;
}

// A frog wanders in hops, each when the last one's delay has passed and there is ground ahead;
// otherwise it waits.
bool AISystem::frogWandering(Creature& c) {
    AI& ai = *c.ai;
    Body& body = *c.body;
    const Transform& transform = *c.transform;
    if (ai.stateTime >= ai.stateDuration) {
        ai.nextHopTime = 0.0f;
        return c.stopToIdle();
    }
    const float before = ai.stateTime;
    ai.stateTime += STEP;
    if (wanderHopSpeed < 0.0f) wanderHopSpeed = body.jumpHeight * body.mass / HOP_DIVISOR;
    const float w = wanderHopSpeed;
    if (!body.airborne) c.renderer->setTextureState(carryOr(ai, Carry::IDLE, animation::IDLE));
    const float ahead = w * STEP * 2.0f;
    const float lookX = ai.facingLeft ? transform.position.x - ahead : transform.position.x + ahead;
    if (!(world->hasGroundAhead(lookX, c.collider->box.width, c.collider->collidingWith, ai.facingLeft) &&
          before > ai.nextHopTime))
        return true;
    if (c.overlaps(WATER)) return c.dive();
    if (!body.airborne) {
        c.frogHop(LAND_HOP_SIDE * w, 0.0f);
        c.puff("PS_Run_Dust");
        c.renderer->setTextureState(carryOr(ai, Carry::HOP, animation::JUMP));
    }
    return true;
}

bool AISystem::walkingToLure(Creature& c) {
    AI& ai = *c.ai;
    Entity* const target = ai.targetLure;
    Lure* lure = target ? target->getComponent<Lure>() : nullptr;
    const Transform* lureAt = target ? target->getComponent<Transform>() : nullptr;
    if (!target || !target->active || !lure || !lureAt || lure->grabbed ||
        (c.type == AIType::FOX && lure->beingEaten)) {
        c.dropTarget();
        return c.stopToIdle();
    }
    Transform& transform = *c.transform;
    const float d = distance2D(transform.position, lureAt->position);
    faceTowards(ai, transform, lureAt->position);
    if (d <= (c.frog ? FROG_REACH : REACH)) return reachLure(c, *lure);
    if (!c.frog) world->walk(ai.facingLeft, *c.body);
    jumpOnTheWay(c, *target);
    if (c.frog) return frogHopToLure(c, d);
    return true;
}

// Within reach and on the ground, a creature eats what it likes and claims the rest for a throw.
bool AISystem::reachLure(Creature& c, Lure& lure) {
    if (c.body->airborne) return true;
    const bool eats =
        c.type == AIType::CHICKEN || lure.type == LureType::APPLE || (c.frog && lure.type == LureType::FLY);
    if (eats) {
        lure.beingEaten = true;
        return c.enter(AIState::EATING_LURE);
    }
    lure.grabbed = true;
    return c.enter(AIState::THROWING_LURE);
}

// A fox jumps up to a lure resting on higher ground above it; a chicken or fox at the end of its
// ground jumps off it.
void AISystem::jumpOnTheWay(Creature& c, const Entity& target) {
    Collider& collider = *c.collider;
    Entity* ground = collider.collidingWith;
    if (!ground) return;
    const Body& body = *c.body;
    Renderer& renderer = *c.renderer;
    const Transform& transform = *c.transform;
    const float x = transform.position.x;
    if (world->isWithinGround(x, collider.box.width, ground)) {
        if (c.type != AIType::FOX) return;
        const Collider* lureCollider = target.getComponent<Collider>();
        const Transform* lureAt = target.getComponent<Transform>();
        Entity* lureGround = lureCollider ? lureCollider->collidingWith : nullptr;
        if (lureGround && world->isWithinGround(x, 0.0f, lureGround) &&
            lureAt->position.y > transform.position.y && !body.airborne) {
            collider.collidingWith = nullptr;
            renderer.setTextureState(animation::JUMP);
            world->jump(*c.entity);
        }
    } else if (!body.airborne) {
        collider.collidingWith = nullptr;
        if (c.type == AIType::CHICKEN) {
            renderer.setTextureState(animation::JUMP);
            world->jump(*c.entity);
            world->playSound(sound_INGAME_CHICKEN_flap);
        } else if (c.type == AIType::FOX) {
            renderer.setTextureState(animation::JUMP);
            world->jump(*c.entity);
            world->playSound(sound_INGAME_FOX_jump);
        }
    }
}

// A frog beyond its reach dives into water on its way, or hops toward the lure.
bool AISystem::frogHopToLure(Creature& c, float distance) {
    if (c.overlaps(WATER)) {
        if (!c.enter(AIState::SWIMMING)) return false;
        world->spawnParticleAt(c.transform->position, "PS_Bubbles");
        return true;
    }
    Body& body = *c.body;
    if (body.airborne) return true;
    c.renderer->setTextureState(carryOr(*c.ai, Carry::HOP, animation::JUMP));
    if (lureHopSpeed < 0.0f) lureHopSpeed = std::min(distance, body.jumpHeight) * body.mass / HOP_DIVISOR;
    c.frogHop(LAND_HOP_SIDE * lureHopSpeed, 0.0f);
    c.puff("PS_Run_Dust");
    world->playSound(sound_INGAME_FOX_jump);
    return true;
}

bool AISystem::eatingLure(Creature& c) {
    AI& ai = *c.ai;
    Entity* const target = ai.targetLure;
    if (ai.stateTime >= ai.stateDuration) {
        c.dropTarget();
        c.destroyLure(target);
        if (c.gone()) return false;
        if (!c.enter(AIState::IDLE)) return false;
        c.eatingSounds();
    } else if (!target || !target->active) {
        c.dropTarget();
        // A frog finishes the gulp it has begun before it idles.
        if (!c.frog || c.animEnded()) {
            if (!c.enter(AIState::IDLE)) return false;
            c.eatingSounds();
        }
    } else {
        const float before = ai.stateTime;
        ai.stateTime += STEP;
        if (c.frog) {
            if (c.frameIndex() == 2)
                if (Renderer* lureRenderer = target->getComponent<Renderer>()) lureRenderer->setActive(false);
        } else if (before - ai.lastEffectTime >= EAT_EFFECT_INTERVAL) {
            const Transform* lureAt = target->getComponent<Transform>();
            const bool chicken = c.type == AIType::CHICKEN;
            world->playSound(chicken ? sound_INGAME_CHICKEN_eat : sound_INGAME_FOX_eat);
            if (lureAt) world->spawnParticleAt(lureAt->position, chicken ? "PS_Kernel" : "PS_Apple");
            ai.lastEffectTime = ai.stateTime;
        }
    }
    return true;
}

bool AISystem::throwingLure(Creature& c) {
    AI& ai = *c.ai;
    Entity* const target = ai.targetLure;
    // The creature's claim is the grabbed flag on a resting lure. The glove takes a lure by
    // switching its collider off and lets go by clearing the flag: either way the lure is
    // no longer the creature's to throw, and it throws nothing.
    const Lure* claimed = target ? target->getComponent<Lure>() : nullptr;
    const Collider* claimedCollider = target ? target->getComponent<Collider>() : nullptr;
    if (target &&
        (!target->active || !claimed || !claimed->grabbed || !claimedCollider || !claimedCollider->active))
        c.dropTarget();
    if (ai.stateTime >= ai.stateDuration) {
        if (Entity* thrown = ai.targetLure) {
            if (Body* lureBody = thrown->getComponent<Body>())
                world->throwBody(*lureBody, THROW_STRENGTH, ai.facingLeft);
            if (Lure* lure = thrown->getComponent<Lure>()) {
                lure->grabbed = false;
                lure->landed = false;
            }
        }
        c.dropTarget();
        return c.enter(AIState::LAUGHING);
    }
    ai.stateTime += STEP;
    return true;
}

bool AISystem::laughing(Creature& c) {
    AI& ai = *c.ai;
    if (ai.stateTime >= ai.stateDuration) return c.enter(AIState::IDLE);
    ai.stateTime += STEP;
    return true;
}

// The glove starts a song by writing the state alone: the first step shows it properly. The
// song's time runs at two steps per step.
bool AISystem::singing(Creature& c) {
    AI& ai = *c.ai;
    if (c.renderer->getTextureState() != animation::SING) {
        if (!c.enter(AIState::SINGING)) return false;
    } else if (ai.stateTime >= ai.stateDuration) {
        if (!c.enter(AIState::IDLE)) return false;
    } else {
        ai.stateTime += STEP;
    }
    if (!ai.carryingCreature && !pickUpRider(c)) return false;
    ai.stateTime += STEP;
    return true;
}

// A singing frog that carries nothing picks up a creature in its sing box, or sings a note now
// and then.
bool AISystem::pickUpRider(Creature& c) {
    AI& ai = *c.ai;
    Entity* const entity = c.entity;
    const Vec3& p = c.transform->position;
    singers.clear();
    world->intersectLayer(ai.singBox, CREATURE, &singers);
    // The last one overlapping that can ride: never the frog itself, the frog that
    // carries it, or a creature that already rides.
    Entity* rider = nullptr;
    for (auto it = singers.rbegin(); it != singers.rend() && !rider; ++it) {
        Entity* candidate = *it;
        if (!candidate || candidate == entity || candidate->parent || !candidate->getComponent<AI>())
            continue;
        bool ancestor = false;
        for (const Entity* up = entity->parent; up && !ancestor; up = up->parent)
            ancestor = up == candidate;
        if (!ancestor) rider = candidate;
    }
    if (rider && entity->addChild(rider)) {
        rider->active = false;
        ai.carriedType = rider->getComponent<AI>()->type;
        ai.carryingCreature = true;
        c.renderer->setTextureState(carryVariant(ai, Carry::IDLE));
        world->spawnParticleAt(p, "STAR_BURST");
        world->playSound(sound_INGAME_FROG_mounting);
        return c.enter(AIState::WANDER);
    }
    if (ai.stateTime - ai.lastEffectTime >= PUFF_INTERVAL) {
        world->spawnParticleAt(Vec3(p.x + (ai.facingLeft ? -70.0f : 70.0f), p.y + 70.0f, p.z), "PS_Note");
        ai.lastEffectTime = ai.stateTime;
    }
    return true;
}

bool AISystem::swimming(Creature& c) {
    AI& ai = *c.ai;
    Renderer& renderer = *c.renderer;
    const Transform& transform = *c.transform;
    if (!c.overlaps(WATER)) {
        renderer.setTextureState(carryOr(ai, Carry::HOP, animation::WALK));
        return c.enter(AIState::IDLE);
    }
    if (world->hasGroundAhead(transform.position.x, c.collider->box.width, c.collider->collidingWith,
                              ai.facingLeft)) {
        swimAfterLure(c);
        return true;
    }
    Body& body = *c.body;
    if (body.airborne) return true;
    // The end of the water: out with a big hop.
    if (waterExitHopSpeed < 0.0f) waterExitHopSpeed = body.mass * body.jumpHeight / HOP_DIVISOR;
    c.frogHop(WATER_EXIT_SIDE * waterExitHopSpeed, WATER_EXIT_UP);
    const Vec3& p = transform.position;
    world->spawnParticleAt(Vec3(p.x, p.y + 40.0f, p.z), "PS_Water_Drop");
    renderer.setTextureState(carryOr(ai, Carry::HOP, animation::WALK));
    return c.enter(AIState::IDLE);
}

// Swimming with water ahead: on its own, or toward the lure, which a frog eats in the water
// without a meal of its own.
void AISystem::swimAfterLure(Creature& c) {
    AI& ai = *c.ai;
    Renderer& renderer = *c.renderer;
    Transform& transform = *c.transform;
    Entity* const target = ai.targetLure;
    Lure* lure = target ? target->getComponent<Lure>() : nullptr;
    const Transform* lureAt = target ? target->getComponent<Transform>() : nullptr;
    if (!target) {
        const int tex = renderer.getTextureState();
        const bool swimming = ai.carryingCreature
                                  ? tex == animation::CARRY_CHICKEN_SWIM || tex == animation::CARRY_FOX_SWIM
                                  : tex == animation::SWIM;
        if (swimming) {
            world->walk(ai.facingLeft, *c.body);
        } else if (c.animEnded()) {
            world->playSound(sound_INGAME_FOX_eat);
            world->playSound(34);
            renderer.setTextureState(carryOr(ai, Carry::SWIM, animation::SWIM));
        }
    } else if (!target->active) {
        c.dropTarget();
        c.destroyLure(target);
    } else if (!lure || !lureAt || lure->grabbed) {
        c.dropTarget();
    } else {
        faceTowards(ai, transform, lureAt->position);
        if (distance2D(transform.position, lureAt->position) < SWIM_EAT_DISTANCE) {
            const int eat = !ai.carryingCreature                ? animation::SWIM_EAT
                            : ai.carriedType == AIType::CHICKEN ? animation::SWIM_CHICKEN_EAT
                                                                : animation::SWIM_FOX_EAT;
            if (renderer.getTextureState() != eat) renderer.setTextureState(eat);
            if (c.frameIndex() == 1) {
                c.dropTarget();
                c.destroyLure(target);
            }
        } else {
            world->walk(ai.facingLeft, *c.body);
        }
    }
}

bool AISystem::dismounting(Creature& c) {
    if (putDownRider(*c.entity, *c.ai) && c.gone()) return false;
    // Without a rider there is nothing to drop; the frog still gets back on its way.
    return c.enter(AIState::WANDER);
}

bool AISystem::putDownRider(Entity& frog, AI& frogAI) {
    // The rider is the first child that is a creature; other children stay where they are.
    auto& kids = frog.children;
    auto riding = std::find_if(kids.begin(), kids.end(),
                               [](const Entity* kid) { return kid && kid->getComponent<AI>(); });
    Entity* rider = riding == kids.end() ? nullptr : *riding;
    if (rider) kids.erase(riding);
    frogAI.carryingCreature = false;
    if (!rider) return false;
    const Transform* frogAt = frog.getComponent<Transform>();
    const Vec3 p = frogAt ? frogAt->position : Vec3();
    const Vec3 drop(p.x + (frogAI.facingLeft ? 20.0f : -20.0f), p.y + 15.0f, p.z);
    rider->active = true;
    rider->parent = nullptr;
    if (Body* riderBody = rider->getComponent<Body>()) {
        riderBody->clearForce();
        riderBody->velocity = Vec3();
    }
    // Upright and shown, whatever the frog's fall, a dying turn or a script did to it on board.
    if (Transform* riderAt = rider->getComponent<Transform>()) {
        riderAt->setPosition(drop);
        riderAt->setRotation(0.0f);
    }
    if (Renderer* riderLooks = rider->getComponent<Renderer>()) riderLooks->setActive(true);
    if (AI* riderAI = rider->getComponent<AI>()) changeState(AIState::WANDER, *riderAI);
    return true;
}

bool AISystem::dying(Creature& c) {
    AI& ai = *c.ai;
    if (ai.stateTime >= ai.stateDuration) {
        world->destroy(c.entity);
        return false;
    }
    c.transform->rotate(DYING_TURN, DYING_TURN_LIMIT);
    ai.stateTime += STEP;
    return true;
}

} // namespace ai
} // namespace tork
