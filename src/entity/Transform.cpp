#include "entity/Transform.h"

#include <cmath>
#include <iostream>
#include <unordered_set>
#include <vector>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"

namespace tork {

namespace {

const char* const MEMBER = "TransformComponent";

// Entities already reached by one recursive operation. Children are plain public
// pointers, so a hierarchy built by hand may hold a cycle or reach an entity twice; each
// entity is changed at most once per operation.
using Visited = std::unordered_set<const Entity*>;

// Applies op to t and, when op says so, to the Transforms of its owner's children, depth
// first in children order. A child without a Transform is skipped together with its own children.
// The walk keeps its own stack: a chain of parents may be as deep as the level is long.
template <class Op> void applyDown(Transform& t, Visited& visited, const Op& op) {
    std::vector<Transform*> pending{&t};
    while (!pending.empty()) {
        Transform* next = pending.back();
        pending.pop_back();
        const Entity* owner = next->getGameObject();
        if (owner && !visited.insert(owner).second) continue;
        if (!op(*next) || !owner) continue;
        for (auto it = owner->children.rbegin(); it != owner->children.rend(); ++it)
            if (*it)
                if (Transform* ct = (*it)->getComponent<Transform>()) pending.push_back(ct);
    }
}

template <class Op> void applyRecursive(Transform& t, const Op& op) {
    // Most entities have no children: no set to build (physics moves every body twice a step).
    const Entity* owner = t.getGameObject();
    if (!owner || owner->children.empty()) {
        op(t);
        return;
    }
    Visited visited;
    applyDown(t, visited, op);
}

// The start of a line about a refused member: the file when it is known, then the component.
std::ostream& refusedMember(const std::string& where, const char* key) {
    if (!where.empty()) std::cerr << where << ": ";
    return std::cerr << MEMBER << ": member \"" << key << "\"";
}

// Reads a number member as a float; a missing member reads 0, a member of another type
// also reads 0 after one line on the error stream.
float readNumber(const Json::Value& object, const char* key, const std::string& where) {
    if (!object.isObject() || !object.isMember(key)) return 0.0f;
    const Json::Value& value = object[key];
    if (!value.isNumeric()) {
        refusedMember(where, key) << " is not a number" << std::endl;
        return 0.0f;
    }
    const float read = static_cast<float>(value.asDouble());
    if (!std::isfinite(read)) {
        refusedMember(where, key) << " (" << value.asDouble() << ") does not fit in a float; read as 0"
                                  << std::endl;
        return 0.0f;
    }
    return read;
}

float scaleOrOne(float read) {
    return read == 0.0f ? 1.0f : read;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Once per transform: a script that keeps asking every frame would flood the error stream.
void refuseNonFinite(Transform& t, const char* what) {
    if (t.nonFiniteReported) return;
    t.nonFiniteReported = true;
    const Entity* owner = t.getGameObject();
    std::cerr << "Transform of \"" << (owner ? owner->name : std::string()) << "\": a " << what
              << " that is not a finite number refused; it keeps its last finite one" << std::endl;
}

// field (t's position or scale) takes value only when it is finite.
void assignFinite(Transform& t, Vec3& field, const Vec3& value, const char* what) {
    if (finite(value))
        field = value;
    else
        refuseNonFinite(t, what);
}

// One transform's share of a move: x and y, never z.
bool moveInPlane(Transform& t, const Vec3& by) {
    assignFinite(t, t.position, Vec3(t.position.x + by.x, t.position.y + by.y, t.position.z), "position");
    return true;
}

// A NaN on either side counts as a difference.
bool differs(float a, float b) {
    return !(a == b);
}

} // namespace

Transform::Transform(Entity* owner, float x, float y, float rotation, float scaleX, float scaleY)
    : Component(owner), position(x, y, 1.0f), initialRotation(rotation), rotation(rotation),
      scale(scaleX, scaleY, 1.0f) {}

Transform::Transform(Entity* owner, const Vec2& p, float rotation, float scaleX, float scaleY)
    : Transform(owner, p.x, p.y, rotation, scaleX, scaleY) {}

Component* Transform::clone() const {
    return memory::create<Transform>(*this);
}

void Transform::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    const Transform* blueprint = nullptr;
    if (owner && !owner->prefabName.empty())
        if (const Entity* source = findBlueprint(owner->prefabName))
            blueprint = source->getComponent<Transform>();

