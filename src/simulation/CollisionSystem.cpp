#include "simulation/CollisionSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

#include <xmmintrin.h>

#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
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
constexpr float LOWEST = std::numeric_limits<float>::lowest();

// How far a body set onto a platform's top from above sinks into it: the contact test needs an
// overlap, and the resolution's push-out takes it back up.
constexpr float LANDING_DEPTH = 1.0f;

const char* const WATER_LAYER = "WATER";
const char* const LANDING_EFFECT = "PS_LEAF_FLY";
const char* const SPLASH_EFFECT = "PS_Water_Drop_Small";

CollisionSystem::LayerMap freshLayers() {
    CollisionSystem::LayerMap map(LAYER_BUCKETS);
    map.max_load_factor(1.0f);
    return map;
}

bool isPointBox(const BoxShape& box) {
    return box.width == 0.0f && box.height == 0.0f;
}

// Whether x lies strictly within the platform's width about its position: where a platform
// that is not solid holds things up.
bool isOverPlatform(float x, const Collider& platform, const Transform& at) {
    const float half = platform.box.width / 2.0f;
    return x > at.position.x - half && x < at.position.x + half;
}

void project(const BoxShape& box, const Vec3& axis, float& low, float& high) {
    low = high = box.vertices[0].dot(axis);
    for (int i = 1; i < 4; ++i) {
        const float p = box.vertices[i].dot(axis);
        low = std::min(low, p);
        high = std::max(high, p);
    }
}

bool apartOn(const BoxShape& a, const BoxShape& b, const Vec3& axis) {
    float aLow, aHigh, bLow, bHigh;
    project(a, axis, aLow, aHigh);
    project(b, axis, bLow, bHigh);
    return aLow > bHigh || aHigh < bLow;
}

// A point box against a sized one: inside, edges included.
bool pointInShape(const Vec3& point, const BoxShape& box) {
    for (int i = 0; i < 4; ++i)
        if ((box.vertices[i] - point).dot(box.normals[i]) < 0.0f) return false;
    return true;
}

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

// The lowest and highest points of the box's outline on the vertical line at x; false when the
// line misses.
bool spanAt(const BoxShape& box, float x, float& bottom, float& top) {
    bool found = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = box.vertices[i];
        const Vec3& q = box.vertices[(i + 1) % 4];
        const float low = std::min(p.x, q.x), high = std::max(p.x, q.x);
        if (x < low || x > high) continue;
        const bool sloped = high > low;
        const float y = sloped ? p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x) : std::max(p.y, q.y);
        const float yLow = sloped ? y : std::min(p.y, q.y);
        if (!found || y > top) top = y;
        if (!found || yLow < bottom) bottom = yLow;
        found = true;
    }
    return found;
}

bool topAt(const BoxShape& box, float x, float& top) {
    float bottom = 0.0f;
    return spanAt(box, x, bottom, top);
}

// The lowest and highest corners of a box.
void heightsOf(const BoxShape& box, float& low, float& high) {
    low = high = box.vertices[0].y;
    for (const Vec3& v : box.vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
}

// A static's collider while it takes part in collision (its entity and the collider switched
// on); null otherwise.
const Collider* switchedOnCollider(EntityParts& s) {
    const Collider* cs = s.getEntity()->getActive() ? s.collider() : nullptr;
    return cs && cs->active ? cs : nullptr;
}

// A point as the catch's lines show it, in whole units.
std::string pointText(const Vec3& p) {
    return "(" + std::to_string(std::lround(p.x)) + ", " + std::to_string(std::lround(p.y)) + ")";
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
    report.restart();
}

// --- The step ---

void CollisionSystem::update(float dt, int* steps) {
    (void)dt;
    ProfileScope scope(getName(), true);
    if (!isPlaying()) return;
    const int due = steps ? *steps : 0;
    for (int step = 0; step < due; ++step) {
        // Scripts and the editor may have moved static entities since the last step.
        prepared = false;
        settlePlacedBodies();
        walkingDynamic = true;
        for (dynamicWalk = 0; dynamicWalk < static_cast<std::ptrdiff_t>(dynamicEntities.size());
             ++dynamicWalk)
            collideDynamic(dynamicParts[static_cast<std::size_t>(dynamicWalk)]);
        walkingDynamic = false;
        resolvePending();
        if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get()) physics->postStep();
        catchFallenBodies();
    }
}

