#include "simulation/ParticleSystem.h"

#include "simulation/ParticleEmitter.h"

namespace tork {
namespace particlesystem {

namespace {
ParticleSystem* processParticleSystem = nullptr;
}

ParticleSystem* ParticleSystem::get() {
    return processParticleSystem;
}

ParticleSystem::ParticleSystem() {
    processParticleSystem = this;
}

ParticleSystem::~ParticleSystem() {
    if (processParticleSystem == this) processParticleSystem = nullptr;
}

void ParticleSystem::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
}

void ParticleSystem::init() {}

void ParticleSystem::addEmitter(ParticleEmitter* emitter) {
    emitters.push_back(emitter);
}

void ParticleSystem::removeEmitter(ParticleEmitter* emitter) {
    removalQueue.push_back(emitter);
}

void ParticleSystem::clearEmitters() {
    emitters.clear();
    removalQueue.clear();
}

void ParticleSystem::forgetEmitter(ParticleEmitter* emitter) {
    (void)emitter;
}

Entity* ParticleSystem::spawnParticleAt(const Vec3& position, const std::string& name, int number,
                                        bool mirror) {
    (void)position;
    (void)name;
    (void)number;
    (void)mirror;
    return nullptr;
}

Entity* ParticleSystem::spawnParticle(Entity* entity, const std::string& name, int number) {
    (void)entity;
    (void)name;
    (void)number;
    return nullptr;
}

} // namespace particlesystem
} // namespace tork
