#include "simulation/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/ContactLanes.h"
#include "simulation/EntityParts.h"
#include "simulation/Manifold.h"

namespace tork {
namespace physics {

namespace {

PhysicsSystem* processPhysicsSystem = nullptr;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float cross(const Vec3& a, const Vec3& b) {
    return a.x * b.y - a.y * b.x;
}

// The part of a body that contact impulses change, with the same rule as Body::applyImpulse.
struct Motion {
    Motion() = default;
    explicit Motion(const Body& body)
        : vx(body.velocity.x), vy(body.velocity.y), w(body.angularVelocity), invMass(body.invMass),
          invInertia(body.invInertia) {}
    void apply(float jx, float jy, const Vec3& arm) {
        vx += jx * invMass;
        vy += jy * invMass;
        w += invInertia * (arm.x * (jy * 0.05f) - arm.y * (jx * 0.05f));
    }
    void store(Body& body) const {
        body.velocity.x = vx;
        body.velocity.y = vy;
        body.angularVelocity = w;
    }
    float vx = 0.0f, vy = 0.0f, w = 0.0f, invMass = 0.0f, invInertia = 0.0f;
};

// rv = vB + w_B x rB - vA - w_A x rA, in x and y.
void relativeVelocity(const Motion& a, const Motion& b, const Vec3& ra, const Vec3& rb, float& x, float& y) {
    x = b.vx - b.w * rb.y - a.vx + a.w * ra.y;
    y = b.vy + b.w * rb.x - a.vy - a.w * ra.x;
}

// Once per body: a body that keeps refusing NaNs would otherwise flood the error stream.
void reportNonFinite(Body& body, const char* where) {
    if (body.nonFiniteReported) return;
    body.nonFiniteReported = true;
    const Entity* owner = body.getGameObject();
    std::cerr << "Physics: " << where << " would give entity \"" << (owner ? owner->name : std::string())
              << "\" a non-finite position or velocity; it keeps its last finite state" << std::endl;
}

// The body and Transform of a list entry that takes part in a step; null when it does not.
Body* steppedBody(EntityParts& parts, Transform*& transform) {
    if (!parts.getEntity()->getActive()) return nullptr;
    Body* body = parts.body();
    if (!body || !body->enabled) return nullptr;
    transform = parts.transform();
    return transform ? body : nullptr;
}

} // namespace

PhysicsSystem* PhysicsSystem::get() {
    return processPhysicsSystem;
}

PhysicsSystem::PhysicsSystem() {
    processPhysicsSystem = this;
}

PhysicsSystem::~PhysicsSystem() {
    if (processPhysicsSystem == this) processPhysicsSystem = nullptr;
}

void PhysicsSystem::handleMessage(msg::Message* message) {
    if (message && message->id == msg::PHYSICS_POST_STEP) postStep();
}

void PhysicsSystem::update(float dt, int* steps) {
    ProfileScope scope(getName(), true);
    if (!isPlaying()) return;
    stepLength = dt;
    const int due = steps ? *steps : 0;
    const Vec3 g = gravity();
    // Every due step of the frame is integrated here, before the collision system's first pass:
    // where that pass's step began is where the body is now, wherever it was put since the last
    // frame.
    stepped.clear();
    if (due > 0)
        for (EntityParts& parts : dynamicParts) {
            Transform* transform = nullptr;
            if (Body* body = steppedBody(parts, transform)) {
                body->stepStart = transform->position;
                body->stepStartKnown = true;
                stepped.push_back({body, transform});
            } else if (Body* unstepped = parts.body()) {
                unstepped->stepStartKnown = false;
            }
        }
    for (int step = 0; step < due; ++step) {
        for (const Stepped& next : stepped) {
            Body* body = next.body;
            Transform* transform = next.transform;
            const Vec3 before = body->force;
            body->force += (body->force * body->invMass + g) * stepLength;
            if (!finite(body->force)) {
                body->force = finite(before) ? before : Vec3();
                reportNonFinite(*body, "the step's impulses");
            }
            integrate(*body, *transform);
        }
    }
}

void PhysicsSystem::integrate(Body& body, Transform& transform) {
    const Vec3 velocity = body.velocity + body.force;
    const float angularVelocity = body.angularVelocity + body.invInertia * body.torque * stepLength;
    const Vec3 delta = velocity * stepLength;
    const float turn = angularVelocity * stepLength;
    const Vec3 reached(transform.position.x + delta.x, transform.position.y + delta.y, 0.0f);
    if (!finite(velocity) || !finite(reached) || !std::isfinite(angularVelocity) || !std::isfinite(turn)) {
        // The accumulator is what made it so; emptied, the next step starts sound again.
        body.force = Vec3();
        body.torque = 0.0f;
        reportNonFinite(body, "integration");
        return;
    }
    body.velocity = velocity;
    body.angularVelocity = angularVelocity;
    transform.move(delta);
    const float rotation = transform.rotation;
    transform.rotate(turn, ROTATION_LIMIT);
    // The limit stops the spin with the turn: kept, a spin that is never made would grow with
    // every contact and push the body sideways through the contacts' friction.
    if (turn != 0.0f && transform.rotation == rotation) body.angularVelocity = 0.0f;
}

void PhysicsSystem::postStep() {
    for (std::size_t i = 0; i < dynamicParts.size(); ++i) {
        Transform* transform = nullptr;
        Body* body = steppedBody(dynamicParts[i], transform);
        if (!body) continue;
        integrate(*body, *transform);
        if (Collider* collider = dynamicParts[i].collider())
            collider->update(transform->position, transform->rotation);
        body->clearForce();
        body->stepStart = transform->position; // where the next step begins
        body->stepStartKnown = true;
    }
}

namespace {

// One manifold's resolution, split so that several can run their passes interleaved: the
// contacts of different bodies do not depend on each other, and the processor overlaps them.
class Resolution {
public:
    // False when there is nothing to resolve.
    // mayTurn false resolves A as a body that cannot turn (see overturns).
    bool prepare(Manifold& manifold, float stepLength, bool mayTurn = true) {
        m = &manifold;
        step = stepLength;
        a = m->bodyA;
        b = m->bodyB;
        running = false;
        if (!a || !b || !m->transformA || !m->transformB) return false;
        count = std::clamp<int>(m->contactCount, 0, 2);
        if (count == 0) return false;
        nx = m->normal.x;
        ny = m->normal.y;
        const Vec3 pa = m->transformA->position;
        const Vec3 pb = m->transformB->position;
        velocityA = a->velocity;
        velocityB = b->velocity;
        spinA = a->angularVelocity;
        spinB = b->angularVelocity;
        e = std::min(a->restitution, b->restitution);
        sf = std::sqrt(a->staticFriction * b->staticFriction);
        df = std::sqrt(a->dynamicFriction * b->dynamicFriction);
        const Vec3 g = PhysicsSystem::gravity() * stepLength;
        restingSpeedSquared = g.lengthSquared() + 0.0001f;
        // A static body has neither inverse, so impulses on it would only add zeros.
        bMoves = b->invMass != 0.0f || b->invInertia != 0.0f;
        turnA = mayTurn ? a->invInertia : 0.0f;
        // What does not change from pass to pass: the arms and each contact's share of an
        // impulse, 1 / k / contactCount with k the effective inverse mass along the normal.
        for (int c = 0; c < count; ++c) {
            ra[c] = m->contacts[c] - pa;
            rb[c] = m->contacts[c] - pb;
            const float raN = cross(ra[c], m->normal), rbN = cross(rb[c], m->normal);
            const float k = a->invMass + b->invMass + raN * raN * turnA + rbN * rbN * b->invInertia;
            // Two bodies without mass (a static body reached as dynamic) cannot share an impulse.
            usable[c] = k > 0.0f && std::isfinite(k);
            share[c] = usable[c] ? 1.0f / k / static_cast<float>(count) : 0.0f;
        }
        ma = Motion(*a);
        ma.invInertia = turnA;
        mb = Motion(*b);
        running = true;
        separated = false;
        // Whether the first pass stops before its first impulse: only then is the body moving
        // away already. A contact that separates because of the impulses is still pushed out
        // of its overlap, or a body resting on one corner would bounce a little every step,
        // never be corrected and sink through the ground.
        movingApart = false;
        for (int c = 0; c < count; ++c) {
            float rvx = 0.0f, rvy = 0.0f;
            relativeVelocity(ma, mb, ra[c], rb[c], rvx, rvy);
            if (rvx * nx + rvy * ny > 0.0f) {
                movingApart = true;
                break;
            }
            if (usable[c]) break;
        }
        return true;
    }

