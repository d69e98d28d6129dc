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

void turnAbout(AI& ai, Transform& transform) {
    ai.facingLeft = !ai.facingLeft;
    transform.scale.x = -transform.scale.x;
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
    // Without a current lure there is nothing to compare with: the idle rule.
    const Lure* current = ai.targetLure ? ai.targetLure->getComponent<Lure>() : nullptr;
    if (!current) return true;
    if (s == AIState::EATING_LURE) {
        if (candidate.placeNum <= current->placeNum) return false;
        return ai.type != AIType::FOX || candidate.type == LureType::APPLE;
    }
    switch (ai.type) {
    case AIType::CHICKEN:
        return true;
    case AIType::FROG:
        return s != AIState::SWIMMING;
    case AIType::FOX:
        if (current->type == LureType::CORN && !current->beingEaten)
            return candidate.placeNum > current->placeNum;
        if (current->type == LureType::APPLE)
            return candidate.type == LureType::APPLE && candidate.placeNum > current->placeNum;
        return false;
    }
    return false;
}

// Everything a listed creature is made of; the update needs every part but the script and
// the animator.
struct Creature {
    Entity* entity = nullptr;
    AI* ai = nullptr;
    Body* body = nullptr;
    Collider* collider = nullptr;
    Renderer* renderer = nullptr;
    Transform* transform = nullptr;
    Animator* animator = nullptr;

    explicit Creature(Entity* e)
        : entity(e), ai(e->getComponent<AI>()), body(e->getComponent<Body>()),
          collider(e->getComponent<Collider>()), renderer(e->getComponent<Renderer>()),
          transform(e->getComponent<Transform>()), animator(e->getComponent<Animator>()) {}

    bool complete() const { return ai && body && collider && renderer && transform; }
    // A frog without an animator never waits for an animation.
    bool animEnded() const { return !animator || animator->hasAnimEnded(); }
    int frameIndex() const { return animator ? animator->controller.frameIndex : -1; }
    const Vec3& position() const { return transform->position; }
};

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
    Creature c(entity);
    if (!c.complete()) {
        std::cerr << "AI system: \"" << entity->name
                  << "\" is no creature (it needs a Transform, Renderer, Collider, Body and AI); left out"
                  << std::endl;
        return;
    }
    // Listed twice it would take two steps per step, and be mirrored back.
    if (std::find(creatures.begin(), creatures.end(), entity) != creatures.end()) {
        std::cerr << "AI system: \"" << entity->name << "\" is already a listed creature" << std::endl;
        return;
    }
    const Vec3 scale = c.transform->getScale();
    c.transform->setScale(c.ai->facingLeft ? scale.x : -scale.x, scale.y);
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
        if (AI* ai = entity->getComponent<AI>()) letGoOfTarget(*ai, creatures);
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

void AISystem::setCreatureToRestInPeace(Entity* entity) {
    if (!entity) return;
    AI* ai = entity->getComponent<AI>();
    if (!ai) {
        std::cerr << "AI system: \"" << entity->name << "\" has no AI and cannot die" << std::endl;
        return;
    }
    changeState(AIState::DYING, *ai);
    world->leaveSimulation(*entity);
}

