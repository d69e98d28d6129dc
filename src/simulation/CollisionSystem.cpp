#include "simulation/CollisionSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/BoxContact.h"
#include "simulation/BoxShape.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "simulation/Manifold.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"

namespace tork {
namespace collision {

namespace {

CollisionSystem* processCollisionSystem = nullptr;

constexpr std::size_t LAYER_BUCKETS = 8;

// How far a body set onto a platform's top from above sinks into it: the contact test needs an
// overlap, and the resolution's push-out takes it back up.
constexpr float LANDING_DEPTH = 1.0f;

const char* const LANDING_EFFECT = "PS_LEAF_FLY";
const char* const SPLASH_EFFECT = "PS_Water_Drop_Small";

CollisionSystem::LayerMap freshLayers() {
    CollisionSystem::LayerMap map(LAYER_BUCKETS);
    map.max_load_factor(1.0f);
    return map;
}

} // namespace

namespace {

// Where a landing effect goes: below the entity's position by half its drawn height.
Vec3 feetOf(const Entity& entity, const Transform& transform) {
    const Renderer* renderer = entity.getComponent<Renderer>();
    const float height = renderer ? renderer->getHeight() : 0.0f;
    return Vec3(transform.position.x, transform.position.y - std::fabs(height * transform.scale.y * 0.5f),
                0.0f);
}

animation::AnimState carryVariant(const AI& ai, animation::AnimState chicken, animation::AnimState fox) {
    return ai.carriedType == AIType::CHICKEN ? chicken : fox;
}

// The picture an airborne creature shows on touching the ground.
animation::AnimState landingPicture(const AI& ai, bool onWater) {
    const AIState state = ai.getState();
    const bool carrying = ai.isCarryingCreature();
    if (state == AIState::SWIMMING && onWater)
        return carrying ? carryVariant(ai, animation::CARRY_CHICKEN_SWIM, animation::CARRY_FOX_SWIM)
                        : animation::SWIM;
    if (state == AIState::WANDER || state == AIState::WALKING_TO_LURE || state == AIState::SWIMMING)
        return carrying ? carryVariant(ai, animation::CARRY_CHICKEN_HOP, animation::CARRY_FOX_HOP)
                        : animation::WALK;
    // By what it carries now, not by the picture it had: the rider is switched off while carried,
    // so a carrying frog shown plain would lose it from view, and a frog that has put its rider
    // down would still show it on its back.
    return carrying ? carryVariant(ai, animation::CARRY_CHICKEN_IDLE, animation::CARRY_FOX_IDLE)
                    : animation::IDLE;
}

void reportRefused(const Entity& entity, const char* list, const char* missing) {
    std::cerr << "Collision: entity \"" << entity.name << "\" cannot join the " << list
              << " colliders: it has no " << missing << "; left out of collision" << std::endl;
}

} // namespace

CollisionSystem* CollisionSystem::get() {
    return processCollisionSystem;
}

CollisionSystem::CollisionSystem() : layers(freshLayers()) {
    processCollisionSystem = this;
}

CollisionSystem::~CollisionSystem() {
    if (processCollisionSystem == this) processCollisionSystem = nullptr;
}

void CollisionSystem::setEffectSpawner(EffectSpawner spawner) {
    effectSpawner = std::move(spawner);
}

void CollisionSystem::spawnEffect(const std::string& prefab, const Vec3& at) {
    if (effectSpawner) return effectSpawner(prefab, at);
    if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
        particles->spawnParticleAt(at, prefab, 0, false);
}

CollisionLayer& CollisionSystem::getLayer(const std::string& name) {
    return layers[name];
}

// --- Registration ---

void CollisionSystem::addEntity(bool isDynamic, Entity* entity, const std::string& layer) {
    if (!entity) {
        std::cerr << "Collision: cannot add a null entity" << std::endl;
        return;
    }
    const char* list = isDynamic ? "dynamic" : "static";
    if (!entity->hasComponent<Transform>()) return reportRefused(*entity, list, "Transform");
    if (!entity->hasComponent<Collider>()) return reportRefused(*entity, list, "Collider");
    Body* body = entity->getComponent<Body>();
    if (!body) return reportRefused(*entity, list, isDynamic ? "Body" : "static Body");
    if (isDynamic) {
        dynamicEntities.push_back(entity);
        dynamicParts.emplace_back(entity);
        ++dynamicCount;
        // A pooled copy starts a new life: where an earlier one stood is no place to return to.
        body->hasRestingPlace = false;
        body->restingOn = nullptr;
        body->catchesSinceStanding = 0;
        body->heldBelowLevel = false;
        // Loaded or spawned where it is: it may have been put inside a platform.
        body->justPlaced = true;
    } else {
        staticEntities.push_back(entity);
        staticParts.emplace_back(entity);
        ++staticCount;
        ++staticVersion;
    }
    layers[layer].entities.push_back(entity);
}

void CollisionSystem::removeEntity(bool isDynamic, unsigned id) {
    auto hasId = [id](const Entity* e) { return e && e->id == id; };
    std::vector<Entity*>& list = isDynamic ? dynamicEntities : staticEntities;
    auto it = std::find_if(list.begin(), list.end(), hasId);
    if (it != list.end()) {
        const std::ptrdiff_t index = it - list.begin();
        std::vector<EntityParts>& parts = isDynamic ? dynamicParts : staticParts;
        parts.erase(parts.begin() + index);
        list.erase(it);
        --(isDynamic ? dynamicCount : staticCount);
        if (!isDynamic) ++staticVersion;
        // Every later entry moved down by one; so does a walk at or past the removed one.
        std::ptrdiff_t& walk = isDynamic ? dynamicWalk : staticWalk;
        if ((isDynamic ? walkingDynamic : walkingStatic) && index <= walk) --walk;
    }
    for (auto& layer : layers) {
        std::vector<Entity*>& members = layer.second.entities;
        auto member = std::find_if(members.begin(), members.end(), hasId);
        if (member != members.end()) members.erase(member);
    }
}

void CollisionSystem::clearEntities() {
    dynamicEntities.clear();
    staticEntities.clear();
    dynamicParts.clear();
    staticParts.clear();
    dynamicCount = staticCount = 0;
    ++staticVersion;
    layers = freshLayers();
    // A new level: what the last one held back is summed up, and its bodies may speak again.
    fallCatch.restart();
}

// --- The step ---

void CollisionSystem::update(float dt, int* steps) {
    (void)dt;
    ProfileScope scope(getName(), true);
    if (!isPlaying()) return;
    const int due = steps ? *steps : 0;
    // The step the physics integrates with: where a step would end a body's move.
    const physics::PhysicsSystem* physics = physics::PhysicsSystem::get();
    stepLength = physics ? physics->getStepLength() : 0.0f;
    for (int step = 0; step < due; ++step) {
        // Scripts and the editor may have moved static entities since the last step.
        prepared = false;
        fallCatch.settlePlacedBodies();
        walkingDynamic = true;
        for (dynamicWalk = 0; dynamicWalk < static_cast<std::ptrdiff_t>(dynamicEntities.size());
             ++dynamicWalk)
            collideDynamic(dynamicParts[static_cast<std::size_t>(dynamicWalk)]);
        walkingDynamic = false;
        resolvePending();
        if (physics::PhysicsSystem* stepped = physics::PhysicsSystem::get()) stepped->postStep();
        fallCatch.catchFallenBodies();
    }
}

bool CollisionSystem::isWalked(const Entity& d) const {
    return dynamicWalk >= 0 && dynamicWalk < static_cast<std::ptrdiff_t>(dynamicEntities.size()) &&
           dynamicEntities[static_cast<std::size_t>(dynamicWalk)] == &d;
}

namespace {

// The box's bounds grown by a margin far above the rounding of the separating-axis test, so
// that no pair the test could find in contact is ever left out.
StaticGrid::Bounds boundsOf(const Vec3 (&corners)[4]) {
    StaticGrid::Bounds b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (int i = 1; i < 4; ++i) {
        b.minX = std::min(b.minX, corners[i].x);
        b.minY = std::min(b.minY, corners[i].y);
        b.maxX = std::max(b.maxX, corners[i].x);
        b.maxY = std::max(b.maxY, corners[i].y);
    }
    const float reach =
        std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)});
    const float margin = 1.0f + reach * 1e-5f;
    b.minX -= margin;
    b.minY -= margin;
    b.maxX += margin;
    b.maxY += margin;
    return b;
}