    // Whether the spin the passes gave A is one its Transform will refuse: a turn past the
    // rotation limit (a body resting against its limit, or placed beyond it in the editor) is
    // never made. Such a contact must be resolved again without turning A, or the contact
    // point's velocity, cancelled through a spin that never happens, leaves the body creeping
    // sideways off its corner and in the end down through the ground.
    bool overturns() const {
        if (turnA == 0.0f) return false;
        const Transform& t = *m->transformA;
        const float turn = (ma.w + a->invInertia * a->torque * step) * step;
        return !(PhysicsSystem::ROTATION_LIMIT >= std::fabs(t.rotation + turn - t.initialRotation));
    }

    void run() {
        for (int pass = 0; pass < PhysicsSystem::RESOLUTION_PASSES && running; ++pass)
            this->pass();
    }
    // Whether B takes impulses: false for a static body.
    bool movesB() const { return bMoves; }

    // One pass over the contacts; a separating contact ends the resolution.
    void pass() {
        for (int c = 0; c < count; ++c) {
            float rvx = 0.0f, rvy = 0.0f;
            relativeVelocity(ma, mb, ra[c], rb[c], rvx, rvy);
            if (rvx * rvx + rvy * rvy < restingSpeedSquared) e = 0.0f; // resting: no bounce from here on
            const float vn = rvx * nx + rvy * ny;
            if (vn > 0.0f) {
                running = false;
                separated = true;
                return;
            }
            if (!usable[c]) continue;
            const float j = -(1.0f + e) * vn * share[c];
            ma.apply(-(nx * j), -(ny * j), ra[c]);
            if (bMoves) mb.apply(nx * j, ny * j, rb[c]);

            relativeVelocity(ma, mb, ra[c], rb[c], rvx, rvy);
            const float along = rvx * nx + rvy * ny;
            const float tx = rvx - nx * along, ty = rvy - ny * along;
            const float tangentSquared = tx * tx + ty * ty;
            // Sliding exactly along the normal has no tangent and so no friction.
            if (!(tangentSquared > 0.0f) || !std::isfinite(tangentSquared)) continue;
            // With t the unit tangent, dot(rv, t) is the tangent's length |T|, so the sticking
            // impulse t * jt is -T * share and needs no square root; only sliding, bounded by
            // the dynamic friction, needs the unit tangent.
            const float bound = j * sf;
            float px = 0.0f, py = 0.0f;
            if (bound > 0.0f && bound * bound > tangentSquared * share[c] * share[c]) {
                px = -tx * share[c];
                py = -ty * share[c];
            } else {
                const float scale = -j * df / std::sqrt(tangentSquared);
                px = tx * scale;
                py = ty * scale;
            }
            ma.apply(-px, -py, ra[c]);
            if (bMoves) mb.apply(px, py, rb[c]);
        }
    }

