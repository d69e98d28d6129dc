// One particle of an emitter's pool: a transient entity with its own Transform, Renderer and
// Animator, moved by the emitter's motion rules. Lives in a memory-manager block.
#pragma once

#include "core/Vector3D.h"
#include "entity/Entity.h"

namespace tork {

class Animator;
class ParticleEmitter;
class Renderer;
class Transform;

class Particle : public Entity {
public:
    // Builds the components from the emitter's settings, numbers the particle and registers it
    // with the graphics system; it starts hidden until spawned.
    explicit Particle(ParticleEmitter* owningEmitter);
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;
    ~Particle() override = default;

    // Starts a new life at p.
    void spawn(const Vec3& p);
    // Counts down the life by steps fixed steps; true when the particle has just died.
    bool updateLifetime(int steps);
    // Scale, rotation, motion and appearance over steps fixed steps.
    void updateOverLife(int steps);
    // Copies the emitter's appearance into the Renderer and refreshes the graphics slot.
    void updateRenderer();

    Renderer* getRenderer() const { return renderer; }
    Transform* getTransform() const { return transform; }
    Animator* getAnimator() const { return animator; }

    ParticleEmitter* emitter = nullptr; // not owning
    Vec3 position;
    Vec3 startPosition;
    Vec3 direction;
    Vec3 scale;
    float rotation = 0.0f;
    float speed = 0.0f;
    float lifetime = 5.0f; // remaining seconds
    bool shrinking = true; // phase of the scale ping-pong
    bool growing = false;

private:
    Renderer* renderer = nullptr; // owned through the component map
    Transform* transform = nullptr;
    Animator* animator = nullptr;
};

} // namespace tork
