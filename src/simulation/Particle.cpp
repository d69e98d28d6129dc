#include "simulation/Particle.h"

#include <cmath>

#include "core/Matrix3.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr float GRAVITY = 9.8f;

// Particles are numbered downward from the top of the id range, apart from the factory's
// upward count: the graphics system only needs the numbers to be unique, and a level saved
// after loading effects keeps the entity numbers it was read with.
std::uint32_t nextParticleId = Entity::NO_ID - 1;

std::uint32_t takeParticleId() {
    const std::uint32_t id = nextParticleId--;
    if (nextParticleId == 0) nextParticleId = Entity::NO_ID - 1;
    return id;
}

} // namespace

Particle::Particle(ParticleEmitter* owningEmitter)
    : Entity(true, false), emitter(owningEmitter), direction(owningEmitter->startDir),
      speed(owningEmitter->startSpeed) {
    const ParticleEmitter& e = *emitter;
    transform =
        allocateComponent<Transform>(this, e.shapePosition.x, e.shapePosition.y, e.startRotation, 1.0f, 1.0f);
    addComponent(transform);
    renderer = allocateComponent<Renderer>(this, e.textureName, e.startScale.x, e.startScale.y,
                                           "BasicTexShader", 1, 0);
    addComponent(renderer);
    if (renderer) renderer->setTextureState(0);
    animator = allocateComponent<Animator>(this, e.getAnimations());
    addComponent(animator);
    // Hidden until its first spawn, so an unspawned pool never shows at the emitter's origin.
    active = false;
    transient = true;
    id = takeParticleId();
    if (Graphics* graphics = Graphics::get()) graphics->addEntity(this);
}

void Particle::spawn(const Vec3& p) {
    ParticleEmitter& e = *emitter;
    scale = e.startScale;
    position = startPosition = p;
    lifetime = e.startLifeTime;
    if (e.randomVel) speed = e.random(e.minVel, e.maxVel);
    // Turned from where the previous life left it; a pool rebuild starts again at startDir.
    const float angle = e.shapeRandom ? e.random(e.minAng, e.maxAng) : 0.0f;
    direction = Matrix3::rotationDegrees(angle) * direction;
    if (renderer) renderer->quad.textureId = e.getTextureId();
    if (animator) animator->controller = AnimationController(e.getAnimations());
    active = true;
}

bool Particle::updateLifetime(int steps) {
    // Step by step: steps x STEP rounds differently from that many subtractions, and a particle
    // of a busy frame then died a step before or after the same particle of single-step frames.
    for (int step = 0; step < steps; ++step)
        lifetime -= STEP;
    if (emitter->startLifeTime != 0.0f && lifetime <= 0.0f) {
        active = false;
        return true;
    }
    return false;
}

void Particle::updateOverLife(int steps) {
    if (!active || !transform) return;
    const ParticleEmitter& e = *emitter;
    const float g = e.gravityModifier * GRAVITY;
    // Sway grows over the life; a particle that never dies grows as if it lived a second.
    const float life = e.startLifeTime != 0.0f ? e.startLifeTime : 1.0f;
    for (int step = 0; step < steps; ++step) {
        const float t = e.startLifeTime - lifetime;

        if (e.scaleOverTime) {
            const Vec3& rate = e.getScaleRate();
            const float s0 = e.scaleOverTimeStartingScale;
            scale = Vec3(s0 + rate.x * t, s0 + rate.y * t, s0 + rate.z * t);
            if (e.flipX) scale.x = -scale.x;
            if (e.flipY) scale.y = -scale.y;
            transform->scale.x = scale.x;
            transform->scale.y = scale.y;
        } else if (e.scaleLerp) {
            const float low = e.startScale.x * e.scaleMin;
            const float high = e.startScale.x * e.scaleMax;
            const float d = e.scaleLerpSpeed;
            if (scale.x >= low && shrinking) {
                scale = scale - Vec3(d, d, d);
                if (scale.x <= low) {
                    scale = Vec3(low, low, low);
                    shrinking = false;
                    growing = true;
                }
            } else if (growing && scale.x <= high) {
                scale += Vec3(d, d, d);
                if (scale.x >= high) {
                    scale = Vec3(high, high, high);
                    shrinking = true;
                    growing = false;
                }
            }
            transform->scale.x = scale.x;
            transform->scale.y = scale.y;
        }

        if (e.rotationOverTime) {
            rotation = t * e.rotationOverTimeAngle + e.startRotation;
            if (e.flipRotation) rotation = -rotation;
        }
        transform->rotation = rotation;

        // The first two rules add up step by step; the third is a closed form.
        if (e.sway) {
            position.x += std::sin(t * e.swaySpeed) * (t * e.swayEase * e.swayDist / life);
            position.y += t * e.velocityLinear.y - g * t;
        } else if (e.emitterVelocity != 0) {
            position.x += e.velocityLinear.x * t * t;
            position.y += e.velocityLinear.y * t * t - g * t * t;
        } else {
            position = startPosition + direction * speed * t + Vec3(0.0f, -g * t * t, 0.0f);
        }
        transform->position = position;
    }
    updateRenderer();
}

void Particle::updateRenderer() {
    if (!renderer || !transform) return;
    const ParticleEmitter& e = *emitter;
    renderer->updateQuad(*transform);
    QuadMesh& quad = renderer->quad;
    quad.textureId = e.getTextureId();
    quad.width = e.textureWidth;
    quad.height = e.textureHeight;
    renderer->setRGB(e.colorR, e.colorG, e.colorB);
    renderer->setTransparency(e.transparency);
    quad.layer = static_cast<int>(e.textureDepth);
    // The graphics slot was filled with these very components when the particle was built and
    // they never change, so there is nothing to refresh.
}

} // namespace tork