StaticGrid::Bounds boundsOf(const BoxShape& box) {
    return boundsOf(box.vertices);
}

// Where the step of length dt would end the body's move: the post-step integrates it once more.
Vec3 stepEnd(const Body& bd, const Transform& td, float dt) {
    return Vec3(td.position.x + (bd.velocity.x + bd.force.x) * dt, td.position.y + (bd.velocity.y + bd.force.y) * dt,
                td.position.z);
}

// Beyond this shift from where its box was placed, a body's bounds are taken from its corners
// again: the margin of the placed bounds covers the rounding of coordinates of their size only.
constexpr float SHIFT_LIMIT = 4096.0f;

// The bounds of the box moved to position and turned to rotation, from its bounds where it was
// last placed: its centre moves with the position, and a turn changes its extent by at most the
// turn times its half width plus half height. Building its corners there again, with a rotation,
// for every falling body each step costs more than all the rest of its reach.
StaticGrid::Bounds boundsAt(const BoxShape& box, const StaticGrid::Bounds& placedBounds, const Vec3& position,
                            float rotation) {
    const float dx = position.x - box.placedAt.x, dy = position.y - box.placedAt.y;
    const float turn = std::fabs(rotation - box.placedRotation); // NaN when it was not placed so
    if (!(std::fabs(dx) < SHIFT_LIMIT) || !(std::fabs(dy) < SHIFT_LIMIT) || !(turn < 1.0f)) {
        Vec3 corners[4];
        box.cornersAt(position, rotation, corners);
        return boundsOf(corners);
    }
    const float grow = turn * (box.width + box.height) / 2.0f;
    return {placedBounds.minX + dx - grow, placedBounds.minY + dy - grow, placedBounds.maxX + dx + grow,
            placedBounds.maxY + dy + grow};
}