    // Resolves again without turning A when the passes overturn it, then stores the velocities,
    // pushes A out of B unless the contact separated, and keeps both bodies finite.
    void finish() {
        if (overturns()) {
            prepare(*m, step, false);
            run();
        }
        ma.store(*a);
        mb.store(*b);
        const float invMassSum = a->invMass + b->invMass;
        if (!(separated && movingApart) && invMassSum > 0.0f) {
            const float s =
                std::max(m->penetration, 0.0f) / invMassSum * PhysicsSystem::POSITIONAL_CORRECTION;
            const Vec3 shift = m->normal * (-s * a->invMass);
            const Vec3 reached = m->transformA->position + shift;
            if (finite(shift) && finite(reached)) m->transformA->move(shift);
        }
        if (!finite(a->velocity) || !std::isfinite(a->angularVelocity)) {
            a->velocity = velocityA;
            a->angularVelocity = spinA;
            reportNonFinite(*a, "a contact");
        }
        if (!finite(b->velocity) || !std::isfinite(b->angularVelocity)) {
            b->velocity = velocityB;
            b->angularVelocity = spinB;
            reportNonFinite(*b, "a contact");
        }
    }

    // Read and written by LaneBatch, which runs the passes of many resolutions at once.
    friend class LaneBatch;

private:
    Manifold* m = nullptr;
    Body* a = nullptr;
    Body* b = nullptr;
    Motion ma, mb;
    Vec3 ra[2], rb[2];
    float share[2] = {0.0f, 0.0f};
    bool usable[2] = {false, false};
    int count = 0;
    float nx = 0.0f, ny = 0.0f;
    float e = 0.0f, sf = 0.0f, df = 0.0f, restingSpeedSquared = 0.0f;
    bool bMoves = false;
    bool running = false;
    bool separated = false;
    bool movingApart = false;
    float turnA = 0.0f; // A's inverse inertia in this resolution
    float step = 0.0f;
    Vec3 velocityA, velocityB;
    float spinA = 0.0f, spinB = 0.0f;
};

// Up to a full set of lanes of resolutions, packed into ContactLanes for their passes and
// unpacked afterwards. Only for a static body B (inverse mass and inertia 0): its velocities
// never change, so its part of the relative velocity at each contact is a constant of the
// resolution.
class LaneBatch {
public:
    // Every resolution of the list must be running, with a static body B.
    LaneBatch(Resolution* const* list, int size) : r(list), n(std::min(size, ContactLanes::LANES)) {
        for (int i = 0; i < n; ++i) {
            const Resolution& x = *r[i];
            d.running[i] = ~0u;
            d.vx[i] = x.ma.vx, d.vy[i] = x.ma.vy, d.w[i] = x.ma.w, d.invMass[i] = x.ma.invMass,
            d.invInertia[i] = x.ma.invInertia;
            d.nx[i] = x.nx, d.ny[i] = x.ny, d.e[i] = x.e, d.sf[i] = x.sf, d.df[i] = x.df;
            d.resting[i] = x.restingSpeedSquared;
            for (int c = 0; c < 2; ++c) {
                const bool present = c < x.count;
                d.has[c][i] = present ? ~0u : 0u;
                d.usable[c][i] = present && x.usable[c] ? ~0u : 0u;
                d.share[c][i] = x.share[c];
                d.rax[c][i] = x.ra[c].x, d.ray[c][i] = x.ra[c].y;
                // B's velocity at the contact, as relativeVelocity adds it up.
                d.bx[c][i] = x.mb.vx - x.mb.w * x.rb[c].y;
                d.by[c][i] = x.mb.vy + x.mb.w * x.rb[c].x;
            }
        }
    }

