#include "simulation/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/Message.h"
#include "core/ProfileScope.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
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

// The velocity of a point at arm r on a body turning at w.
Vec3 crossScalar(float w, const Vec3& r) {
    return Vec3(-w * r.y, w * r.x, 0.0f);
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
Body* steppedBody(Entity* entity, Transform*& transform) {
    if (!entity || !entity->getActive()) return nullptr;
    Body* body = entity->getComponent<Body>();
    if (!body || !body->enabled) return nullptr;
    transform = entity->getComponent<Transform>();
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

void PhysicsSystem::setSceneStateSource(SceneStateSource source) {
    sceneState = std::move(source);
}

bool PhysicsSystem::isPlaying() const {
    return (sceneState ? sceneState() : currentSceneState()) == SceneState::PLAY;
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
    for (int step = 0; step < due; ++step) {
        for (std::size_t i = 0; i < dynamicEntities.size(); ++i) {
            Transform* transform = nullptr;
            Body* body = steppedBody(dynamicEntities[i], transform);
            if (!body) continue;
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
    transform.rotate(turn, ROTATION_LIMIT);
}

void PhysicsSystem::postStep() {
    for (std::size_t i = 0; i < dynamicEntities.size(); ++i) {
        Transform* transform = nullptr;
        Body* body = steppedBody(dynamicEntities[i], transform);
        if (!body) continue;
        integrate(*body, *transform);
        if (Collider* collider = dynamicEntities[i]->getComponent<Collider>())
            collider->update(transform->position, transform->rotation);
        body->clearForce();
    }
}

void PhysicsSystem::resolveCollision(Manifold& m) {
    Body* a = m.bodyA;
    Body* b = m.bodyB;
    if (!a || !b || !m.transformA || !m.transformB) return;
    const int count = std::clamp<int>(m.contactCount, 0, 2);
    if (count == 0) return;
    const Vec3 n = m.normal;
    const Vec3 pa = m.transformA->position;
    const Vec3 pb = m.transformB->position;
    // What the bodies were before, should a degenerate contact turn them non-finite.
    const Vec3 velocityA = a->velocity, velocityB = b->velocity;
    const float spinA = a->angularVelocity, spinB = b->angularVelocity;

    float e = std::min(a->restitution, b->restitution);
    const float sf = std::sqrt(a->staticFriction * b->staticFriction);
    const float df = std::sqrt(a->dynamicFriction * b->dynamicFriction);
    const Vec3 g = gravity() * stepLength;
    const float restingSpeedSquared = g.lengthSquared() + 0.0001f;

    for (int pass = 0; pass < RESOLUTION_PASSES; ++pass) {
        for (int c = 0; c < count; ++c) {
            const Vec3 ra = m.contacts[c] - pa;
            const Vec3 rb = m.contacts[c] - pb;
            Vec3 rv = b->velocity + crossScalar(b->angularVelocity, rb) - a->velocity -
                      crossScalar(a->angularVelocity, ra);
            if (rv.lengthSquared() < restingSpeedSquared) e = 0.0f;
            const float vn = rv.dot(n);
            if (vn > 0.0f) return; // separating: the whole manifold is done, without correction
            const float raN = cross(ra, n), rbN = cross(rb, n);
            const float k = a->invMass + b->invMass + raN * raN * a->invInertia + rbN * rbN * b->invInertia;
            // Two bodies without mass (a static body reached as dynamic) cannot share an impulse.
            if (!(k > 0.0f) || !std::isfinite(k)) continue;
            const float j = -(1.0f + e) * vn / k / static_cast<float>(count);
            a->applyImpulse(-(n * j), ra);
            b->applyImpulse(n * j, rb);

            rv = b->velocity + crossScalar(b->angularVelocity, rb) - a->velocity -
                 crossScalar(a->angularVelocity, ra);
            Vec3 t = rv - n * rv.dot(n);
            const float tangentLength = std::sqrt(t.lengthSquared());
            // Sliding exactly along the normal has no tangent and so no friction.
            if (!(tangentLength > 0.0f) || !std::isfinite(tangentLength)) continue;
            t = t / tangentLength;
            const float jt = -rv.dot(t) / k / static_cast<float>(count);
            const Vec3 p = j * sf > std::fabs(jt) ? t * jt : t * (-j) * df;
            a->applyImpulse(-p, ra);
            b->applyImpulse(p, rb);
        }
    }

    const float invMassSum = a->invMass + b->invMass;
    if (invMassSum > 0.0f) {
        const float s = std::max(m.penetration, 0.0f) / invMassSum * POSITIONAL_CORRECTION;
        const Vec3 shift = n * (-s * a->invMass);
        const Vec3 reached = m.transformA->position + shift;
        if (finite(shift) && finite(reached)) m.transformA->move(shift);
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

void PhysicsSystem::addEntity(bool isDynamic, Entity* entity) {
    if (!entity) {
        std::cerr << "Physics: cannot add a null entity" << std::endl;
        return;
    }
    if (isDynamic) {
        dynamicEntities.push_back(entity);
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
    list.erase(it);
    --(isDynamic ? dynamicCount : staticCount);
}

void PhysicsSystem::clearEntities() {
    dynamicEntities.clear();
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