// What a falling body may touch in this step: its box as last refreshed and, for a landing from
// above (CollisionSystem::setOnTop), its box at its x anywhere between where the step began and
// where it would end.
StaticGrid::Bounds reachOf(const Collider& cd, const Body& bd, const Transform& td, float dt) {
    StaticGrid::Bounds reach = boundsOf(cd.box);
    if (!bd.stepStartKnown) return reach;
    const StaticGrid::Bounds at = boundsAt(cd.box, reach, td.position, td.rotation);
    const float y = td.position.y;
    const float down = std::min(stepEnd(bd, td, dt).y, y) - y, up = std::max(bd.stepStart.y, y) - y;
    reach.minX = std::min(reach.minX, at.minX);
    reach.maxX = std::max(reach.maxX, at.maxX);
    reach.minY = std::min(reach.minY, at.minY + down);
    reach.maxY = std::max(reach.maxY, at.maxY + up);
    return reach;
}

// The contact of a dynamic collider with a static one. A platform that is not solid holds only
// from above, so it pushes up what it holds: pushed out of the platform's end instead, sideways,
// a body sunk into it near the end would come out under the neighbouring ground's line and fall
// through it.
bool contact(const Collider& cd, const Collider& cs, Manifold& m) {
    return cs.solid ? BoxContact::computeManifold(cd.box, cs.box, m)
                    : BoxContact::computeManifoldFromAbove(cd.box, cs.box, m);
}

// Whether the body's path through the step, from where the step began to where it would end,
// comes over the platform at or above its line: at its start when that is over the platform
// already, else where it crosses the platform's end. A body thrown at the end of a platform
// comes over it from beside within a step, as one falling onto it comes from above.
bool cameOverAbove(const Body& bd, const Transform& td, const Collider& cs, const Transform& ts, float line,
                   float dt) {
    const Vec3& from = bd.stepStart;
    if (CollisionSystem::isOverPlatform(from.x, cs, ts)) return from.y >= line;
    const Vec3 to = stepEnd(bd, td, dt);
    const float half = cs.box.width / 2.0f;
    const float end = from.x < ts.position.x ? ts.position.x - half : ts.position.x + half;
    if (!(to.x != from.x)) return false;
    const float t = (end - from.x) / (to.x - from.x);
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    return from.y + (to.y - from.y) * t >= line;
}

