/*
 * Builds, switches, moves, writes and reads the Body component. The constructor checks a dynamic
 * body's mass and inertia, then setDynamic sets the inverses the contact code divides by. Full
 * readers attach a new body to the entity, blueprint readers return one to their caller, and
 * prefab readers only switch the kind of a body the clone already has. serialize writes only what
 * differs from a prefab's blueprint.
 */
#include "simulation/Body.h"

#include <cmath>
#include <iostream>
#include <string>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const RIGID = "RigidbodyComponent";
const char* const STATIC = "StaticbodyComponent";

// Blueprint bodies are creature bodies: their walk values are fixed, not read.
constexpr float BLUEPRINT_WALK_SPEED = 30.0f;
constexpr float BLUEPRINT_ACCELERATION = 5.0f;

// NaN, infinities, zero and negatives all fail, so 1/value is always finite once a value passes.
bool usable(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// For example, a mass of -5 prints one line and returns DEFAULT_MASS, 200.
float refuseUnusable(float value, float fallback, const char* what, const std::string& where) {
    if (usable(value)) return value;
    std::cerr << where << ": " << what << " must be a positive number, got " << value << "; using "
              << fallback << std::endl;
    return fallback;
}

void reportNoRoom(const std::string& where) {
    std::cerr << where << ": no room for the body; entity left without one" << std::endl;
}

// A null body means allocation failed: the failure is reported and the entity keeps no body rather
// than a dangling one.
void addBody(Entity& entity, Body* body, const std::string& where) {
    if (!body) return reportNoRoom(where);
    entity.addComponent(body);
}

} // namespace

Body::Body(Entity* owner, const bool& isDynamic, const float& walkSpeed, const float& acceleration,
           const float& jumpHeight, const float& mass, const float& inertia, const float& staticFriction,
           const float& dynamicFriction, const float& restitution)
    : Component(owner), isDynamic(isDynamic), acceleration(acceleration), jumpHeight(jumpHeight),
      walkSpeed(walkSpeed), mass(mass), inertia(inertia), staticFriction(staticFriction),
      dynamicFriction(dynamicFriction), restitution(restitution) {
    // Only a dynamic body is checked, because setDynamic zeroes a static body's mass and inertia
    // anyway.
    if (this->isDynamic) {
        this->mass = refuseUnusable(this->mass, DEFAULT_MASS, "mass", "Body");
        this->inertia = refuseUnusable(this->inertia, DEFAULT_INERTIA, "inertia", "Body");
    }
    // Runs last so the inverses come from the values already checked above.
    setDynamic(this->isDynamic);
}

Component* Body::clone() const {
    return memory::create<Body>(*this);
}

void Body::setDynamic(bool dynamic) {
    isDynamic = dynamic;
    if (!dynamic) {
        // With invMass and invInertia at 0, applyImpulse leaves a static body's velocities
        // unchanged.
        mass = invMass = inertia = invInertia = 0.0f;
        return;
    }
    // A static body turned dynamic (a prefab override) holds mass and inertia 0 by design;
    // it takes the defaults a body made with only its kind has.
    if (!usable(mass)) mass = DEFAULT_MASS;
    if (!usable(inertia)) inertia = DEFAULT_INERTIA;
    // For example, mass 200 gives invMass 0.005, and inertia 8000 gives invInertia 0.000125.
    invMass = 1.0f / mass;
    invInertia = 1.0f / inertia;
}

// Facing right with walkSpeed 30, acceleration 5 and force 0: at velocity 20 the force becomes 5,
// since 30 > 25; at velocity 28 it becomes 2, so the velocity after integration is exactly 30.
// Facing left mirrors this toward -30.
void Body::walk(bool facingLeft) {
    const float v = velocity.x, a = acceleration, w = walkSpeed;
    float& f = force.x;
    if (!facingLeft) {
        if (w > a + v + f)
            f += a;
        else
            f = w - v;
    } else {
        if (v + f - a > -w)
            f -= a;
        else
            f = -w - v;
    }
}

void Body::integrateForce() {
    velocity += force;
}

void Body::clearForce() {
    force = Vec3(0.0f, 0.0f, 0.0f);
    torque = 0.0f;
}

void Body::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, "Body")) return;
    // The instance inherits its kind from the blueprint, so writing it again would be redundant.
    if (owner && !owner->prefabName.empty())
        if (const Entity* source = findBlueprint(owner->prefabName))
            if (const Body* blueprint = source->getComponent<Body>())
                if (blueprint->isDynamic == isDynamic) return;
    if (!isDynamic) {
        // A null value is enough, because the static readers ignore the value.
        entityObject[STATIC] = Json::Value();
        return;
    }
    Json::Value object(Json::objectValue);
    // Mass is not written, so a body read back from this output gets DEFAULT_MASS.
    object["walkSpeed"] = static_cast<double>(walkSpeed);
    object["acceleration"] = static_cast<double>(acceleration);
    object["jumpHeight"] = static_cast<double>(jumpHeight);
    entityObject[RIGID] = object;
}

void Body::readRigidbodyFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(RIGID);
    const Json::Value& obj = json::asObject(object, where);
    float walkSpeed = 0.0f, acceleration = 0.0f, jumpHeight = 0.0f, mass = DEFAULT_MASS;
    json::readFloat(obj, "walkSpeed", walkSpeed, where);
    json::readFloat(obj, "acceleration", acceleration, where);
    json::readFloat(obj, "jumpHeight", jumpHeight, where);
    // Mass is checked only when readFloat reports that it read the member; otherwise the default
    // stands.
    if (json::readFloat(obj, "mass", mass, where))
        mass = refuseUnusable(mass, DEFAULT_MASS, "member 'mass'", where);
    addBody(entity, allocateComponent<Body>(&entity, true, walkSpeed, acceleration, jumpHeight, mass), where);
}

Component* Body::readRigidbodyBlueprint(Entity& entity, const Json::Value&, const ReadContext& ctx) {
    // The object's contents are ignored, and every other parameter takes the constructor defaults.
    Body* body = allocateComponent<Body>(&entity, true, BLUEPRINT_WALK_SPEED, BLUEPRINT_ACCELERATION);
    if (!body) reportNoRoom(ctx.whereFor(RIGID));
    return body;
}

void Body::readRigidbodyPrefab(Entity& entity, const Json::Value&, const ReadContext&) {
    // An entity with no body is left unchanged.
    if (Body* body = entity.getComponent<Body>()) body->setDynamic(true);
}

void Body::readStaticbodyFull(Entity& entity, const Json::Value&, const ReadContext& ctx) {
    addBody(entity, allocateComponent<Body>(&entity, false), ctx.whereFor(STATIC));
}

Component* Body::readStaticbodyBlueprint(Entity& entity, const Json::Value&, const ReadContext& ctx) {
    Body* body = allocateComponent<Body>(&entity, false);
    if (!body) reportNoRoom(ctx.whereFor(STATIC));
    return body;
}

void Body::readStaticbodyPrefab(Entity& entity, const Json::Value&, const ReadContext&) {
    if (Body* body = entity.getComponent<Body>()) body->setDynamic(false);
}

} // namespace tork