bool CollisionSystem::fallFloor(float lowestBody, float& floor, bool* switchedOnChanged) {
    if (switchedOnChanged) *switchedOnChanged = beginNotingSwitchedOn();
    bool any = false;
    float lowest = 0.0f;
    for (std::size_t i = 0; i < staticParts.size(); ++i) {
        const Collider* cs = switchedOnCollider(staticParts[i]);
        const std::uint8_t on = cs ? 1 : 0;
        if (switchedOnChanged && switchedOn[i] != on) {
            switchedOn[i] = on;
            *switchedOnChanged = true;
        }
        if (!on) continue;
        for (const Vec3& v : cs->box.vertices) {
            // The floor lies at or below v.y - FALL_DEPTH (rounding keeps the order), and no
            // body is below that: nothing has fallen. Noting goes on to the end.
            if (!switchedOnChanged && v.y - FALL_DEPTH <= lowestBody) return false;
            if (any && !(v.y < lowest)) continue;
            lowest = v.y;
            any = true;
        }
    }
    floor = lowest - FALL_DEPTH;
    return true;
}

void CollisionSystem::markPlaced(Entity& entity) {
    Body* body = entity.getComponent<Body>();
    if (body && body->isDynamic) body->justPlaced = true;
}

void CollisionSystem::settlePlacedBodies() {
    for (EntityParts& parts : dynamicParts) {
        Body* bd = parts.body();
        // One that is not in play yet (a rider) is settled when it comes back.
        if (!bd || !bd->justPlaced || !parts.getEntity()->getActive()) continue;
        bd->justPlaced = false;
        bd->catchesSinceStanding = 0;
        bd->heldBelowLevel = false;
        liftOntoPlatforms(*parts.getEntity());
    }
}

namespace {

bool mayFall(EntityParts& parts) {
    const Body* bd = parts.body();
    return parts.getEntity()->getActive() && parts.transform() && bd && bd->enabled;
}

} // namespace

void CollisionSystem::catchFallenBodies() {
    // The lowest body first, so that the walk over the statics ends at once wherever nothing
    // has fallen, as in every step of a sound level. A NaN never counts as below.
    float lowestBody = std::numeric_limits<float>::infinity();
    bool anyHeld = false;
    for (EntityParts& parts : dynamicParts) {
        if (!mayFall(parts)) continue;
        lowestBody = std::min(lowestBody, parts.transform()->position.y);
        anyHeld = anyHeld || parts.body()->heldBelowLevel;
    }
    // A held body is tried again only when a static collider was switched on or off, came or
    // went: nothing else gives it a new place. That is seen in the walk for the floor, which
    // goes through every static anyway while a body is held below it, instead of a look for
    // a place to stand every step.
    float floor = 0.0f;
    bool switchedOnChanged = false;
    if (!fallFloor(lowestBody, floor, anyHeld ? &switchedOnChanged : nullptr)) return;
    if (switchedOnChanged) retryHeldBodies();
    for (EntityParts& parts : dynamicParts) {
        if (!mayFall(parts)) continue;
        Transform* td = parts.transform();
        Body* bd = parts.body();
        if (!(td->position.y < floor)) continue;
        Vec3 to(td->position.x, floor);
        std::string what;
        if (!bd->heldBelowLevel && !placeToStand(parts, to, what, false)) {
            bd->heldBelowLevel = true;
            noteSwitchedOnStatics(); // what it is held with, to see it change
            to = Vec3(td->position.x, floor);
            what += "; held at rest at " + pointText(to) + ", below the level";
        }
        if (!what.empty())
            report.stream() << "Collision: entity \"" << parts.getEntity()->name << "\" fell out of the level"
                            << what << std::endl;
        setDown(parts, to);
    }
}

bool CollisionSystem::beginNotingSwitchedOn() {
    const bool changed = switchedOnVersion != staticVersion || switchedOn.size() != staticParts.size();
    switchedOnVersion = staticVersion;
    switchedOn.resize(staticParts.size());
    return changed;
}

bool CollisionSystem::noteSwitchedOnStatics() {
    bool changed = beginNotingSwitchedOn();
    for (std::size_t i = 0; i < staticParts.size(); ++i) {
        const std::uint8_t on = switchedOnCollider(staticParts[i]) ? 1 : 0;
        changed = changed || switchedOn[i] != on;
        switchedOn[i] = on;
    }
    return changed;
}