// What lands on a platform that holds only from above stays on it: a body that the rest of the
// step would carry under the platform's line, where it no longer holds it, loses its speed down
// into it. The resolution alone takes off only part of a fast fall's speed (less the wider the
// body: its contacts turn it as much as they slow it), and the post-step's move went on through.
void keepAboveTheLine(Body& bd, const Transform& td, float line, float dt) {
    if (!(stepEnd(bd, td, dt).y < line)) return;
    if (bd.velocity.y < 0.0f) bd.velocity.y = 0.0f;
    if (stepEnd(bd, td, dt).y < line && bd.force.y < 0.0f) bd.force.y = 0.0f;
}

bool sameBits(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

} // namespace

void CollisionSystem::prepareStatics() {
    const std::size_t count = staticEntities.size();
    // A changed list moves the records: every one is refreshed again.
    bool changed = preparedVersion != staticVersion || staticRecords.size() != count;
    if (changed) staticRecords.assign(count, StaticRecord());
    staticBounds.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        EntityParts& s = staticParts[k];
        StaticRecord& r = staticRecords[k];
        Collider* cs = s.getEntity()->getActive() ? s.collider() : nullptr;
        Transform* ts = cs ? s.transform() : nullptr;
        if (!cs || !ts || !cs->active) {
            changed = changed || r.collider != nullptr;
            r = StaticRecord();
            staticBounds[k] = StaticGrid::Bounds();
            continue;
        }
        const bool same = r.refreshed && r.collider == cs && r.transform == ts && r.x == ts->position.x &&
                          r.y == ts->position.y && r.rotation == ts->rotation &&
                          sameBits(&r.box, &cs->box, sizeof(BoxShape)) &&
                          sameBits(&r.aabb, &cs->aabb, sizeof(AABB));
        r.body = s.body(); // the body may have come or gone without the box changing
        if (same) continue;
        cs->update(ts->position, ts->rotation);
        r.collider = cs;
        r.transform = ts;
        r.refreshed = true;
        r.x = ts->position.x;
        r.y = ts->position.y;
        r.rotation = ts->rotation;
        r.box = cs->box;
        r.aabb = cs->aabb;
        staticBounds[k] = boundsOf(cs->box);
        changed = true;
    }
    if (changed) grid.build(staticBounds);
    preparedVersion = staticVersion;
    prepared = true;
}

void CollisionSystem::collideDynamic(EntityParts& parts) {
    Entity& d = *parts.getEntity();
    if (!d.getActive()) return;
    Collider* cd = parts.collider();
    Body* bd = parts.body();
    Transform* td = parts.transform();
    if (!cd || !bd || !td || !cd->active) return;
    if (bd->velocity.y > 0.0f) return; // rising: passes through everything
    bool hit = false;
    walkingStatic = true;
    staticWalk = 0;
    if (broadPhase) {
        if (!prepared || preparedVersion != staticVersion) prepareStatics();
        candidates.clear();
        grid.query(reachOf(*cd, *bd, *td, stepLength), candidates);
        bool listChanged = false;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            staticWalk = static_cast<std::ptrdiff_t>(candidates[i]);
            const StaticRecord& r = staticRecords[candidates[i]];
            if (!r.collider) continue;
            const bool last = i + 1 == candidates.size();
            const PairResult result = collidePair(parts, *cd, *bd, *td, *staticEntities[candidates[i]],
                                                  *r.collider, *r.transform, r.body, false, last);
            if (result == PairResult::Done) {
                walkingStatic = false;
                return;
            }
            hit = hit || result == PairResult::Contact;
            // A landing's side effects changed the static list: the candidates are stale, so
            // the rest of this entity's statics are walked one by one, as without the grid.
            // A waiting resolution of this entity must come before its further pairs.
            if (preparedVersion != staticVersion) {
                listChanged = true;
                resolvePending();
                ++staticWalk;
                break;
            }
        }
        if (!listChanged) staticWalk = static_cast<std::ptrdiff_t>(staticEntities.size());
    }
    for (; staticWalk < static_cast<std::ptrdiff_t>(staticEntities.size()); ++staticWalk) {
        EntityParts& s = staticParts[static_cast<std::size_t>(staticWalk)];
        if (!s.getEntity()->getActive()) continue;
        Collider* cs = s.collider();
        Transform* ts = s.transform();
        if (!cs || !ts || !cs->active) continue;
        const PairResult result =
            collidePair(parts, *cd, *bd, *td, *s.getEntity(), *cs, *ts, s.body(), true, false);
        if (result == PairResult::Done) {
            walkingStatic = false;
            return;
        }
        hit = hit || result == PairResult::Contact;
    }
    walkingStatic = false;
    if (!hit) cd->collidingWith = nullptr;
}

