/*
 * Default engine-backed CreatureWorld: each call fetches the process-wide instance of the system
 * it needs and forwards to it. When that system does not exist, the call does nothing, returns
 * null or returns false. The lookup happens on every call rather than once, so a system created or
 * torn down between calls is seen at once.
 */
#include "simulation/CreatureWorld.h"

#include "audio/Sound.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "simulation/CollisionSystem.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"

namespace tork {
namespace ai {

namespace {

physics::PhysicsSystem* physicsSystem() {
    return physics::PhysicsSystem::get();
}
collision::CollisionSystem* collisionSystem() {
    return collision::CollisionSystem::get();
}

} // namespace

void CreatureWorld::walk(bool facingLeft, Body& body) {
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->walk(facingLeft, &body);
}

void CreatureWorld::jump(Entity& entity) {
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->jump(&entity);
}

void CreatureWorld::hop(Entity& entity, bool towardRight, float side, float extraUp) {
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->hop(&entity, towardRight, side, extraUp);
}

void CreatureWorld::bounce(Entity& entity, float height) {
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->bounce(&entity, height);
}

void CreatureWorld::throwBody(Body& body, float strength, bool facingLeft) {
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->throwBody(&body, strength, facingLeft);
}

void CreatureWorld::leaveSimulation(Entity& entity) {
    // The two removals are independent: with no physics system, the entity is still taken out of
    // collision, and the reverse also holds.
    if (physics::PhysicsSystem* physics = physicsSystem()) physics->removeEntity(true, entity.id);
    if (collision::CollisionSystem* collision = collisionSystem()) collision->removeEntity(true, entity.id);
}

Entity* CreatureWorld::intersectLayer(const BoxShape& box, const std::string& layer,
                                      std::vector<Entity*>* list) {
    collision::CollisionSystem* collision = collisionSystem();
    // Without a collision system the result is null and list is left untouched.
    return collision ? collision->intersectLayer(box, layer, list) : nullptr;
}

Entity* CreatureWorld::isIntersectingCollisionLayer(const Collider& collider, const std::string& layer) {
    collision::CollisionSystem* collision = collisionSystem();
    return collision ? collision->isIntersectingCollisionLayer(&collider, layer) : nullptr;
}

bool CreatureWorld::hasGroundAhead(float x, float width, Entity* ground, bool facingLeft) {
    const collision::CollisionSystem* collision = collisionSystem();
    // With no collision system this is false, so a creature asking sees no ground ahead.
    return collision && collision->hasGroundAhead(x, width, ground, facingLeft);
}

bool CreatureWorld::isWithinGround(float x, float width, Entity* ground) {
    const collision::CollisionSystem* collision = collisionSystem();
    return collision && collision->isWithinGround(x, width, ground);
}

void CreatureWorld::spawnParticle(Entity& entity, const std::string& prefab) {
    if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
        particles->spawnParticle(&entity, prefab, 1);
}

void CreatureWorld::spawnParticleAt(const Vec3& point, const std::string& prefab) {
    if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
        particles->spawnParticleAt(point, prefab, 1, false);
}

void CreatureWorld::playSound(int soundId) {
    // A frog's gulp plays 34, a slot no track can fill: silence, without a line each time.
    if (soundId == 34 || soundId < 0 || soundId >= Sound::SLOT_COUNT) return;
    Sound::getInstance()->playMusic(static_cast<SOUND_ID>(soundId));
}

void CreatureWorld::destroy(Entity* entity) {
    if (factory::EntityFactory* factory = factory::EntityFactory::get()) factory->destroy(entity);
}

} // namespace ai
} // namespace tork