void CollisionSystem::retryHeldBodies() {
    for (EntityParts& parts : dynamicParts) {
        if (!mayFall(parts)) continue;
        Body* bd = parts.body();
        if (!bd->heldBelowLevel) continue;
        // A new round of tries: where it last stood first, as after any fall.
        bd->catchesSinceStanding = 0;
        Vec3 to;
        std::string what;
        // Still nowhere: it stays held, without a word, however often the statics change.
        if (!placeToStand(parts, to, what, true)) continue;
        bd->heldBelowLevel = false;
        report.stream() << "Collision: entity \"" << parts.getEntity()->name
                        << "\" held below the level has somewhere to stand" << what << std::endl;
        setDown(parts, to);
    }
}

void CollisionSystem::setDown(EntityParts& parts, const Vec3& to) {
    Transform* td = parts.transform();
    Body* bd = parts.body();
    // The children (a carried creature) come along.
    td->move(Vec3(to.x - td->position.x, to.y - td->position.y));
    bd->velocity = Vec3();
    bd->angularVelocity = 0.0f;
    bd->clearForce();
    if (Collider* cd = parts.collider()) {
        cd->update(td->position, td->rotation);
        cd->collidingWith = nullptr;
    }
}

EntityParts* CollisionSystem::restingGround(const Body& body) {
    if (!body.hasRestingPlace || !body.restingOn) return nullptr;
    for (EntityParts& s : staticParts) {
        Entity* e = s.getEntity();
        if (e != body.restingOn || e->id != body.restingOnId) continue;
        const Collider* cs = s.collider();
        return e->getActive() && cs && cs->active && s.transform() ? &s : nullptr;
    }
    return nullptr;
}

bool CollisionSystem::placeToStand(EntityParts& parts, Vec3& to, std::string& what, bool retry) {
    Body& bd = *parts.body();
    const int tries = bd.catchesSinceStanding++;
    if (tries >= MAX_CATCHES) {
        what = " again and again without standing anywhere";
        return false;
    }
    // Back where it last stood, while that is still there: the first time only, for a place
    // that did not hold it once will not hold it the next time either.
    EntityParts* resting = tries == 0 ? restingGround(bd) : nullptr;
    if (resting && standingOn(parts, *resting, bd.restingPlace.x, to)) {
        bd.lastSetOn = resting->getEntity();
        bd.lastSetOnId = resting->getEntity()->id;
        what =
            "; put back where it last stood, on \"" + resting->getEntity()->name + "\" at " + pointText(to);
        return true;
    }
    // Else, of the places the player sees (when that is known), the static nearest beside it,
    // and of those over it the lowest: the floor under it rather than a wall's top above the
    // screen. Water holds things up but is no place to set something down, and a static the
    // body already failed to stay on is not tried again.
    StaticGrid::Bounds view;
    const bool knowsView = viewSource && viewSource(view);
    auto seen = [&](const Vec3& p) {
        return !knowsView || (p.x >= view.minX && p.x <= view.maxX && p.y >= view.minY && p.y <= view.maxY);
    };
    const Transform& td = *parts.transform();
    EntityParts* best = nullptr;
    bool bestSeen = false;
    float bestDistance = 0.0f;
    Vec3 bestAt;
    for (EntityParts& s : staticParts) {
        Entity* e = s.getEntity();
        const Collider* cs = s.collider();
        if (!e->getActive() || !cs || !cs->active || !s.transform() || cs->layer == WATER_LAYER) continue;
        if (tries > 0 && bd.lastSetOn == e && bd.lastSetOnId == e->id) continue;
        Vec3 at;
        if (!standingOn(parts, s, td.position.x, at)) continue;
        const bool inView = seen(at);
        const float distance = std::fabs(at.x - td.position.x);
        if (best && (bestSeen && !inView)) continue;
        if (best && bestSeen == inView &&
            (distance > bestDistance || (distance == bestDistance && !(at.y < bestAt.y))))
            continue;
        best = &s;
        bestSeen = inView;
        bestDistance = distance;
        bestAt = at;
    }
    const std::string before = retry                ? ""
                               : tries > 0          ? " once more, not having stood where it was set"
                               : bd.hasRestingPlace ? " and the place it last stood on is gone"
                                                    : " without ever standing anywhere";
    if (!best) {
        what = before + ", and there is nothing to stand on";
        return false;
    }
    // The next fall, if any, does not bring it here again.
    bd.lastSetOn = best->getEntity();
    bd.lastSetOnId = best->getEntity()->id;
    to = bestAt;
    what = before + "; set on \"" + best->getEntity()->name + "\" at " + pointText(to);
    return true;
}

