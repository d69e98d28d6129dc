#include "simulation/FallCatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Body.h"
#include "simulation/BoxContact.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"

namespace tork {
namespace collision {

namespace {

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

bool mayFall(EntityParts& parts) {
    const Body* bd = parts.body();
    return parts.getEntity()->getActive() && parts.transform() && bd && bd->enabled;
}

} // namespace

bool FallCatch::fallFloor(float lowestBody, float& floor, bool* switchedOnChanged) {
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

void FallCatch::markPlaced(Entity& entity) {
    Body* body = entity.getComponent<Body>();
    if (body && body->isDynamic) body->justPlaced = true;
}

void FallCatch::settlePlacedBodies() {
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

void FallCatch::catchFallenBodies() {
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

bool FallCatch::beginNotingSwitchedOn() {
    const bool changed = switchedOnVersion != staticVersion || switchedOn.size() != staticParts.size();
    switchedOnVersion = staticVersion;
    switchedOn.resize(staticParts.size());
    return changed;
}

bool FallCatch::noteSwitchedOnStatics() {
    bool changed = beginNotingSwitchedOn();
    for (std::size_t i = 0; i < staticParts.size(); ++i) {
        const std::uint8_t on = switchedOnCollider(staticParts[i]) ? 1 : 0;
        changed = changed || switchedOn[i] != on;
        switchedOn[i] = on;
    }
    return changed;
}

void FallCatch::retryHeldBodies() {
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

void FallCatch::setDown(EntityParts& parts, const Vec3& to) {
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

EntityParts* FallCatch::restingGround(const Body& body) {
    if (!body.hasRestingPlace || !body.restingOn) return nullptr;
    for (EntityParts& s : staticParts) {
        Entity* e = s.getEntity();
        if (e != body.restingOn || e->id != body.restingOnId) continue;
        const Collider* cs = s.collider();
        return e->getActive() && cs && cs->active && s.transform() ? &s : nullptr;
    }
    return nullptr;
}

bool FallCatch::placeToStand(EntityParts& parts, Vec3& to, std::string& what, bool retry) {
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
        if (!e->getActive() || !cs || !cs->active || !s.transform() || cs->layer == CollisionSystem::WATER_LAYER) continue;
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

bool FallCatch::standingOn(EntityParts& body, EntityParts& ground, float x, Vec3& to) const {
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
    if (!cs->box.topAt(standX, top)) return false;
    cd->update(td->position, td->rotation);
    float bottom = cd->box.vertices[0].y;
    for (const Vec3& v : cd->box.vertices)
        bottom = std::min(bottom, v.y);
    to = Vec3(standX, top + (td->position.y - bottom));
    if (!std::isfinite(to.y)) return false;
    if (cs->solid) return true;
    return CollisionSystem::isOverPlatform(to.x, *cs, *ts) &&
           to.y >= ts->position.y + CollisionSystem::ONE_WAY_CLEARANCE;
}

void FallCatch::liftOntoPlatforms(Entity& entity) {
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
            if (!CollisionSystem::isOverPlatform(t->position.x, *cs, *ts)) continue;
            cs->update(ts->position, ts->rotation);
            if (!BoxContact::boxesOverlap(c->box, cs->box)) continue;
            float platformBottom = 0.0f, top = 0.0f;
            if (!cs->box.spanAt(t->position.x, platformBottom, top)) continue;
            float bottom = 0.0f, high = 0.0f;
            c->box.heights(bottom, high);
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

} // namespace collision
} // namespace tork