    void run(int passes, bool wide) { runContactPasses(d, passes, wide); }

    // Hands every lane's state back to its resolution.
    void unpack() const {
        for (int i = 0; i < n; ++i) {
            Resolution& x = *r[i];
            x.ma.vx = d.vx[i], x.ma.vy = d.vy[i], x.ma.w = d.w[i];
            x.e = d.e[i];
            x.running = d.running[i] != 0;
            x.separated = d.separated[i] != 0;
        }
    }

private:
    Resolution* const* r;
    int n;
    ContactLanes d{}; // lanes past n stay zero: not running
};

} // namespace

void PhysicsSystem::resolveCollision(Manifold& m) {
    Resolution r;
    if (!r.prepare(m, stepLength)) return;
    r.run();
    r.finish();
}

void PhysicsSystem::resolveCollisions(Manifold* manifolds, int count) {
    static_assert(MAX_BATCH == ContactLanes::LANES, "a full batch fills the lanes");
    for (int first = 0; first < count; first += MAX_BATCH) {
        const int size = std::min(MAX_BATCH, count - first);
        Resolution r[MAX_BATCH];
        Resolution* ready[MAX_BATCH] = {};
        int readyCount = 0;
        for (int i = 0; i < size; ++i) {
            if (!r[i].prepare(manifolds[first + i], stepLength)) continue;
            if (r[i].movesB()) {
                // The lanes take B as standing still; a moving B (against the contract) is
                // resolved on its own, which no other manifold of the batch can notice.
                r[i].run();
                r[i].finish();
                continue;
            }
            ready[readyCount++] = &r[i];
        }
        LaneBatch lanes(ready, readyCount);
        lanes.run(RESOLUTION_PASSES, wideLanes);
        lanes.unpack();
        for (int i = 0; i < readyCount; ++i)
            ready[i]->finish();
    }
}

void PhysicsSystem::addEntity(bool isDynamic, Entity* entity) {
    if (!entity) {
        std::cerr << "Physics: cannot add a null entity" << std::endl;
        return;
    }
    if (isDynamic) {
        dynamicEntities.push_back(entity);
        dynamicParts.emplace_back(entity);
        ++dynamicCount;
    } else {
        staticEntities.push_back(entity);
        ++staticCount;
    }
}

void PhysicsSystem::removeEntity(bool isDynamic, unsigned id) {
    std::vector<Entity*>& list = isDynamic ? dynamicEntities : staticEntities;
    auto it = std::find_if(list.begin(), list.end(), [id](const Entity* e) { return e && e->id == id; });
    if (it == list.end()) return;
    if (isDynamic) dynamicParts.erase(dynamicParts.begin() + (it - list.begin()));
    list.erase(it);
    --(isDynamic ? dynamicCount : staticCount);
}

void PhysicsSystem::clearEntities() {
    dynamicEntities.clear();
    dynamicParts.clear();
    staticEntities.clear();
    dynamicCount = staticCount = 0;
}

void PhysicsSystem::jump(Entity* entity) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->force += Vec3(0.0f, body->mass * body->jumpHeight / 2.5f) * body->invMass;
}

void PhysicsSystem::hop(Entity* entity, const bool& towardRight, const float& side, const float& extraUp) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->force +=
        Vec3(towardRight ? side : -side, body->mass * body->jumpHeight / 2.5f + extraUp) * body->invMass;
}

void PhysicsSystem::bounce(Entity* entity, float height) {
    Body* body = entity ? entity->getComponent<Body>() : nullptr;
    if (!body) return;
    body->airborne = true;
    body->angularVelocity = 0.0f;
    body->velocity.y = 0.0f;
    body->force += Vec3(0.0f, height * body->mass / 2.5f) * body->invMass;
}

void PhysicsSystem::throwBody(Body* body, float strength, bool facingLeft) {
    if (!body) return;
    body->angularVelocity = 0.0f;
    const float c = strength * body->mass / 2.5f;
    body->force += Vec3(facingLeft ? -c : c, c) * body->invMass;
}

void PhysicsSystem::walk(bool facingLeft, Body* body) {
    if (body) body->walk(facingLeft);
}

} // namespace physics
} // namespace tork