bool CollisionSystem::standingOn(EntityParts& body, EntityParts& ground, float x, Vec3& to) const {
    Collider* cd = body.collider();
    const Transform* td = body.transform();
    Collider* cs = ground.collider();
    const Transform* ts = ground.transform();
    if (!cd || !td || !cs || !ts || !(cs->box.width > 0.0f)) return false;
    cs->update(ts->position, ts->rotation);
    // Within the static's span by half the body's width where it is wide enough, and strictly
    // inside it, as a platform that is not solid holds only what is over it.
    float left = cs->box.vertices[0].x, right = left;
    for (const Vec3& v : cs->box.vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    const float half = cd->box.width / 2.0f;
    float standX =
        right - left > cd->box.width ? std::clamp(x, left + half, right - half) : (left + right) / 2.0f;
    if (!std::isfinite(standX)) return false;
    float top = 0.0f;
    if (!topAt(cs->box, standX, top)) return false;
    cd->update(td->position, td->rotation);
    float bottom = cd->box.vertices[0].y;
    for (const Vec3& v : cd->box.vertices)
        bottom = std::min(bottom, v.y);
    to = Vec3(standX, top + (td->position.y - bottom));
    if (!std::isfinite(to.y)) return false;
    if (cs->solid) return true;
    return isOverPlatform(to.x, *cs, *ts) && to.y >= ts->position.y + ONE_WAY_CLEARANCE;
}

void CollisionSystem::liftOntoPlatforms(Entity& entity) {
    Collider* c = entity.getComponent<Collider>();
    Transform* t = entity.getComponent<Transform>();
    if (!c || !t) return;
    c->update(t->position, t->rotation);
    // Each round climbs at least one platform; one more than there are ends any stack.
    for (std::size_t round = 0; round <= staticParts.size(); ++round) {
        bool lifted = false;
        for (EntityParts& s : staticParts) {
            if (!s.getEntity()->getActive() || s.getEntity() == &entity) continue;
            Collider* cs = s.collider();
            Transform* ts = s.transform();
            if (!cs || !ts || !cs->active || cs->solid) continue;
            if (!isOverPlatform(t->position.x, *cs, *ts)) continue;
            cs->update(ts->position, ts->rotation);
            if (!boxesOverlap(c->box, cs->box)) continue;
            float platformBottom = 0.0f, top = 0.0f;
            if (!spanAt(cs->box, t->position.x, platformBottom, top)) continue;
            float bottom = 0.0f, high = 0.0f;
            heightsOf(c->box, bottom, high);
            if (!(bottom < top)) continue;
            // Only what is inside the platform: a body hanging below it, its top pressed into the
            // underside, was put under the platform and falls as it would without it.
            if (!((bottom + high) / 2.0f > platformBottom)) continue;
            t->move(Vec3(0.0f, top - bottom));
            c->update(t->position, t->rotation);
            lifted = true;
        }
        if (!lifted) return;
    }
}

bool CollisionSystem::isWalked(const Entity& d) const {
    return dynamicWalk >= 0 && dynamicWalk < static_cast<std::ptrdiff_t>(dynamicEntities.size()) &&
           dynamicEntities[static_cast<std::size_t>(dynamicWalk)] == &d;
}

namespace {

// The box's bounds grown by a margin far above the rounding of the separating-axis test, so
// that no pair the test could find in contact is ever left out.
StaticGrid::Bounds boundsOf(const BoxShape& box) {
    StaticGrid::Bounds b{box.vertices[0].x, box.vertices[0].y, box.vertices[0].x, box.vertices[0].y};
    for (int i = 1; i < 4; ++i) {
        b.minX = std::min(b.minX, box.vertices[i].x);
        b.minY = std::min(b.minY, box.vertices[i].y);
        b.maxX = std::max(b.maxX, box.vertices[i].x);
        b.maxY = std::max(b.maxY, box.vertices[i].y);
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

// Where the step would end the body's fall: the post-step integrates it once more.
float stepEndY(const Body& bd, const Transform& td) {
    const physics::PhysicsSystem* physics = physics::PhysicsSystem::get();
    const float dt = physics ? physics->getStepLength() : 0.0f;
    return td.position.y + (bd.velocity.y + bd.force.y) * dt;
}

// What a falling body may touch in this step: its box as last refreshed and, for a landing from
// above (CollisionSystem::setOnTop), its box at its x anywhere between where the step began and
// where it would end.
StaticGrid::Bounds reachOf(const Collider& cd, const Body& bd, const Transform& td) {
    StaticGrid::Bounds reach = boundsOf(cd.box);
    if (!bd.stepStartKnown) return reach;
    BoxShape now = cd.box;
    now.update(td.position, td.rotation);
    const StaticGrid::Bounds at = boundsOf(now);
    const float y = td.position.y;
    const float down = std::min(stepEndY(bd, td), y) - y, up = std::max(bd.stepStart.y, y) - y;
    reach.minX = std::min(reach.minX, at.minX);
    reach.maxX = std::max(reach.maxX, at.maxX);
    reach.minY = std::min(reach.minY, at.minY + down);
    reach.maxY = std::max(reach.maxY, at.maxY + up);
    return reach;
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
        grid.query(reachOf(*cd, *bd, *td), candidates);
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
    if (!cs.solid) {
        // A platform that is not solid only stops what comes from above it: what is over it and
        // far enough above its position now, or was when the step began; the latter only where
        // the platform has a body to hold it up (setOnTop).
        if (!isOverPlatform(td.position.x, cs, ts)) return PairResult::NoContact;
        const float line = ts.position.y + ONE_WAY_CLEARANCE;
        above = td.position.y >= line;
        cameFromAbove =
            bs && bd.stepStartKnown && isOverPlatform(bd.stepStart.x, cs, ts) && bd.stepStart.y >= line;
        if (!above && !cameFromAbove) return PairResult::NoContact;
    }
    if (refresh) cs.update(ts.position, ts.rotation);
    Manifold m;
    m.bodyA = &bd;
    m.bodyB = bs;
    m.transformA = &td;
    m.transformB = &ts;
    const bool touching = above && computeManifold(cd, cs, m);
    if (!touching && !(cameFromAbove && setOnTop(cd, bd, td, cs, ts, m))) return PairResult::NoContact;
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
    if (!(stepEndY(bd, td) < line)) return false;
    float top = 0.0f;
    if (!topAt(cs.box, td.position.x, top)) return false;
    BoxShape placed = cd.box;
    placed.update(td.position, td.rotation);
    float bottom = 0.0f, high = 0.0f;
    heightsOf(placed, bottom, high);
    const float rise = top - LANDING_DEPTH - bottom;
    // Set there, it would not be held either (a platform too thin for it).
    if (!std::isfinite(rise) || !(td.position.y + rise >= line)) return false;
    placed.update(Vec3(td.position.x, td.position.y + rise, td.position.z), td.rotation);
    // Tried before anything moves: a turned body whose lowest corner is beyond the platform's
    // end does not touch it there, and falls on.
    const BoxShape kept = cd.box;
    cd.box = placed;
    if (!computeManifold(cd, cs, m)) {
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
    const bool onWater = cs.layer == WATER_LAYER;
    if (bd.airborne) {
        const AI* ai = d.getComponent<AI>();
        Renderer* renderer = d.getComponent<Renderer>();
        if (ai && renderer) renderer->setTextureState(landingPicture(*ai, onWater));
        bd.velocity.y = 0.0f;
        bd.airborne = false;
        spawnEffect(LANDING_EFFECT, feetOf(d, td));
    }
    if (Lure* lure = parts.lure()) {
        if (!lure->landed) {
            spawnEffect(onWater ? SPLASH_EFFECT : LANDING_EFFECT, feetOf(d, td));
            lure->landed = true;
        }
    }
}

// --- Separating axes ---

float CollisionSystem::leastPenetrationAxis(const BoxShape& a, const BoxShape& b, int& face) {
    // The four faces side by side, one in each lane of a register: b's support corner against
    // each face's reversed normal (the first greatest projection, as support picks it) and its
    // distance from the face, with the operations of Vec3 in their order. Then the faces are
    // taken in order, stopping at the first separation, as one face at a time would.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 nx = _mm_setr_ps(a.normals[0].x, a.normals[1].x, a.normals[2].x, a.normals[3].x);
    const __m128 ny = _mm_setr_ps(a.normals[0].y, a.normals[1].y, a.normals[2].y, a.normals[3].y);
    const __m128 nz = _mm_setr_ps(a.normals[0].z, a.normals[1].z, a.normals[2].z, a.normals[3].z);
    const __m128 mx = _mm_xor_ps(nx, sign), my = _mm_xor_ps(ny, sign), mz = _mm_xor_ps(nz, sign);
    auto project = [&](const Vec3& v, __m128& x, __m128& y, __m128& z) {
        x = _mm_set1_ps(v.x), y = _mm_set1_ps(v.y), z = _mm_set1_ps(v.z);
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, mx), _mm_mul_ps(y, my)), _mm_mul_ps(z, mz));
    };
    __m128 sx, sy, sz;
    __m128 most = project(b.vertices[0], sx, sy, sz);
    for (int k = 1; k < 4; ++k) {
        __m128 x, y, z;
        const __m128 p = project(b.vertices[k], x, y, z);
        const __m128 greater = _mm_cmpgt_ps(p, most);
        auto pick = [greater](__m128 yes, __m128 no) {
            return _mm_or_ps(_mm_and_ps(greater, yes), _mm_andnot_ps(greater, no));
        };
        most = pick(p, most), sx = pick(x, sx), sy = pick(y, sy), sz = pick(z, sz);
    }
    const __m128 ax = _mm_setr_ps(a.vertices[0].x, a.vertices[1].x, a.vertices[2].x, a.vertices[3].x);
    const __m128 ay = _mm_setr_ps(a.vertices[0].y, a.vertices[1].y, a.vertices[2].y, a.vertices[3].y);
    const __m128 az = _mm_setr_ps(a.vertices[0].z, a.vertices[1].z, a.vertices[2].z, a.vertices[3].z);
    const __m128 d =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(sx, ax), nx), _mm_mul_ps(_mm_sub_ps(sy, ay), ny)),
                   _mm_mul_ps(_mm_sub_ps(sz, az), nz));
    alignas(16) float distance[4];
    _mm_store_ps(distance, d);
    float best = LOWEST;
    int bestFace = 0;
    for (int i = 0; i < 4; ++i) {
        if (distance[i] >= best) {
            best = distance[i];
            bestFace = i;
        }
        if (best >= 0.0f) break;
    }
    face = bestFace;
    return best;
}

