// Rigid-body state of an entity: velocity, impulse accumulator, mass and inertia with their
// inverses, contact material, and the walking and jumping parameters of creatures. A static
// body has infinite mass (mass and inverse mass both 0) and never moves.
#pragma once

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class Entity;

class Body : public Component {
public:
    // What every body read from a file, and a body made with only its kind, starts from.
    static constexpr float DEFAULT_JUMP_HEIGHT = 150.0f;
    static constexpr float DEFAULT_MASS = 200.0f;
    static constexpr float DEFAULT_INERTIA = 8000.0f;
    static constexpr float DEFAULT_STATIC_FRICTION = 0.55f;
    static constexpr float DEFAULT_DYNAMIC_FRICTION = 0.35f;
    static constexpr float DEFAULT_RESTITUTION = 0.2f;

    // A dynamic body whose mass or inertia is not a positive number would spread infinities
    // and NaNs through every contact: such a value is refused in one line and the default
    // above used. A static body keeps 0 for mass, inertia and both inverses.
    Body(Entity* owner, const bool& isDynamic, const float& walkSpeed = 0.0f,
         const float& acceleration = 0.0f, const float& jumpHeight = DEFAULT_JUMP_HEIGHT,
         const float& mass = DEFAULT_MASS, const float& inertia = DEFAULT_INERTIA,
         const float& staticFriction = DEFAULT_STATIC_FRICTION,
         const float& dynamicFriction = DEFAULT_DYNAMIC_FRICTION,
         const float& restitution = DEFAULT_RESTITUTION);

    Component* clone() const override;
    void drawInspector() override; // src/editor/BodyPanel.cpp
    // A static body writes "StaticbodyComponent" (null), a dynamic one "RigidbodyComponent"
    // with walkSpeed, acceleration and jumpHeight. A prefab instance whose kind equals its
    // blueprint body's writes nothing; without a blueprint body to compare with it writes its
    // kind as any other entity does.
    void serialize(Json::Value& entityObject) const override;

    // Switches the kind and keeps the invariants: a static body gets zero mass, inertia and
    // inverses; a body turned dynamic without a usable mass or inertia gets the defaults.
    void setDynamic(bool dynamic);

    // Moves velocity.x + force.x toward -walkSpeed (facing left) or +walkSpeed by at most
    // acceleration, landing exactly on it.
    void walk(bool facingLeft);
    // velocity += invMass * impulse; angularVelocity += invInertia * cross(arm, impulse / 20).
    // Inline: contact resolution applies it sixty times per resting body and step.
    void applyImpulse(const Vec3& impulse, const Vec3& arm) {
        velocity += impulse * invMass;
        // The lever is scaled down by 20 (a twentieth of the impulse): the tuning of every
        // creature's tumble relies on it.
        const float jx = impulse.x * 0.05f, jy = impulse.y * 0.05f;
        angularVelocity += invInertia * (arm.x * jy - arm.y * jx);
    }
    // velocity += force.
    void integrateForce();
    // force and torque back to zero.
    void clearForce();

    // "RigidbodyComponent". Full: the object's walk values and optional "mass"; blueprint:
    // fixed creature values whatever the object says; prefab: makes the clone's body dynamic.
    static void readRigidbodyFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readRigidbodyBlueprint(Entity& entity, const Json::Value& object,
                                             const ReadContext& ctx);
    static void readRigidbodyPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // "StaticbodyComponent" (any value): a static body; prefab: makes the clone's body static.
    // An entry with both keys must apply the Rigidbody override first, so both give static.
    static void readStaticbodyFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readStaticbodyBlueprint(Entity& entity, const Json::Value& object,
                                              const ReadContext& ctx);
    static void readStaticbodyPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    bool enabled = true;
    bool isDynamic = false;
    Vec3 velocity;             // units per second; only x and y are used
    float acceleration = 0.0f; // change of horizontal speed per walk call
    float jumpHeight = 0.0f;
    bool airborne = false;
    float walkSpeed = 0.0f;
    Vec3 force;                   // velocity changes waiting to be applied
    float angularVelocity = 0.0f; // radians per second
    float torque = 0.0f;
    float mass = 0.0f;
    float invMass = 0.0f;
    float inertia = 0.0f;
    float invInertia = 0.0f;
    float staticFriction = 0.0f;
    float dynamicFriction = 0.0f;
    float restitution = 0.0f;
    // A non-finite value has been refused for this body and said so; it is said only once.
    bool nonFiniteReported = false;
    // Where the body last stood on a static collider, and that collider's entity, kept by the
    // collision system so that a body that falls far below every static collider can be
    // brought back (never written). The entity is only compared, never followed: it may be gone.
    Vec3 restingPlace;
    const Entity* restingOn = nullptr;
    unsigned restingOnId = 0;
    bool hasRestingPlace = false;
    // The static the catch last set the body on: a place that did not hold it once is not
    // tried on the next fall. Only compared, like restingOn.
    const Entity* lastSetOn = nullptr;
    unsigned lastSetOnId = 0;
    // How often the body fell out of the level since it last stood anywhere: a place it was
    // brought back to that does not hold it is not tried for ever.
    int catchesSinceStanding = 0;
    // Held at rest far below the level, there being nothing to stand on or no place having held
    // it; said once. Tried again whenever the static colliders that are switched on change.
    bool heldBelowLevel = false;
    // Put where it is by something other than its own motion (loaded, spawned, set by a
    // script): before its next collision test it is set onto a platform it sank into, which
    // would otherwise let it through from below.
    bool justPlaced = false;
    // Where the body was when its current step began: before the frame's first integration, or
    // where the last post-step left it. Kept by the physics system for the collision system's
    // one-way platforms, which must not let through what came down onto them from above within
    // one step. Not known for a body the physics system has not stepped in this frame.
    Vec3 stepStart;
    bool stepStartKnown = false;
};

} // namespace tork