void AISystem::changeState(AIState newState, AI& ai) {
    const AIState previous = ai.state;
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
        show(animation::DIE);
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
    Entity* const entity = creatures[index];
    Creature c(entity);
    if (!c.complete()) return; // a part was removed in the editor
    AI& ai = *c.ai;
    Body& body = *c.body;
    Collider& collider = *c.collider;
    Renderer& renderer = *c.renderer;
    Transform& transform = *c.transform;
    const AIType type = ai.type;
    const bool frog = type == AIType::FROG;
    // Script callbacks run inside changeState and may destroy this creature: once it has left
    // the list it is not touched again.
    auto gone = [&] { return !isListedAt(index, entity); };
    auto enter = [&](AIState s) {
        changeState(s, ai);
        return !gone();
    };
    auto puff = [&](const char* prefab) { world->spawnParticle(*entity, prefab); };
    auto overlaps = [&](const std::string& layer) {
        return world->isIntersectingCollisionLayer(collider, layer) != nullptr;
    };
    auto dropTarget = [&] { ai.targetLure = nullptr; };
    auto destroyLure = [&](Entity* lure) {
        if (lure) world->destroy(lure);
    };
    auto eatingSounds = [&] {
        if (type == AIType::CHICKEN) {
            world->playSound(sound_INGAME_CHICKEN_eat);
            world->playSound(sound_INGAME_CHICKEN_happy);
        } else if (type == AIType::FOX) {
            world->playSound(sound_INGAME_FOX_eat);
            world->playSound(sound_INGAME_FOX_happy);
        } else {
            world->playSound(sound_INGAME_FOX_eat);
            world->playSound(34); // the frog's slot without a track
        }
    };
    auto frogHop = [&](float side, float extraUp) {
        stopForHop(body);
        world->hop(*entity, !ai.facingLeft, side, extraUp);
        ai.nextHopTime += ai.stateDelay;
    };

    const AIState s = ai.state;

    // Lure detection.
    if (s != AIState::THROWING_LURE && s != AIState::LAUGHING) {
        candidates.clear();
        for (std::size_t n = 0; n < ai.luresToFind.size(); ++n) {
            if (!world->intersectLayer(ai.detectionBox, ai.luresToFind[n], &candidates)) continue;
            Entity* best = bestLure(candidates);
            if (!best || best == ai.targetLure) continue;
            const Lure& candidate = *best->getComponent<Lure>();
            if (!shouldSwitch(ai, s, candidate)) continue;
            Entity* former = ai.targetLure;
            world->playSound(sound_INGAME_notice_lure);
            if (!enter(AIState::WALKING_TO_LURE)) return;
            ai.targetLure = best->active ? best : nullptr;
            if (s == AIState::EATING_LURE && former)
                if (Lure* formerLure = former->getComponent<Lure>()) formerLure->beingEaten = false;
        }
    }

    // Trampolines; the collision system clears collidingWith once the creature is off it.
    if (Entity* trampoline = world->isIntersectingCollisionLayer(collider, TRAMPOLINE)) {
        if (trampoline != collider.collidingWith) {
            collider.collidingWith = trampoline;
            renderer.setTextureState(animation::JUMP);
            if (type == AIType::CHICKEN) {
                world->bounce(*entity, CHICKEN_BOUNCE);
            } else if (type == AIType::FOX) {
                world->bounce(*entity, BOUNCE);
            } else {
                if (ai.carryingCreature) {
                    renderer.setTextureState(carryVariant(ai, Carry::HOP));
                    world->bounce(*entity, LOADED_FROG_BOUNCE);
                } else {
                    world->bounce(*entity, BOUNCE);
                }
                world->playSound(sound_INGAME_FROG_jump);
            }
            world->spawnParticleAt(feetOf(transform, renderer), "PS_LEAF_FLY");
            world->playSound(sound_INGAME_bounce);
        }
    }

    // The logic of the state the step began in.
    Entity* const target = ai.targetLure;
    switch (s) {
    case AIState::IDLE:
        if (ai.stateTime >= ai.stateDuration) {
            if (!enter(AIState::WANDER)) return;
            puff("PS_Run_Dust");
        } else {
            if (frog && overlaps(WATER)) {
                if (!enter(AIState::SWIMMING)) return;
                world->playSound(sound_INGAME_FROG_diveinwater);
                world->spawnParticleAt(transform.position, "PS_Bubbles");
            }
            ai.stateTime += STEP;
        }
        break;

    case AIState::WANDER:
        if (!frog) {
            if (ai.stateTime >= ai.stateDuration) {
                if (!enter(AIState::IDLE)) return;
                puff("PS_Run_Stop");
                break;
            }
            const float before = ai.stateTime;
            ai.stateTime += STEP;
            if (before - ai.lastEffectTime >= PUFF_INTERVAL) {
                puff("PS_Run_Dust");
                ai.lastEffectTime = ai.stateTime;
            }
            if (world->hasGroundAhead(transform.position.x, collider.box.width, collider.collidingWith,
                                      ai.facingLeft)) {
                world->walk(ai.facingLeft, body);
            } else {
                if (!enter(AIState::IDLE)) return;
                puff("PS_Run_Stop");
            }
        } else {
            if (ai.stateTime >= ai.stateDuration) {
                ai.nextHopTime = 0.0f;
                if (!enter(AIState::IDLE)) return;
                puff("PS_Run_Stop");
                break;
            }
            const float before = ai.stateTime;
            ai.stateTime += STEP;
            if (wanderHopSpeed < 0.0f) wanderHopSpeed = body.jumpHeight * body.mass / HOP_DIVISOR;
            const float w = wanderHopSpeed;
            if (!body.airborne) renderer.setTextureState(carryOr(ai, Carry::IDLE, animation::IDLE));
            const float ahead = w * STEP * 2.0f;
            const float lookX = ai.facingLeft ? transform.position.x - ahead : transform.position.x + ahead;
            if (world->hasGroundAhead(lookX, collider.box.width, collider.collidingWith, ai.facingLeft) &&
                before > ai.nextHopTime) {
                if (overlaps(WATER)) {
                    if (!enter(AIState::SWIMMING)) return;
                    world->playSound(sound_INGAME_FROG_diveinwater);
                    world->spawnParticleAt(transform.position, "PS_Bubbles");
                } else if (!body.airborne) {
                    frogHop(LAND_HOP_SIDE * w, 0.0f);
                    puff("PS_Run_Dust");
                    renderer.setTextureState(carryOr(ai, Carry::HOP, animation::JUMP));
                }
            }
        }
        break;

    case AIState::WALKING_TO_LURE: {
        Lure* lure = target ? target->getComponent<Lure>() : nullptr;
        const Transform* lureAt = target ? target->getComponent<Transform>() : nullptr;
        if (!target || !target->active || !lure || !lureAt || lure->grabbed ||
            (type == AIType::FOX && lure->beingEaten)) {
            dropTarget();
            if (!enter(AIState::IDLE)) return;
            puff("PS_Run_Stop");
            break;
        }
        const float d = distance2D(transform.position, lureAt->position);
        faceTowards(ai, transform, lureAt->position);
        const float reach = frog ? FROG_REACH : REACH;
        if (d <= reach) {
            if (body.airborne) break;
            const bool eats = type == AIType::CHICKEN || lure->type == LureType::APPLE ||
                              (frog && lure->type == LureType::FLY);
            if (eats) {
                lure->beingEaten = true;
                if (!enter(AIState::EATING_LURE)) return;
            } else {
                lure->grabbed = true;
                if (!enter(AIState::THROWING_LURE)) return;
            }
            break;
        }
        if (!frog) world->walk(ai.facingLeft, body);
        if (Entity* ground = collider.collidingWith) {
            const float x = transform.position.x;
            if (world->isWithinGround(x, collider.box.width, ground)) {
                if (type == AIType::FOX) {
                    const Collider* lureCollider = target->getComponent<Collider>();
                    Entity* lureGround = lureCollider ? lureCollider->collidingWith : nullptr;
                    if (lureGround && world->isWithinGround(x, 0.0f, lureGround) &&
                        lureAt->position.y > transform.position.y && !body.airborne) {
                        collider.collidingWith = nullptr;
                        renderer.setTextureState(animation::JUMP);
                        world->jump(*entity);
                    }
                }
            } else if (!body.airborne) {
                collider.collidingWith = nullptr;
                if (type == AIType::CHICKEN) {
                    renderer.setTextureState(animation::JUMP);
                    world->jump(*entity);
                    world->playSound(sound_INGAME_CHICKEN_flap);
                } else if (type == AIType::FOX) {
                    renderer.setTextureState(animation::JUMP);
                    world->jump(*entity);
                    world->playSound(sound_INGAME_FOX_jump);
                }
            }
        }
        if (frog) {
            if (overlaps(WATER)) {
                if (!enter(AIState::SWIMMING)) return;
                world->spawnParticleAt(transform.position, "PS_Bubbles");
            } else if (!body.airborne) {
                renderer.setTextureState(carryOr(ai, Carry::HOP, animation::JUMP));
                if (lureHopSpeed < 0.0f)
                    lureHopSpeed = std::min(d, body.jumpHeight) * body.mass / HOP_DIVISOR;
                frogHop(LAND_HOP_SIDE * lureHopSpeed, 0.0f);
                puff("PS_Run_Dust");
                world->playSound(sound_INGAME_FOX_jump);
            }
        }
        break;
    }

    case AIState::EATING_LURE:
        if (ai.stateTime >= ai.stateDuration) {
            dropTarget();
            destroyLure(target);
            if (gone()) return;
            if (!enter(AIState::IDLE)) return;
            eatingSounds();
        } else if (!target || !target->active) {
            dropTarget();
            // A frog finishes the gulp it has begun before it idles.
            if (!frog || c.animEnded()) {
                if (!enter(AIState::IDLE)) return;
                eatingSounds();
            }
        } else {
            const float before = ai.stateTime;
            ai.stateTime += STEP;
            if (frog) {
                if (c.frameIndex() == 2)
                    if (Renderer* lureRenderer = target->getComponent<Renderer>())
                        lureRenderer->setActive(false);
            } else if (before - ai.lastEffectTime >= EAT_EFFECT_INTERVAL) {
                const Transform* lureAt = target->getComponent<Transform>();
                const bool chicken = type == AIType::CHICKEN;
                world->playSound(chicken ? sound_INGAME_CHICKEN_eat : sound_INGAME_FOX_eat);
                if (lureAt) world->spawnParticleAt(lureAt->position, chicken ? "PS_Kernel" : "PS_Apple");
                ai.lastEffectTime = ai.stateTime;
            }
        }
        break;

    case AIState::THROWING_LURE: {
        // The creature's claim is the grabbed flag on a resting lure. The glove takes a lure by
        // switching its collider off and lets go by clearing the flag: either way the lure is
        // no longer the creature's to throw, and it throws nothing.
        const Lure* claimed = target ? target->getComponent<Lure>() : nullptr;
        const Collider* claimedCollider = target ? target->getComponent<Collider>() : nullptr;
        if (target && (!target->active || !claimed || !claimed->grabbed || !claimedCollider ||
                       !claimedCollider->active))
            dropTarget();
        if (ai.stateTime >= ai.stateDuration) {
            if (Entity* thrown = ai.targetLure) {
                if (Body* lureBody = thrown->getComponent<Body>())
                    world->throwBody(*lureBody, THROW_STRENGTH, ai.facingLeft);
                if (Lure* lure = thrown->getComponent<Lure>()) {
                    lure->grabbed = false;
                    lure->landed = false;
                }
            }
            dropTarget();
            if (!enter(AIState::LAUGHING)) return;
        } else {
            ai.stateTime += STEP;
        }
        break;
    }

    case AIState::LAUGHING:
        if (ai.stateTime >= ai.stateDuration) {
            if (!enter(AIState::IDLE)) return;
        } else {
            ai.stateTime += STEP;
        }
        break;

    case AIState::SINGING: {
        if (renderer.getTextureState() != animation::SING) {
            if (!enter(AIState::SINGING)) return;
        } else if (ai.stateTime >= ai.stateDuration) {
            if (!enter(AIState::IDLE)) return;
        } else {
            ai.stateTime += STEP;
        }
        if (!ai.carryingCreature) {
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
                renderer.setTextureState(carryVariant(ai, Carry::IDLE));
                world->spawnParticleAt(transform.position, "STAR_BURST");
                world->playSound(sound_INGAME_FROG_mounting);
                if (!enter(AIState::WANDER)) return;
            } else if (ai.stateTime - ai.lastEffectTime >= PUFF_INTERVAL) {
                const Vec3& p = transform.position;
                world->spawnParticleAt(Vec3(p.x + (ai.facingLeft ? -70.0f : 70.0f), p.y + 70.0f, p.z),
                                       "PS_Note");
                ai.lastEffectTime = ai.stateTime;
            }
        }
        ai.stateTime += STEP;
        break;
    }

    case AIState::SWIMMING: {
        if (!overlaps(WATER)) {
            renderer.setTextureState(carryOr(ai, Carry::HOP, animation::WALK));
            if (!enter(AIState::IDLE)) return;
            break;
        }
        if (world->hasGroundAhead(transform.position.x, collider.box.width, collider.collidingWith,
                                  ai.facingLeft)) {
            Lure* lure = target ? target->getComponent<Lure>() : nullptr;
            const Transform* lureAt = target ? target->getComponent<Transform>() : nullptr;
            if (!target) {
                const int tex = renderer.getTextureState();
                const bool swimming = ai.carryingCreature ? tex == animation::CARRY_CHICKEN_SWIM ||
                                                                tex == animation::CARRY_FOX_SWIM
                                                          : tex == animation::SWIM;
                if (swimming) {
                    world->walk(ai.facingLeft, body);
                } else if (c.animEnded()) {
                    world->playSound(sound_INGAME_FOX_eat);
                    world->playSound(34);
                    renderer.setTextureState(carryOr(ai, Carry::SWIM, animation::SWIM));
                }
            } else if (!target->active) {
                dropTarget();
                destroyLure(target);
            } else if (!lure || !lureAt || lure->grabbed) {
                dropTarget();
            } else {
                faceTowards(ai, transform, lureAt->position);
                if (distance2D(transform.position, lureAt->position) < SWIM_EAT_DISTANCE) {
                    const int eat = !ai.carryingCreature                ? animation::SWIM_EAT
                                    : ai.carriedType == AIType::CHICKEN ? animation::SWIM_CHICKEN_EAT
                                                                        : animation::SWIM_FOX_EAT;
                    if (renderer.getTextureState() != eat) renderer.setTextureState(eat);
                    if (c.frameIndex() == 1) {
                        dropTarget();
                        destroyLure(target);
                    }
                } else {
                    world->walk(ai.facingLeft, body);
                }
            }
        } else if (!body.airborne) {
            if (waterExitHopSpeed < 0.0f) waterExitHopSpeed = body.mass * body.jumpHeight / HOP_DIVISOR;
            frogHop(WATER_EXIT_SIDE * waterExitHopSpeed, WATER_EXIT_UP);
            const Vec3& p = transform.position;
            world->spawnParticleAt(Vec3(p.x, p.y + 40.0f, p.z), "PS_Water_Drop");
            renderer.setTextureState(carryOr(ai, Carry::HOP, animation::WALK));
            if (!enter(AIState::IDLE)) return;
        }
        break;
    }

    case AIState::RIDING:
        break;

    case AIState::DISMOUNT: {
        // The rider is the first child that is a creature; other children stay where they are.
        auto& kids = entity->children;
        auto riding = std::find_if(kids.begin(), kids.end(),
                                   [](const Entity* kid) { return kid && kid->getComponent<AI>(); });
        Entity* rider = riding == kids.end() ? nullptr : *riding;
        if (rider) kids.erase(riding);
        ai.carryingCreature = false;
        if (rider) {
            const Vec3& p = transform.position;
            const Vec3 drop(p.x + (ai.facingLeft ? 20.0f : -20.0f), p.y + 15.0f, p.z);
            rider->active = true;
            rider->parent = nullptr;
            if (Body* riderBody = rider->getComponent<Body>()) {
                riderBody->clearForce();
                riderBody->velocity = Vec3();
            }
            if (Transform* riderAt = rider->getComponent<Transform>()) riderAt->setPosition(drop);
            if (AI* riderAI = rider->getComponent<AI>()) changeState(AIState::WANDER, *riderAI);
            if (gone()) return;
        }
        // Without a rider there is nothing to drop; the frog still gets back on its way.
        if (!enter(AIState::WANDER)) return;
        break;
    }

    case AIState::DYING:
        if (ai.stateTime >= ai.stateDuration) {
            world->destroy(entity);
            return;
        }
        transform.rotate(DYING_TURN, DYING_TURN_LIMIT);
        ai.stateTime += STEP;
        break;
    }

    if (gone()) return;
    ai.updateDetectionBox(transform.position, transform.rotation);
    if (frog) ai.updateSingBox(transform.position);
}

} // namespace ai
} // namespace tork