CollisionSystem::PairResult CollisionSystem::collidePair(EntityParts& parts, Collider& cd, Body& bd,
                                                         Transform& td, Entity& s, Collider& cs,
                                                         Transform& ts, Body* bs, bool refresh,
                                                         bool mayDefer) {
    bool above = true;
    bool cameFromAbove = false;
    float line = 0.0f;
    // A platform that is not solid only stops what comes from above it: what is over it and far
    // enough above its position now, or came over it so during the step; the latter only where
    // the platform has a body to hold it up (setOnTop).
    auto cameOver = [&] { return bs && bd.stepStartKnown && cameOverAbove(bd, td, cs, ts, line, stepLength); };
    if (!cs.solid) {
        if (!isOverPlatform(td.position.x, cs, ts)) return PairResult::NoContact;
        line = ts.position.y + ONE_WAY_CLEARANCE;
        above = td.position.y >= line;
        if (!above && !(cameFromAbove = cameOver())) return PairResult::NoContact;
    }
    if (refresh) cs.update(ts.position, ts.rotation);
    Manifold m;
    m.bodyA = &bd;
    m.bodyB = bs;
    m.transformA = &td;
    m.transformB = &ts;
    const bool touching = above && contact(cd, cs, m);
    if (!touching) {
        if (above && !cs.solid) cameFromAbove = cameOver();
        if (!cameFromAbove || !setOnTop(cd, bd, td, cs, ts, m)) return PairResult::NoContact;
    }
    cd.collidingWith = &s;
    // Standing on it (the static lies below): where the body comes back to should it ever fall
    // out of the level.
    if (m.normal.y < -0.5f) {
        bd.restingPlace = td.position;
        bd.restingOn = &s;
        bd.restingOnId = s.id;
        bd.hasRestingPlace = true;
        bd.catchesSinceStanding = 0;
        bd.heldBelowLevel = false;
    }
    land(parts, bd, td, cs);
    // The landing's effect may have taken the entity out of collision: it is done with.
    if (!isWalked(*parts.getEntity())) return PairResult::Done;
    if (!bs) return PairResult::Contact;
    if (!cs.solid) keepAboveTheLine(bd, td, line, stepLength);
    // A body linked to others (a carried creature, its carrier) moves them when pushed out,
    // which the later pairs of the step must see at once.
    const Entity& d = *parts.getEntity();
    const bool alone = d.children.empty() && d.parent == nullptr;
    if (mayDefer && alone && bs->invMass == 0.0f && bs->invInertia == 0.0f) {
        pending[pendingCount++] = m;
        if (pendingCount == PENDING_SIZE) resolvePending();
        return PairResult::Contact;
    }
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get()) physics->resolveCollision(m);
    return PairResult::Contact;
}

bool CollisionSystem::setOnTop(Collider& cd, const Body& bd, Transform& td, const Collider& cs,
                               const Transform& ts, Manifold& m) const {
    // Still far enough above at the step's end: the next step's test finds it.
    const float line = ts.position.y + ONE_WAY_CLEARANCE;
    if (!(stepEnd(bd, td, stepLength).y < line)) return false;
    float top = 0.0f;
    if (!cs.box.topAt(td.position.x, top)) return false;
    BoxShape placed = cd.box;
    placed.update(td.position, td.rotation);
    float bottom = 0.0f, high = 0.0f;
    placed.heights(bottom, high);
    const float rise = top - LANDING_DEPTH - bottom;
    // Set there, it would not be held either (a platform too thin for it).
    if (!std::isfinite(rise) || !(td.position.y + rise >= line)) return false;
    placed.update(Vec3(td.position.x, td.position.y + rise, td.position.z), td.rotation);
    // Tried before anything moves: a turned body whose lowest corner is beyond the platform's
    // end does not touch it there, and falls on.
    const BoxShape kept = cd.box;
    cd.box = placed;
    if (!contact(cd, cs, m)) {
        cd.box = kept;
        return false;
    }
    td.move(Vec3(0.0f, rise)); // what it carries comes along
    cd.update(td.position, td.rotation);
    return true;
}

