#include "simulation/Collider.h"

#include <cmath>
#include <iostream>

#include <json/json.h>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"

namespace tork {

namespace {

const char* const MEMBER = "ColliderComponent";

bool usableSize(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// The box normals are normalised edges, so a side that is not a positive number would turn
// every later collision test into NaNs: it is refused in one line and fallback used instead.
float readSize(const Json::Value& object, const char* key, float fallback, const std::string& where) {
    if (!object.isMember(key)) {
        std::cerr << where << ": member '" << key << "' is missing; using " << fallback << std::endl;
        return fallback;
    }
    float value = 0.0f;
    if (!json::readFloat(object, key, value, where)) return fallback; // already reported
    if (usableSize(value)) return value;
    std::cerr << where << ": member '" << key << "' must be a positive number, got " << value << "; using "
              << fallback << std::endl;
    return fallback;
}

// The same refusal for callers other than the readers (the editor, scripts).
float checkedSize(float value, float fallback, const char* what) {
    if (usableSize(value)) return value;
    std::cerr << "Collider: " << what << " must be a positive number, got " << value << "; using " << fallback
              << std::endl;
    return fallback;
}

void reportNoRoom(const std::string& where) {
    std::cerr << where << ": no room for the collider; entity left without one" << std::endl;
}

} // namespace

Collider::Collider(Entity* owner, float width, float height, const Vec3& centre, const Vec3& offset,
                   bool solid, const std::string& layer, bool bounce)
    : Component(owner), bounce(bounce), solid(solid), layer(layer) {
    width = checkedSize(width, DEFAULT_SIZE, "width");
    height = checkedSize(height, DEFAULT_SIZE, "height");
    aabb = AABB(width, height, centre);
    box = BoxShape(centre, width, height, offset);
}

Component* Collider::clone() const {
    return memory::create<Collider>(*this);
}

void Collider::serialize(Json::Value& entityObject) const {
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    object["width"] = static_cast<double>(box.width);
    object["height"] = static_cast<double>(box.height);
    object["offsetX"] = static_cast<double>(box.offset.x);
    object["offsetY"] = static_cast<double>(box.offset.y);
    object["solid"] = solid;
    object["bounce"] = bounce;
    object["layer"] = layer;
    entityObject[MEMBER] = object;
}

void Collider::set(const Vec3& position, float width, float height, float offsetX, float offsetY,
                   bool solidFlag, bool bounceFlag, const std::string& layerName) {
    // A refused size keeps the current one.
    width = checkedSize(width, usableSize(box.width) ? box.width : DEFAULT_SIZE, "width");
    height = checkedSize(height, usableSize(box.height) ? box.height : DEFAULT_SIZE, "height");
    box.set(position, width, height, Vec3(offsetX, offsetY));
    aabb.setSize(width, height);
    layer = layerName;
    solid = solidFlag;
    bounce = bounceFlag;
}

void Collider::update(const Vec3& position, float rotation) {
    const Vec3 p = position; // position may be one of our own corners
    aabb.recentre(p);
    box.update(p, rotation);
}

void Collider::update(const Vec3& position) {
    update(position, 0.0f);
}

void Collider::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& obj = json::asObject(object, where);
    const float width = readSize(obj, "width", DEFAULT_SIZE, where);
    const float height = readSize(obj, "height", DEFAULT_SIZE, where);
    float offsetX = 0.0f, offsetY = 0.0f;
    json::readFloat(obj, "offsetX", offsetX, where);
    json::readFloat(obj, "offsetY", offsetY, where);
    bool solid = false;
    json::readBool(obj, "solid", solid, where);
    std::string layer;
    json::readString(obj, "layer", layer, where);
    if (layer.empty()) layer = ctx.uiMode ? "UI" : "DEFAULT";
    Collider* collider = allocateComponent<Collider>(&entity, width, height, Vec3(0.0f, 0.0f),
                                                     Vec3(offsetX, offsetY), solid, layer, false);
    if (!collider) return reportNoRoom(where);
    entity.addComponent(collider);
}

Component* Collider::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& obj = json::asObject(object, where);
    const float width = readSize(obj, "width", DEFAULT_SIZE, where);
    const float height = readSize(obj, "height", DEFAULT_SIZE, where);
    float offsetX = 0.0f, offsetY = 0.0f;
    json::readFloat(obj, "offsetX", offsetX, where);
    json::readFloat(obj, "offsetY", offsetY, where);
    bool bounce = false;
    json::readBool(obj, "bounce", bounce, where);
    // The layer is how creatures and tools find a copy placed from the prefab window, so it is
    // read like a level entity's (a pooled copy still joins its pool's layer instead). Solid is
    // not read: a copy is solid only when its level entry says so.
    std::string layer;
    json::readString(obj, "layer", layer, where);
    if (layer.empty()) layer = "DEFAULT";
    Collider* collider = allocateComponent<Collider>(&entity, width, height, Vec3(0.0f, 0.0f),
                                                     Vec3(offsetX, offsetY), false, layer, bounce);
    if (!collider) reportNoRoom(where);
    return collider;
}

void Collider::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    Collider* collider = entity.getComponent<Collider>();
    if (!collider) return;
    const std::string where = ctx.whereFor(MEMBER);
    // An entry without the object overrides nothing.
    if (!object.isObject()) {
        if (!object.isNull())
            std::cerr << where << ": not an object; the blueprint's collider kept" << std::endl;
        return;
    }
    // A present object is the whole collider (the writer writes every key), so its other
    // absent keys read as 0, false or empty; only an unusable size falls back to the clone's.
    const float width = readSize(object, "width",
                                 usableSize(collider->box.width) ? collider->box.width : DEFAULT_SIZE, where);
    const float height = readSize(
        object, "height", usableSize(collider->box.height) ? collider->box.height : DEFAULT_SIZE, where);
    float offsetX = 0.0f, offsetY = 0.0f;
    json::readFloat(object, "offsetX", offsetX, where);
    json::readFloat(object, "offsetY", offsetY, where);
    bool solid = false, bounce = false;
    json::readBool(object, "solid", solid, where);
    json::readBool(object, "bounce", bounce, where);
    std::string layer;
    json::readString(object, "layer", layer, where);
    Vec3 position;
    if (const Transform* t = entity.getComponent<Transform>()) position = t->position;
    collider->set(position, width, height, offsetX, offsetY, solid, bounce, layer);
}

void Collider::finishRead(Entity& entity, const ReadContext& ctx) {
    if (ctx.mode == ReadMode::Blueprint) return;
    Collider* collider = entity.getComponent<Collider>();
    const Transform* t = entity.getComponent<Transform>();
    if (collider && t) collider->update(t->position, t->rotation);
}

} // namespace tork
