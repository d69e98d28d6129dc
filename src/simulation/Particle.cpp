#include "simulation/Particle.h"

#include "simulation/ParticleEmitter.h"

namespace tork {

Particle::Particle(ParticleEmitter* emitter) : Entity(true, true), emitter(emitter) {}

void Particle::spawn(const Vec3& p) {
    position = startPosition = p;
}

bool Particle::updateLifetime(int steps) {
    (void)steps;
    return false;
}

void Particle::updateOverLife(int steps) {
    (void)steps;
}

void Particle::updateRenderer() {}

} // namespace tork