void CollisionSystem::resolvePending() {
    const int count = pendingCount;
    pendingCount = 0;
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get())
        physics->resolveCollisions(pending, count);
}

void CollisionSystem::land(EntityParts& parts, Body& bd, Transform& td, const Collider& cs) {
    Entity& d = *parts.getEntity();
    // Asked only on a landing: a string comparison for every contact of every step costs more
    // than the rest of the contact's bookkeeping.
    auto onWater = [&cs] { return cs.layer == WATER_LAYER; };
    if (bd.airborne) {
        const AI* ai = d.getComponent<AI>();
        Renderer* renderer = d.getComponent<Renderer>();
        if (ai && renderer) renderer->setTextureState(landingPicture(*ai, onWater()));
        bd.velocity.y = 0.0f;
        bd.airborne = false;
        spawnEffect(LANDING_EFFECT, feetOf(d, td));
    }
    if (Lure* lure = parts.lure()) {
        if (!lure->landed) {
            spawnEffect(onWater() ? SPLASH_EFFECT : LANDING_EFFECT, feetOf(d, td));
            lure->landed = true;
        }
    }
}

bool CollisionSystem::computeManifold(const Collider& a, const Collider& b, Manifold& manifold) const {
    return BoxContact::computeManifold(a.box, b.box, manifold);
}

// --- Queries ---

bool CollisionSystem::pointInBox(const Vec3& point, const Collider& collider) {
    const Entity* owner = collider.getGameObject();
    if (!owner || !owner->getActive() || !collider.active) return false;
    return BoxContact::pointInShape(point, collider.box);
}

Entity* CollisionSystem::intersectLayer(const BoxShape& box, const std::string& layer,
                                        std::vector<Entity*>* list) {
    Entity* found = nullptr;
    const std::vector<Entity*>& members = layers[layer].entities;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Entity* member = members[i];
        const Collider* collider = member ? member->getComponent<Collider>() : nullptr;
        if (!collider || !collider->active || !BoxContact::boxesOverlap(collider->box, box)) continue;
        if (list) list->push_back(member);
        found = member;
    }
    return found;
}

Entity* CollisionSystem::isIntersectingCollisionLayer(const Collider* collider, const std::string& layer) {
    if (!collider) {
        getLayer(layer);
        return nullptr;
    }
    return intersectLayer(collider->box, layer);
}

Entity* CollisionSystem::getEntityAtPoint(const Vec3& point, const std::string& layer) {
    for (Entity* member : layers[layer].entities) {
        const Collider* collider = member ? member->getComponent<Collider>() : nullptr;
        if (collider && pointInBox(point, *collider)) return member;
    }
    return nullptr;
}

bool CollisionSystem::containsPoint(const Vec3& point, const Collider* collider) const {
    return collider && pointInBox(point, *collider);
}

namespace {

// The ground's centre x and half width; false when it has no Transform or Collider.
bool groundSpan(const Entity* ground, float& centre, float& half) {
    if (!ground) return false;
    const Transform* transform = ground->getComponent<Transform>();
    const Collider* collider = ground->getComponent<Collider>();
    if (!transform || !collider) return false;
    centre = transform->position.x;
    half = collider->box.width / 2.0f;
    return true;
}

} // namespace

bool CollisionSystem::hasGroundAhead(float x, float width, Entity* ground, bool facingLeft) const {
    float g = 0.0f, h = 0.0f;
    if (!groundSpan(ground, g, h)) return false;
    const float r = width / 2.0f + GROUND_AHEAD_MARGIN;
    return facingLeft ? x - r > g - h : g + h > x + r;
}

bool CollisionSystem::isWithinGround(float x, float width, Entity* ground) const {
    float g = 0.0f, h = 0.0f;
    if (!groundSpan(ground, g, h)) return false;
    return x - width / 2.0f > g - h && g + h > x + width / 2.0f;
}

} // namespace collision
} // namespace tork