    const struct {
        const char* key;
        float value;
        float blueprintValue;
    } fields[] = {
        {"x", position.x, blueprint ? blueprint->position.x : 0.0f},
        {"y", position.y, blueprint ? blueprint->position.y : 0.0f},
        {"z", position.z, blueprint ? blueprint->position.z : 0.0f},
        {"rot", rotation, blueprint ? blueprint->rotation : 0.0f},
        {"scalex", getUnmirroredScaleX(), blueprint ? blueprint->getUnmirroredScaleX() : 0.0f},
        {"scaley", scale.y, blueprint ? blueprint->scale.y : 0.0f},
    };
    Json::Value object(Json::objectValue);
    for (const auto& f : fields)
        if (!blueprint || differs(f.value, f.blueprintValue)) object[f.key] = static_cast<double>(f.value);
    if (object.empty()) return;
    entityObject[MEMBER] = object;
}

void Transform::deserialize(const Json::Value& object, const std::string& where) {
    if (!object.isObject() && !object.isNull())
        std::cerr << MEMBER << ": not an object; every member reads as missing" << std::endl;
    position.x = readNumber(object, "x", where);
    position.y = readNumber(object, "y", where);
    position.z = readNumber(object, "z", where);
    rotation = readNumber(object, "rot", where);
    scale.x = scaleOrOne(readNumber(object, "scalex", where));
    scale.y = scaleOrOne(readNumber(object, "scaley", where));
}

namespace {

// The readers below read an object that is not one as an empty object, after one line.
bool usableObject(const Json::Value& object, const ReadContext& ctx) {
    if (object.isObject() || object.isNull()) return true;
    std::cerr << ctx.where << ": member \"" << MEMBER << "\" is not an object; not read" << std::endl;
    return false;
}

} // namespace

void Transform::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    Transform* transform = allocateComponent<Transform>(&entity);
    if (!transform) {
        std::cerr << ctx.where << ": no room for the " << MEMBER << " of \"" << entity.name << "\""
                  << std::endl;
        return;
    }
    transform->deserialize(usableObject(object, ctx) ? object : Json::Value(), ctx.where);
    entity.addComponent(transform);
}

Component* Transform::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    float x = 0.0f, y = 0.0f, rot = 0.0f, scaleX = 0.0f, scaleY = 0.0f;
    if (usableObject(object, ctx)) {
        json::readFloat(object, "x", x, ctx.where);
        json::readFloat(object, "y", y, ctx.where);
        json::readFloat(object, "rot", rot, ctx.where);
        json::readFloat(object, "scalex", scaleX, ctx.where);
        json::readFloat(object, "scaley", scaleY, ctx.where);
    }
    Transform* transform =
        allocateComponent<Transform>(&entity, x, y, rot, scaleOrOne(scaleX), scaleOrOne(scaleY));
    if (!transform)
        std::cerr << ctx.where << ": no room for the " << MEMBER << " of \"" << entity.name << "\""
                  << std::endl;
    return transform;
}

void Transform::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    Transform* transform = entity.getComponent<Transform>();
    if (!transform || !usableObject(object, ctx)) return;
    json::readFloat(object, "x", transform->position.x, ctx.where);
    json::readFloat(object, "y", transform->position.y, ctx.where);
    json::readFloat(object, "z", transform->position.z, ctx.where);
    float rot = transform->rotation;
    if (json::readFloat(object, "rot", rot, ctx.where)) transform->setRotation(rot);
    float scaleX = transform->scale.x, scaleY = transform->scale.y;
    const bool readX = json::readFloat(object, "scalex", scaleX, ctx.where);
    const bool readY = json::readFloat(object, "scaley", scaleY, ctx.where);
    if (readX || readY) transform->setScale(scaleX, scaleY);
}

// Every operation below refuses a result that is not finite (an infinity from a script, an
// overflow): such a value could not be saved and read back. The transform keeps its last value
// and still carries on to its children, which test their own results.

void Transform::setPosition(const Vec3& p) {
    assignFinite(*this, position, p, "position");
}

void Transform::setPositionRecursive(const Vec3& p) {
    const Vec3 target = p;
    if (!finite(target)) return refuseNonFinite(*this, "position");
    const Vec3 delta = target - position;
    Visited visited;
    // The children move; this transform is placed below.
    applyDown(*this, visited, [this, &delta](Transform& t) { return &t == this || moveInPlane(t, delta); });
    position = target;
}

void Transform::move(const Vec3& delta) {
    const Vec3 by = delta;
    applyRecursive(*this, [by](Transform& t) { return moveInPlane(t, by); });
}

void Transform::rotate(const float& delta, const float& limit) {
    const float d = delta, l = limit; // the arguments may alias a field that changes below
    applyRecursive(*this, [d, l](Transform& t) {
        const float candidate = t.rotation + d;
        // An equal distance is allowed; a NaN anywhere refuses.
        if (!(l < 0.0f) && !(l >= std::fabs(candidate - t.initialRotation))) return false;
        if (!std::isfinite(candidate)) {
            refuseNonFinite(t, "rotation");
            return false;
        }
        t.rotation = candidate;
        return true;
    });
}

void Transform::setRotation(const float& r) {
    const float value = r;
    if (!std::isfinite(value)) return refuseNonFinite(*this, "rotation");
    applyRecursive(*this, [value](Transform& t) {
        t.rotation = value;
        return true;
    });
}

void Transform::scaleBy(const Vec2& d) {
    const Vec2 by = d;
    applyRecursive(*this, [by](Transform& t) {
        assignFinite(t, t.scale, Vec3(t.scale.x + by.x, t.scale.y + by.y, t.scale.z), "scale");
        return true;
    });
}

void Transform::scaleBy(const Vec3& d) {
    const Vec3 by = d;
    applyRecursive(*this, [by](Transform& t) {
        assignFinite(t, t.scale, t.scale + by, "scale");
        return true;
    });
}

void Transform::setScale(const float& x, const float& y) {
    const float sx = x, sy = y;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return refuseNonFinite(*this, "scale");
    applyRecursive(*this, [sx, sy](Transform& t) {
        t.scale.x = sx;
        t.scale.y = sy;
        return true;
    });
}

void Transform::setFacingMirrored(bool mirrored) {
    if (mirrored == facingMirrored) return;
    scale.x = -scale.x;
    facingMirrored = mirrored;
}

} // namespace tork
