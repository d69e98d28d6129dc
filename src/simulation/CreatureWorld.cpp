#include "simulation/CreatureWorld.h"

#include "audio/Sound.h"
#include "entity/EntityFactory.h"
#include "simulation/ParticleSystem.h"

namespace tork {
namespace ai {

void CreatureWorld::walk(bool facingLeft, Body& body) {
    (void)facingLeft;
    (void)body;
}

void CreatureWorld::jump(Entity& entity) {
    (void)entity;
}

void CreatureWorld::hop(Entity& entity, bool towardRight, float side, float extraUp) {
    (void)entity;
    (void)towardRight;
    (void)side;
    (void)extraUp;
}

void CreatureWorld::bounce(Entity& entity, float height) {
    (void)entity;
    (void)height;
}

void CreatureWorld::throwBody(Body& body, float strength, bool facingLeft) {
    (void)body;
    (void)strength;
    (void)facingLeft;
}

void CreatureWorld::leaveSimulation(Entity& entity) {
    (void)entity;
}

Entity* CreatureWorld::intersectLayer(const BoxShape& box, const std::string& layer,
                                      std::vector<Entity*>* list) {
    (void)box;
    (void)layer;
    (void)list;
    return nullptr;
}

Entity* CreatureWorld::isIntersectingCollisionLayer(const Collider& collider, const std::string& layer) {
    (void)collider;
    (void)layer;
    return nullptr;
}

bool CreatureWorld::hasGroundAhead(float x, float width, Entity* ground, bool facingLeft) {
    (void)x;
    (void)width;
    (void)ground;
    (void)facingLeft;
    return false;
}

bool CreatureWorld::isWithinGround(float x, float width, Entity* ground) {
    (void)x;
    (void)width;
    (void)ground;
    return false;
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
    // 34 is a slot without a track: the audio service does for it what it does for any empty slot.
    Sound::getInstance()->playMusic(static_cast<SOUND_ID>(soundId));
}

void CreatureWorld::destroy(Entity* entity) {
    if (factory::EntityFactory* factory = factory::EntityFactory::get()) factory->destroy(entity);
}

} // namespace ai
} // namespace tork
