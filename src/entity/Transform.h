// Where an entity is: position, rotation and scale. The moving, turning and scaling
// operations carry the entity's children (Entity::children) along.
#pragma once

#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "entity/Component.h"
#include "entity/ReadContext.h"

namespace tork {

class Entity;

class Transform : public Component {
public:
    // Position (x, y, 1); initialRotation and rotation both take the rotation given.
    explicit Transform(Entity* owner, float x = 0.0f, float y = 0.0f, float rotation = 0.0f,
                       float scaleX = 1.0f, float scaleY = 1.0f);
    Transform(Entity* owner, const Vec2& position, float rotation, float scaleX, float scaleY);

    Component* clone() const override;
    // Writes "TransformComponent". A prefab instance writes only the keys that differ from
    // its blueprint's Transform, and nothing at all when none does; without a blueprint
    // Transform to compare with, it writes every key.
    void serialize(Json::Value& entityObject) const override;
    // Reads a level entity's "TransformComponent" into a Transform built with the defaults:
    // a missing or non-number key reads as 0, a scale of 0 as 1. initialRotation is kept. where,
    // when given, names the file in the lines about members that are refused.
    void deserialize(const Json::Value& object, const std::string& where = std::string());
    void drawInspector() override; // src/editor/TransformPanel.cpp

    // The factory's readers of "TransformComponent". Full: a default Transform, then
    // deserialize. Blueprint: x, y, rot, scalex and scaley (a scale of 0 reads as 1) to the
    // constructor; z is not read, so blueprints stand at z = 1. Prefab: every key present
    // overrides the clone's value; rotation and scale go through setRotation and setScale.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    Vec3 getPosition() const { return position; }
    float getRotation() const { return rotation; }
    Vec3 getScale() const { return scale; }

    // Each operation below refuses a value or result that is not a finite number (one line, once
    // per transform) and keeps the last finite one: nothing could save and read it back.

    // This transform only; the children stay where they are.
    void setPosition(const Vec3& p);
    // Sets x, y and z; the children move by the same displacement in x and y.
    void setPositionRecursive(const Vec3& p);
    // By delta.x and delta.y, children too.
    void move(const Vec3& delta);
    // Turns by delta when the result stays within limit of initialRotation (a negative
    // limit is no limit); a refused turn leaves the children alone. Each child checks its
    // own initialRotation.
    void rotate(const float& delta, const float& limit);
    // Absolute: the children get the same rotation.
    void setRotation(const float& r);
    void scaleBy(const Vec2& d);
    void scaleBy(const Vec3& d);
    // Absolute: the children get the same scale.
    void setScale(const float& x, const float& y);
    // A creature looks the way it faces by showing its x scale negated while it faces right.
    // The mirroring is a state, never a toggle: asking for the mirroring it already has changes
    // nothing, so registering a creature twice, or once per load, cannot flip it. This transform
    // only; the children keep their own scale.
    void setFacingMirrored(bool mirrored);
    bool isFacingMirrored() const { return facingMirrored; }
    // The x scale the entity has when it is not mirrored for its facing: what files keep.
    float getUnmirroredScaleX() const { return facingMirrored ? -scale.x : scale.x; }

    Vec3 position;
    float initialRotation = 0.0f; // the centre of the limited rotation
    float rotation = 0.0f;
    // Nothing reads z from a file, so it starts at 1, the neutral factor.
    Vec3 scale;
    // A value that is not finite has been refused for this transform and said so, once.
    bool nonFiniteReported = false;

private:
    // scale.x is shown negated for a creature's facing; files keep the unmirrored value.
    bool facingMirrored = false;
};

} // namespace tork