namespace {

// clipToPlane on components, for the contact test: whole-vector copies through a scratch array
// stalled the processor on every call. The same operations in the same order as Vec3's.
inline int clipFace(float nx, float ny, float nz, float c, Vec3 face[2]) {
    const float p0x = face[0].x, p0y = face[0].y, p0z = face[0].z;
    const float p1x = face[1].x, p1y = face[1].y, p1z = face[1].z;
    const float d0 = p0x * nx + p0y * ny + p0z * nz - c;
    const float d1 = p1x * nx + p1y * ny + p1z * nz - c;
    int count = 0;
    // A point on the plane stays: a face ending exactly at the reference edge's corner is a
    // contact, not a body falling through a platform it lines up with.
    if (d0 <= 0.0f) count = 1; // face[0] is p0 already
    if (d1 <= 0.0f) face[count++] = Vec3(p1x, p1y, p1z);
    // Points on opposite sides: never both kept above, so there is room for the crossing.
    if (d0 * d1 < 0.0f && count < 2) {
        const float t = d0 / (d0 - d1);
        face[count++] = Vec3(p0x + (p1x - p0x) * t, p0y + (p1y - p0y) * t, p0z + (p1z - p0z) * t);
    }
    return count;
}

} // namespace

int CollisionSystem::clipToPlane(bool negate, Vec3 n, float c, Vec3 face[2]) {
    if (negate) {
        n = -n;
        c = -c;
    }
    return clipFace(n.x, n.y, n.z, c, face);
}

