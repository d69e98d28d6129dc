/*
 * Keeps a list of emitter pointers that it steps once per due update, plus a queue of removals
 * applied during that same walk, and publishes the most recently constructed instance as the
 * process-wide one. Emitters join through addEmitter and leave either later through removeEmitter
 * or at once through forgetEmitter, which leaves null entries for update to prune. Spawning clones
 * a named blueprint through the entity factory, adds it to the level and starts its emitter;
 * spawnParticle derives that position from a creature's Transform, drawn size and facing.
 */
#include "simulation/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/ProfileScope.h"
#include "core/Quoted.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Renderer.h"
#include "simulation/AI.h"
#include "simulation/ParticleEmitter.h"

namespace tork {
namespace particlesystem {

namespace {

// Set by every constructor, and cleared only by the destructor of the instance it names, so
// destroying an older instance leaves a newer one registered.
ParticleSystem* processParticleSystem = nullptr;

} // namespace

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
    ProfileScope scope(getName(), true);
    // With no due step, queued removals and blanked entries also wait for a later update.
    if (!steps || *steps <= 0) return;
    // By index: an emitter's update may register new emitters (a spawn grows the list) or queue
    // its own removal (a finished effect destroys its entity), and a deleted emitter blanks its
    // entries in place, so the entries ahead keep their places.
    for (std::size_t i = 0; i < emitters.size();) {
        ParticleEmitter* emitter = emitters[i];
        if (!emitter) {
            // i stays put because the erase shifts the next entry into slot i.
            emitters.erase(emitters.begin() + static_cast<long>(i));
            continue;
        }
        auto queued = std::find(removalQueue.begin(), removalQueue.end(), emitter);
        if (queued != removalQueue.end()) {
            // One queue entry is consumed per list entry: an emitter added twice but queued once
            // leaves at its first slot and is still stepped at its second.
            removalQueue.erase(queued);
            emitters.erase(emitters.begin() + static_cast<long>(i));
            // The emitter is only unlisted here and stays alive; its particles are cleared after
            // the erase.
            emitter->clearParticles();
            continue;
        }
        emitter->update(steps);
        ++i;
    }
}

void ParticleSystem::init() {
    const ParticleEmitter::WarmupScope warmups;
    // By index: initialising may spawn (a warm-up), which registers more emitters.
    for (std::size_t i = 0; i < emitters.size(); ++i)
        if (ParticleEmitter* emitter = emitters[i]) emitter->initialize();
}

void ParticleSystem::addEmitter(ParticleEmitter* emitter) {
    if (emitter) emitters.push_back(emitter);
}

void ParticleSystem::removeEmitter(ParticleEmitter* emitter) {
    if (emitter) removalQueue.push_back(emitter);
}

void ParticleSystem::clearEmitters() {
    removalQueue.clear();
    emitters.clear();
}

void ParticleSystem::forgetEmitter(ParticleEmitter* emitter) {
    if (!emitter) return;
    // Entries are blanked rather than erased, so the indices of an update loop that is running
    // stay valid; every queued copy is dropped too.
    std::replace(emitters.begin(), emitters.end(), emitter, static_cast<ParticleEmitter*>(nullptr));
    removalQueue.remove(emitter);
}

Entity* ParticleSystem::spawnParticleAt(const Vec3& position, const std::string& name, int number,
                                        bool mirror) {
    (void)number;
    factory::EntityFactory* factory = factory::EntityFactory::get();
    const Entity* blueprint = factory ? factory->getBlueprint(name) : nullptr;
    if (!blueprint) {
        std::cerr << "Particle System: there is no effect " << quoted(name) << " to spawn" << std::endl;
        return nullptr;
    }
    if (!blueprint->hasComponent<Transform>() || !blueprint->hasComponent<ParticleEmitter>()) {
        std::cerr << "Particle System: the effect " << quoted(name)
                  << " needs a Transform and a particle emitter" << std::endl;
        return nullptr;
    }
    Entity* effect = factory->cloneBlueprint(name, true);
    if (!effect) return nullptr;
    // If the level refuses the clone, it is destroyed here and null is returned.
    if (!factory->addToLevel(effect)) {
        memory::destroy(effect);
        return nullptr;
    }
    Transform* transform = effect->getComponent<Transform>();
    ParticleEmitter* emitter = effect->getComponent<ParticleEmitter>();
    if (transform) transform->setPosition(position);
    if (emitter) {
        emitter->flipX = mirror;
        emitter->initializeAndEnable();
    }
    return effect;
}

Entity* ParticleSystem::spawnParticle(Entity* entity, const std::string& name, int number) {
    const Transform* transform = entity ? entity->getComponent<Transform>() : nullptr;
    Renderer* renderer = entity ? entity->getComponent<Renderer>() : nullptr;
    const AI* ai = entity ? entity->getComponent<AI>() : nullptr;
    if (!transform || !renderer || !ai) {
        std::cerr << "Particle System: cannot spawn " << quoted(name) << " beside "
                  << (entity ? quoted(entity->name) : std::string("no entity"))
                  << ": it needs a Transform, a Renderer and an AI component" << std::endl;
        return nullptr;
    }
    const Vec3 p = transform->getPosition();
    const Vec3 s = transform->getScale();
    // fabs keeps the offset positive under a mirrored scale; for example, scale x 2 and width 30
    // give dx 20, so a left-facing creature at x 100 spawns at 120.
    const float dx = std::fabs(s.x * renderer->quad.width / 3.0f);
    const float dy = std::fabs(s.y * renderer->getHeight() / 3.0f);
    const bool left = ai->facingLeft;
    // z is always 0, whatever the creature's depth.
    return spawnParticleAt(Vec3(left ? p.x + dx : p.x - dx, p.y - dy, 0.0f), name, number, left);
}

} // namespace particlesystem
} // namespace tork
