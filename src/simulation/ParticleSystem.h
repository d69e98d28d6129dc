// The engine system that drives every particle emitter once per due step, in every scene state,
// drops the emitters of destroyed entities, and spawns particle effects by blueprint name.
// Depends on the entity layer (factory, Transform) and the emitter component.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/Vector3D.h"

namespace tork {

class Entity;
class ParticleEmitter;

namespace particlesystem {

class ParticleSystem : public system::ISystem {
public:
    // Becomes the process-wide particle system.
    ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem() override;

    // The particle system constructed last and not yet destroyed; null when there is none.
    static ParticleSystem* get();

    // Advances every registered emitter by *steps fixed steps; with no step due nothing runs.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Particle System"; }
    // Initialises the emitters registered so far.
    void init() override;

    // Appends the emitter (the same one may be added more than once).
    void addEmitter(ParticleEmitter* emitter);
    // Queues the emitter: its particles are freed and it leaves the list at the next update
    // that walks the list.
    void removeEmitter(ParticleEmitter* emitter);
    // Forgets every emitter and every queued removal without touching the emitters.
    void clearEmitters();
    // An emitter being deleted: every entry naming it is blanked at once, so nothing touches it
    // afterwards. Called by the emitter's destructor.
    void forgetEmitter(ParticleEmitter* emitter);

    // A new active copy of the effect blueprint `name` at position, in the running level, its
    // emitter mirrored when mirror is set and started at once. number has no effect. Null, after
    // one line, when there is no such blueprint or it lacks a Transform or an emitter.
    Entity* spawnParticleAt(const Vec3& position, const std::string& name, int number, bool mirror);
    // The effect beside a creature: below it by a third of its drawn height and behind it by a
    // third of its drawn width, mirrored when it faces left. Null, after one line, when the
    // creature lacks a Transform, a Renderer or an AI component, or the spawn fails.
    Entity* spawnParticle(Entity* entity, const std::string& name, int number);

    const std::vector<ParticleEmitter*>& getEmitters() const { return emitters; }
    const std::list<ParticleEmitter*>& getRemovalQueue() const { return removalQueue; }

private:
    std::vector<ParticleEmitter*> emitters;   // not owning, in registration order
    std::list<ParticleEmitter*> removalQueue; // not owning
};

} // namespace particlesystem
} // namespace tork