bool CollisionSystem::computeManifold(const Collider& colliderA, const Collider& colliderB,
                                      Manifold& m) const {
    const BoxShape& a = colliderA.box;
    const BoxShape& b = colliderB.box;
    int fa = 0, fb = 0;
    const float sa = leastPenetrationAxis(a, b, fa);
    if (!(sa < 0.0f)) return false;
    const float sb = leastPenetrationAxis(b, a, fb);
    if (!(sb < 0.0f)) return false;

    // Component by component below, in the order of Vec3's operators, for the same reason as
    // clipFace.
    const bool aIsReference = sa >= 0.95f * sb + 0.01f * sa;
    const BoxShape& ref = aIsReference ? a : b;
    const BoxShape& inc = aIsReference ? b : a;
    const int k = aIsReference ? fa : fb;
    const Vec3& r1 = ref.vertices[k];
    const Vec3& r2 = ref.vertices[(k + 1) % 4];
    const Vec3& nr = ref.normals[k];

    int incident = 0;
    float lowest = std::numeric_limits<float>::max();
    for (int i = 0; i < 4; ++i) {
        const Vec3& n = inc.normals[i];
        const float d = n.x * nr.x + n.y * nr.y + n.z * nr.z;
        if (d <= lowest) {
            lowest = d;
            incident = i;
        }
    }
    Vec3 face[2] = {inc.vertices[incident], inc.vertices[(incident + 1) % 4]};

    float sx = r2.x - r1.x, sy = r2.y - r1.y, sz = r2.z - r1.z;
    const float sideLength = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (!(sideLength > 0.0f) || !std::isfinite(sideLength)) return false;
    sx = sx / sideLength, sy = sy / sideLength, sz = sz / sideLength;
    if (clipFace(-sx, -sy, -sz, -(r1.x * sx + r1.y * sy + r1.z * sz), face) < 2) return false;
    if (clipFace(sx, sy, sz, r2.x * sx + r2.y * sy + r2.z * sz, face) < 2) return false;

    // The reference face's normal w = (side.y, -side.x, 0).
    const float wx = sy, wy = -sx, wz = 0.0f;
    m.normal = aIsReference ? Vec3(wx, wy, wz) : Vec3(-wx, -wy, -wz);
    const float refC = wx * r1.x + wy * r1.y + wz * r1.z;
    int count = 0;
    const float s0 = face[0].x * wx + face[0].y * wy + face[0].z * wz - refC;
    if (s0 < 0.0f) {
        m.contacts[0] = face[0];
        m.penetration = -s0;
        count = 1;
    } else {
        m.penetration = 0.0f;
    }
    const float s1 = face[1].x * wx + face[1].y * wy + face[1].z * wz - refC;
    if (s1 < 0.0f) {
        m.contacts[count] = face[1];
        m.penetration = (m.penetration - s1) / static_cast<float>(count + 1);
        ++count;
    }
    m.contactCount = static_cast<std::int16_t>(count);
    return count >= 1;
}

