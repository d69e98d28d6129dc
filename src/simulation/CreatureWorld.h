// What the creatures ask of the rest of the engine: body impulses, collision queries, particle
// effects, sounds and the destroy of entities. The base class reaches the engine's systems
// through their process-wide pointers (a missing system does nothing); tests and benchmarks
// put a world of their own in its place.
#pragma once

#include <string>
#include <vector>

#include "core/Vector3D.h"

namespace tork {

class Body;
class BoxShape;
class Collider;
class Entity;

namespace ai {

class CreatureWorld {
public:
    virtual ~CreatureWorld() = default;

    virtual void walk(bool facingLeft, Body& body);
    virtual void jump(Entity& entity);
    virtual void hop(Entity& entity, bool towardRight, float side, float extraUp);
    virtual void bounce(Entity& entity, float height);
    virtual void throwBody(Body& body, float strength, bool facingLeft);
    // Takes a dying creature out of physics and collision; it stays a creature.
    virtual void leaveSimulation(Entity& entity);

    // The members of the layer whose collider box overlaps box are appended to list (when
    // given); returns the last of them, or null.
    virtual Entity* intersectLayer(const BoxShape& box, const std::string& layer, std::vector<Entity*>* list);
    virtual Entity* isIntersectingCollisionLayer(const Collider& collider, const std::string& layer);
    virtual bool hasGroundAhead(float x, float width, Entity* ground, bool facingLeft);
    virtual bool isWithinGround(float x, float width, Entity* ground);

    // Beside the entity, behind it with respect to its facing.
    virtual void spawnParticle(Entity& entity, const std::string& prefab);
    // At the point, not mirrored.
    virtual void spawnParticleAt(const Vec3& point, const std::string& prefab);
    virtual void playSound(int soundId);
    virtual void destroy(Entity* entity);
};

} // namespace ai
} // namespace tork
