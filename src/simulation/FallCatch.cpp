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

// The solid a place was moved out of, as the catch's lines name it after the ground.
std::string outOfText(const Entity* outOf) {
    return outOf ? ", out of \"" + outOf->name + "\"," : "";
}

// At least how far from its position a box can reach, at any turn (more than its offset and half
// its diagonal, without a square root).
float reach(const BoxShape& box) {
    return std::fabs(box.offset.x) + std::fabs(box.offset.y) + (box.width + box.height) / 2.0f;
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
        settlePlaced(*parts.getEntity());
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
    // that did not hold it once will not hold it the next time either. Where a solid stands
    // there (it had been pushed in beside it), it comes out of the solid instead.
    lookAtView();
    EntityParts* resting = tries == 0 ? restingGround(bd) : nullptr;
    const Entity* outOf = nullptr;
    if (resting && standingOn(parts, *resting, bd.restingPlace.x, to) &&
        clearOfSolids(parts, to, outOf, true)) {
        bd.lastSetOn = resting->getEntity();
        bd.lastSetOnId = resting->getEntity()->id;
        what = "; put back where it last stood, on \"" + resting->getEntity()->name + "\"" +
               outOfText(outOf) + " at " + pointText(to);
        return true;
    }
    // Else, of the places the player sees (when that is known), the static nearest beside it,
    // and of those over it the lowest: the floor under it rather than a wall's top above the
    // screen. Water holds things up but is no place to set something down, and a static the
    // body already failed to stay on is not tried again. A place inside a solid counts as the
    // place out of it.
    const Transform& td = *parts.transform();
    EntityParts* best = nullptr;
    bool bestSeen = false;
    float bestDistance = 0.0f;
    Vec3 bestAt;
    const Entity* bestOutOf = nullptr;
    for (EntityParts& s : staticParts) {
        Entity* e = s.getEntity();
        const Collider* cs = s.collider();
        if (!e->getActive() || !cs || !cs->active || !s.transform() ||
            cs->layer == CollisionSystem::WATER_LAYER)
            continue;
        if (tries > 0 && bd.lastSetOn == e && bd.lastSetOnId == e->id) continue;
        Vec3 at;
        if (!standingOn(parts, s, td.position.x, at)) continue;
        const Entity* atOutOf = nullptr;
        if (!clearOfSolids(parts, at, atOutOf, true)) continue;
        const bool seen = inView(at);
        const float distance = std::fabs(at.x - td.position.x);
        if (best && (bestSeen && !seen)) continue;
        if (best && bestSeen == seen &&
            (distance > bestDistance || (distance == bestDistance && !(at.y < bestAt.y))))
            continue;
        best = &s;
        bestSeen = seen;
        bestDistance = distance;
        bestAt = at;
        bestOutOf = atOutOf;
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
    what = before + "; set on \"" + best->getEntity()->name + "\"" + outOfText(bestOutOf) + " at " +
           pointText(to);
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
    float left = 0.0f, right = 0.0f;
    cs->box.widths(left, right);
    const float half = cd->box.width / 2.0f;
    float standX =
        right - left > cd->box.width ? std::clamp(x, left + half, right - half) : (left + right) / 2.0f;
    if (!std::isfinite(standX)) return false;
    float top = 0.0f;
    if (!cs->box.topAt(standX, top)) return false;
    cd->update(td->position, td->rotation);
    float bottom = 0.0f, high = 0.0f;
    cd->box.heights(bottom, high);
    to = Vec3(standX, top + (td->position.y - bottom));
    if (!std::isfinite(to.y)) return false;
    if (cs->solid) return true;
    return CollisionSystem::isOverPlatform(to.x, *cs, *ts) &&
           to.y >= ts->position.y + CollisionSystem::ONE_WAY_CLEARANCE;
}

void FallCatch::settlePlaced(Entity& entity) {
    EntityParts parts(&entity);
    Transform* t = parts.transform();
    Collider* c = parts.collider();
    if (!t || !c) return;
    liftOntoPlatforms(entity);
    Vec3 to = t->position;
    const Entity* outOf = nullptr;
    if (!clearOfSolids(parts, to, outOf, false) || !outOf) return;
    // The children (a carried creature) come along.
    t->move(Vec3(to.x - t->position.x, to.y - t->position.y));
    c->update(t->position, t->rotation);
}

void FallCatch::liftOntoPlatforms(Entity& entity) {
    Collider* c = entity.getComponent<Collider>();
    Transform* t = entity.getComponent<Transform>();
    if (!c || !t) return;
    Vec3 pos = t->position;
    liftOntoPlatforms(*c, t->rotation, &entity, pos, t);
}

void FallCatch::liftOntoPlatforms(Collider& c, float rotation, const Entity* self, Vec3& pos,
                                  Transform* moved) {
    c.update(pos, rotation);
    // Each round climbs at least one platform; one more than there are ends any stack.
    for (std::size_t round = 0; round <= staticParts.size(); ++round) {
        bool lifted = false;
        for (EntityParts& s : staticParts) {
            if (!s.getEntity()->getActive() || s.getEntity() == self) continue;
            Collider* cs = s.collider();
            Transform* ts = s.transform();
            if (!cs || !ts || !cs->active || cs->solid) continue;
            if (!CollisionSystem::isOverPlatform(pos.x, *cs, *ts)) continue;
            cs->update(ts->position, ts->rotation);
            if (!BoxContact::boxesOverlap(c.box, cs->box)) continue;
            float platformBottom = 0.0f, top = 0.0f;
            if (!cs->box.spanAt(pos.x, platformBottom, top)) continue;
            float bottom = 0.0f, high = 0.0f;
            c.box.heights(bottom, high);
            if (!(bottom < top)) continue;
            // Only what is inside the platform: a body hanging below it, its top pressed into the
            // underside, was put under the platform and falls as it would without it.
            if (!((bottom + high) / 2.0f > platformBottom)) continue;
            const float rise = top - bottom;
            if (moved) {
                moved->move(Vec3(0.0f, rise));
                pos = moved->position;
            } else {
                pos.y += rise;
            }
            c.update(pos, rotation);
            lifted = true;
        }
        if (!lifted) return;
    }
}

void FallCatch::lookAtView() {
    knowsView = viewSource && viewSource(view);
}

bool FallCatch::inView(const Vec3& p) const {
    return !knowsView || (p.x >= view.minX && p.x <= view.maxX && p.y >= view.minY && p.y <= view.maxY);
}

EntityParts* FallCatch::solidHolding(EntityParts& body, const Vec3& pos, bool standingCounts) {
    Collider& c = *body.collider();
    c.update(pos, body.transform()->rotation);
    EntityParts* deepest = nullptr;
    float deepestDepth = SOLID_TOUCH;
    for (EntityParts& s : staticParts) {
        if (!s.getEntity()->getActive() || s.getEntity() == body.getEntity()) continue;
        Collider* cs = s.collider();
        Transform* ts = s.transform();
        if (!cs || !ts || !cs->active || !cs->solid) continue;
        // Too far apart to touch at any turn: a level load checks every placed body against
        // every solid, and refreshing each solid's box for it would cost most of that load.
        const float apart = reach(c.box) + reach(cs->box);
        if (std::fabs(pos.x - ts->position.x) > apart || std::fabs(pos.y - ts->position.y) > apart) continue;
        cs->update(ts->position, ts->rotation);
        // As deep as the shallowest way out along the faces of either box.
        int face = 0;
        const float a = BoxContact::leastPenetrationAxis(c.box, cs->box, face);
        if (!(a < -deepestDepth)) continue;
        const float depth = -std::max(a, BoxContact::leastPenetrationAxis(cs->box, c.box, face));
        if (!(depth > deepestDepth)) continue;
        if (!standingCounts) {
            Manifold m;
            if (BoxContact::computeManifold(c.box, cs->box, m) && m.normal.y < -0.5f) continue;
        }
        deepest = &s;
        deepestDepth = depth;
    }
    return deepest;
}

bool FallCatch::groundBelow(EntityParts& body, const Vec3& pos) {
    Collider& c = *body.collider();
    const Transform& td = *body.transform();
    c.update(pos, td.rotation);
    float bottom = 0.0f, high = 0.0f;
    c.box.heights(bottom, high);
    for (EntityParts& s : staticParts) {
        if (!s.getEntity()->getActive() || s.getEntity() == body.getEntity()) continue;
        Collider* cs = s.collider();
        Transform* ts = s.transform();
        if (!cs || !ts || !cs->active || cs->layer == CollisionSystem::WATER_LAYER) continue;
        cs->update(ts->position, ts->rotation);
        float top = 0.0f;
        if (!cs->box.topAt(pos.x, top) || top > bottom + SOLID_TOUCH) continue;
        if (cs->solid) {
            float left = 0.0f, right = 0.0f;
            cs->box.widths(left, right);
            if (pos.x > left && pos.x < right) return true;
        } else if (CollisionSystem::isOverPlatform(pos.x, *cs, *ts) &&
                   top + (pos.y - bottom) >= ts->position.y + CollisionSystem::ONE_WAY_CLEARANCE) {
            return true;
        }
    }
    return false;
}

bool FallCatch::clearOfSolids(EntityParts& body, Vec3& pos, const Entity*& outOf, bool standingCounts) {
    outOf = nullptr;
    Collider* c = body.collider();
    Transform* t = body.transform();
    // A box of no size is a point, which nothing pushes out of a solid either.
    if (!c || !t || !(c->box.width > 0.0f) || !(c->box.height > 0.0f)) return true;
    EntityParts* solid = solidHolding(body, pos, standingCounts);
    WayOut best;
    if (solid) {
        lookAtView();
        std::vector<const Entity*> passed{solid->getEntity()};
        findWayOut(body, *solid, pos, pos, passed, best);
    }
    c->update(t->position, t->rotation);
    if (!solid) return true;
    if (!best.found) return false;
    pos = Vec3(best.at.x, best.at.y, pos.z);
    outOf = solid->getEntity();
    return true;
}

void FallCatch::findWayOut(EntityParts& body, EntityParts& solid, const Vec3& from, const Vec3& origin,
                           std::vector<const Entity*>& passed, WayOut& best) {
    Collider& c = *body.collider();
    const float rotation = body.transform()->rotation;
    const Collider& cs = *solid.collider();
    c.update(from, rotation);
    float bodyLeft = 0.0f, bodyRight = 0.0f, left = 0.0f, right = 0.0f;
    c.box.widths(bodyLeft, bodyRight);
    Vec3 places[3];
    bool beside[3] = {};
    int count = 0;
    // Its top (standingOn refreshes the solid's box), then either side: the nearer one first,
    // which wins a tie.
    if (standingOn(body, solid, from.x, places[count])) ++count;
    cs.box.widths(left, right);
    const Vec3 toLeft(from.x - (bodyRight - left), from.y), toRight(from.x + (right - bodyLeft), from.y);
    const bool leftNearer = from.x < (left + right) / 2.0f;
    beside[count] = true;
    places[count++] = leftNearer ? toLeft : toRight;
    beside[count] = true;
    places[count++] = leftNearer ? toRight : toLeft;
    for (int i = 0; i < count; ++i) {
        Vec3 at = places[i];
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        liftOntoPlatforms(c, rotation, body.getEntity(), at, nullptr);
        if (EntityParts* further = solidHolding(body, at, true)) {
            const Entity* e = further->getEntity();
            if (static_cast<int>(passed.size()) >= MAX_SOLIDS_PASSED ||
                std::find(passed.begin(), passed.end(), e) != passed.end())
                continue;
            passed.push_back(e);
            findWayOut(body, *further, at, origin, passed, best);
            passed.pop_back();
            continue;
        }
        // Beside a solid it falls: only onto something.
        if (beside[i] && !groundBelow(body, at)) continue;
        const bool seen = inView(at);
        const float distance = std::hypot(at.x - origin.x, at.y - origin.y);
        if (best.found && (best.seen && !seen)) continue;
        if (best.found && best.seen == seen && !(distance < best.distance)) continue;
        best.found = true;
        best.seen = seen;
        best.distance = distance;
        best.at = at;
    }
}

} // namespace collision
} // namespace tork