bool CollisionSystem::boxesOverlap(const BoxShape& a, const BoxShape& b) {
    const bool aPoint = isPointBox(a), bPoint = isPointBox(b);
    if (aPoint && bPoint) return a.vertices[0].x == b.vertices[0].x && a.vertices[0].y == b.vertices[0].y;
    if (aPoint) return pointInShape(a.vertices[0], b);
    if (bPoint) return pointInShape(b.vertices[0], a);
    for (const Vec3& n : a.normals)
        if (apartOn(a, b, n)) return false;
    for (const Vec3& n : b.normals)
        if (apartOn(a, b, n)) return false;
    return true;
}

// --- Queries ---

bool CollisionSystem::pointInBox(const Vec3& point, const Collider& collider) {
    const Entity* owner = collider.getGameObject();
    if (!owner || !owner->getActive() || !collider.active) return false;
    return pointInShape(point, collider.box);
}

Entity* CollisionSystem::intersectLayer(const BoxShape& box, const std::string& layer,
                                        std::vector<Entity*>* list) {
    Entity* found = nullptr;
    const std::vector<Entity*>& members = layers[layer].entities;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Entity* member = members[i];
        const Collider* collider = member ? member->getComponent<Collider>() : nullptr;
        if (!collider || !collider->active || !boxesOverlap(collider->box, box)) continue;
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
