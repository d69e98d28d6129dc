// The physics engine system: the dynamic and static body entities, the fixed-step integration
// with its post-step, the impulse resolution of contacts the collision system hands over, and
// the impulses with which creatures walk, jump, hop, bounce and throw.
// Depends on the entity layer (Entity, Transform) and the Body and Collider components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/Vector3D.h"
#include "game/CurrentScene.h"
#include "simulation/EntityParts.h"

namespace tork {

class Body;
class Entity;
class Transform;
struct Manifold;

namespace physics {

class PhysicsSystem : public system::ISystem {
public:
    // Units per second squared; enters the impulse accumulator once per step.
    static constexpr float GRAVITY_Y = -300.0f;
    // A turn that would take the rotation farther than this (radians) from the Transform's
    // initial rotation is not made.
    static constexpr float ROTATION_LIMIT = 0.087f;
    static constexpr int RESOLUTION_PASSES = 15;
    static constexpr float POSITIONAL_CORRECTION = 0.4f;

    // Becomes the process-wide physics system (not published to Lua).
    PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;
    ~PhysicsSystem() override;

    // The physics system constructed last and not yet destroyed; null when there is none.
    static PhysicsSystem* get();
    static Vec3 gravity() { return Vec3(0.0f, GRAVITY_Y, 0.0f); }

    // PHYSICS_POST_STEP runs postStep; every other message is ignored.
    void handleMessage(msg::Message* message) override;
    // In PLAY only: stores dt as the step length and integrates every dynamic body once per
    // due step.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Physics"; }

    // A null entity is refused with one line.
    void addEntity(bool isDynamic, Entity* entity);
    // The first entity of that list with this id leaves it; the others keep their order.
    void removeEntity(bool isDynamic, unsigned id);
    void clearEntities();

    // velocity += force, then the Transform moves and turns by one step; a turn the rotation
    // limit refuses stops the body's spin.
    void integrate(Body& body, Transform& transform);
    // Every dynamic body: integrate again, refresh its collider, empty its accumulator.
    void postStep();
    // Impulses along the normal with friction, 15 passes, then the positional correction, which
    // only a contact already moving apart before any impulse goes without. A body the passes
    // would spin past its rotation limit is resolved again as a body that cannot turn.
    void resolveCollision(Manifold& manifold);
    // resolveCollision of each, in order, with their passes interleaved (faster, the same
    // result). Their dynamic bodies must all differ and their static bodies must not move
    // (inverse mass and inertia 0): no manifold may read what another one changes.
    void resolveCollisions(Manifold* manifolds, int count);
    static constexpr int MAX_BATCH = 32;
    // Whether the batched passes may use 8-wide registers where the processor has AVX (the
    // default); 4-wide ones otherwise. The results are the same bits either way.
    void setWideLanes(bool enabled) { wideLanes = enabled; }
    bool usesWideLanes() const { return wideLanes; }

    // Creature impulses; an entity without a Body, or a null one, is left alone.
    void jump(Entity* entity);
    void hop(Entity* entity, const bool& towardRight, const float& side, const float& extraUp);
    void bounce(Entity* entity, float height);
    void throwBody(Body* body, float strength, bool facingLeft);
    void walk(bool facingLeft, Body* body);

    const std::vector<Entity*>& getDynamicEntities() const { return dynamicEntities; }
    const std::vector<Entity*>& getStaticEntities() const { return staticEntities; }
    std::uint32_t getDynamicCount() const { return dynamicCount; }
    std::uint32_t getStaticCount() const { return staticCount; }
    float getStepLength() const { return stepLength; }

    // Where the update reads the scene state; the default asks the current scene. An empty
    // function restores the default.
    void setSceneStateSource(SceneStateSource::Function source) { sceneState.set(std::move(source)); }
    bool isPlaying() const { return sceneState.isPlaying(); }

private:
    std::vector<Entity*> dynamicEntities;  // not owning
    std::vector<Entity*> staticEntities;   // not owning
    std::vector<EntityParts> dynamicParts; // one for each entry of dynamicEntities
    // The bodies the frame's update steps, in list order: found once for all its due steps,
    // since integrating changes no entity's parts or switches.
    struct Stepped {
        Body* body;
        Transform* transform;
    };
    std::vector<Stepped> stepped;
    std::uint32_t dynamicCount = 0;
    std::uint32_t staticCount = 0;
    float stepLength = 1.0f / 60.0f;
    bool wideLanes = true;
    SceneStateSource sceneState;
};

} // namespace physics
} // namespace tork
