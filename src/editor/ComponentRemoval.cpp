#include "editor/ComponentRemoval.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "audio/AudioComponent.h"
#include "editor/EditorActions.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptSystem.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "simulation/PhysicsSystem.h"
#include "simulation/PressurePlateComponent.h"
#include "simulation/Tiles.h"

namespace tork::editor {

namespace {

bool listed(const std::vector<Entity*>& list, const Entity& entity) {
    return std::find(list.begin(), list.end(), &entity) != list.end();
}

// Physics and collision hold a body by its entity and read its Collider, Body and Transform
// without a check, so the entity leaves both lists (whichever of them it is in).
void leavePhysics(Entity& entity) {
    if (physics::PhysicsSystem* physics = physics::PhysicsSystem::get()) {
        while (listed(physics->getDynamicEntities(), entity))
            physics->removeEntity(true, entity.id);
        while (listed(physics->getStaticEntities(), entity))
            physics->removeEntity(false, entity.id);
    }
    if (collision::CollisionSystem* collision = collision::CollisionSystem::get()) {
        while (listed(collision->getDynamicEntities(), entity))
            collision->removeEntity(true, entity.id);
        while (listed(collision->getStaticEntities(), entity))
            collision->removeEntity(false, entity.id);
    }
}

// The components whose systems read the entity's Transform through it.
const char* transformUser(const Entity& entity) {
    if (entity.hasComponent<Renderer>()) return "Renderer";
    if (entity.hasComponent<Text>()) return "Text";
    if (entity.hasComponent<Collider>()) return "Collider";
    if (entity.hasComponent<Body>()) return "Body";
    if (entity.hasComponent<AI>()) return "AI";
    if (entity.hasComponent<ParticleEmitter>()) return "ParticleEmitter";
    if (entity.hasComponent<Tiles>()) return "Tiles";
    if (entity.hasComponent<Lure>()) return "Lure";
    // The slot keeps a pointer to the Transform for as long as the entity is drawn.
    const Graphics* graphics = Graphics::get();
    if (graphics && !entity.isBlueprint && graphics->findSlot(entity.id) >= 0) return "render slot";
    return nullptr;
}

// A prefab instance's level entry can only change or add to its blueprint's components, so an
// instance that loses one of them becomes an entity of its own, written whole: the saved level
// then holds exactly what the inspector shows.
template <class T> void leaveBlueprint(Entity& entity) {
    if (entity.isBlueprint || entity.prefabName.empty()) return;
    const Entity* blueprint = findBlueprint(entity.prefabName);
    if (blueprint && !blueprint->hasComponent<T>()) return; // one the instance was given
    std::cout << "\"" << entity.name << "\" is no longer an instance of \"" << entity.prefabName
              << "\": a component of its blueprint was removed" << std::endl;
    entity.prefabName.clear();
}

// Removes the component (which says so when there is none) and, when one went, lets a prefab
// instance that lost a component of its blueprint leave that blueprint.
template <class T> void removeFrom(Entity& entity) {
    const bool had = entity.hasComponent<T>();
    entity.removeComponent<T>();
    if (had) leaveBlueprint<T>(entity);
}

template <class T> void defer(Entity* owner, void (*before)(Entity&)) {
    EditorActions::deferForEntity(owner, [before](Entity& target) {
        // Blueprints are never handed to the systems, and their numbers may be those of level
        // entities: only a level entity leaves the systems.
        if (before && !target.isBlueprint && target.hasComponent<T>()) before(target);
        removeFrom<T>(target);
    });
}

} // namespace

template <> void removeAfterFrame<Transform>(Entity* owner) {
    EditorActions::deferForEntity(owner, [](Entity& target) {
        if (target.hasComponent<Transform>())
            if (const char* user = transformUser(target)) {
                std::cout << "Transform of \"" << target.name << "\" not removed: its " << user << " needs it"
                          << std::endl;
                return;
            }
        removeFrom<Transform>(target);
    });
}

template <> void removeAfterFrame<Script>(Entity* owner) {
    // Mouse listeners check that the entity still holds their script before each use.
    defer<Script>(owner, [](Entity& target) {
        if (ScriptSystem* scripting = ScriptSystem::get())
            scripting->removeScript(target.getComponent<Script>());
    });
}

// A Renderer or a Text is drawn through the entity's render slot: the slot is freed before the
// component goes and taken again when the other of the two is still there.
template <class T> void leaveRenderSlot(Entity* owner) {
    EditorActions::deferForEntity(owner, [](Entity& target) {
        Graphics* graphics = Graphics::get();
        const bool hadSlot =
            graphics && !target.isBlueprint && target.hasComponent<T>() && graphics->findSlot(target.id) >= 0;
        if (hadSlot) graphics->removeEntity(target.id);
        removeFrom<T>(target);
        if (hadSlot && (target.hasComponent<Renderer>() || target.hasComponent<Text>()))
            graphics->addEntity(&target);
    });
}

template <> void removeAfterFrame<Renderer>(Entity* owner) {
    leaveRenderSlot<Renderer>(owner);
}

template <> void removeAfterFrame<Animator>(Entity* owner) {
    defer<Animator>(owner, [](Entity& target) {
        if (Graphics* graphics = Graphics::get()) graphics->removeAnimator(target.id);
    });
}

template <> void removeAfterFrame<Text>(Entity* owner) {
    leaveRenderSlot<Text>(owner);
}

template <> void removeAfterFrame<AudioComponent>(Entity* owner) {
    defer<AudioComponent>(owner, nullptr);
}

template <> void removeAfterFrame<Camera>(Entity* owner) {
    defer<Camera>(owner, nullptr);
}

template <> void removeAfterFrame<Collider>(Entity* owner) {
    defer<Collider>(owner, leavePhysics);
}

template <> void removeAfterFrame<Body>(Entity* owner) {
    defer<Body>(owner, leavePhysics);
}

template <> void removeAfterFrame<AI>(Entity* owner) {
    defer<AI>(owner, [](Entity& target) {
        if (ai::AISystem* creatures = ai::AISystem::get()) creatures->removeEntity(target.id);
    });
}

template <> void removeAfterFrame<ParticleEmitter>(Entity* owner) {
    defer<ParticleEmitter>(owner, [](Entity& target) {
        if (particlesystem::ParticleSystem* particles = particlesystem::ParticleSystem::get())
            particles->removeEmitter(target.getComponent<ParticleEmitter>());
    });
}

template <> void removeAfterFrame<Lure>(Entity* owner) {
    // No creature keeps going for a lure that is gone.
    defer<Lure>(owner, [](Entity& target) {
        if (ai::AISystem* creatures = ai::AISystem::get()) creatures->releaseLure(&target);
    });
}

template <> void removeAfterFrame<Goo>(Entity* owner) {
    defer<Goo>(owner, nullptr);
}

template <> void removeAfterFrame<PressurePlateComponent>(Entity* owner) {
    defer<PressurePlateComponent>(owner, nullptr);
}

template <> void removeAfterFrame<ElevatorComponent>(Entity* owner) {
    defer<ElevatorComponent>(owner, nullptr);
}

template <> void removeAfterFrame<Tiles>(Entity* owner) {
    defer<Tiles>(owner, nullptr);
}

} // namespace tork::editor
