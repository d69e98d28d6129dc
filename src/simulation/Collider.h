// The component that gives an entity a collision box, a collision layer and the flags the
// collision system reads. The box lives in world coordinates: whoever moves or turns the
// entity refreshes it through update.
#pragma once

#include <string>

#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "simulation/AABB.h"
#include "simulation/BoxShape.h"

namespace tork {

class Entity;

class Collider : public Component {
public:
    // The size a collider read from a file gets when its own is not a positive number: the box
    // normals need both sides positive.
    static constexpr float DEFAULT_SIZE = 1.0f;

    // Both boxes around centre; the offset applies from the first update. A width or height
    // that is not a positive number is refused in one line and DEFAULT_SIZE used.
    Collider(Entity* owner, float width, float height, const Vec3& centre, const Vec3& offset, bool solid,
             const std::string& layer, bool bounce);

    Component* clone() const override;
    void drawInspector() override; // src/editor/ColliderPanel.cpp
    // Writes "ColliderComponent": the box size and offset, "solid", "bounce" and "layer".
    void serialize(Json::Value& entityObject) const override;

    // Resizes the box around position (unrotated, offset kept for the next update) and
    // stores the size in the AABB without re-centring it. A size that is not a positive number
    // is refused in one line and the current one kept.
    void set(const Vec3& position, float width, float height, float offsetX, float offsetY, bool solid,
             bool bounce, const std::string& layer);
    // The AABB around position (no offset), the box around position + offset, turned.
    void update(const Vec3& position, float rotation);
    void update(const Vec3& position);
    void setActive(bool value) { active = value; }

    // Readers of "ColliderComponent". A width or height that is not a positive number is
    // refused with one line: full and blueprint entries get DEFAULT_SIZE, a prefab override
    // keeps the clone's size.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Only when the entry has the object and the clone has a Collider.
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Full and prefab entries: update with the Transform's position and rotation.
    static void finishRead(Entity& entity, const ReadContext& ctx);

    bool active = true;
    AABB aabb;                       // centred on the position, without the offset
    BoxShape box;                    // the collision shape
    Entity* collidingWith = nullptr; // not owning: the static entity touched in the last pass
    bool bounce = false;             // stored and written; no simulation rule reads it
    bool solid = false;              // tested from every side, not only from above
    std::string layer;               // the collision layer the entity joins when registered
};

} // namespace tork
