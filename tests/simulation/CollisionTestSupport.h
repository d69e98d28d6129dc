// The fixture of the collision system's tests and the fall catch's: a physics and a collision
// system in PLAY, static platforms and 40 x 40 falling bodies registered with both, and frames of
// the engine's simulation with what they say on the error stream.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/PhysicsSystem.h"
#include "support/ComponentTestSupport.h"

namespace collisiontest {

using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::SceneState;
using tork::Transform;
using tork::Vec3;
using tork::collision::CollisionSystem;
using tork::physics::PhysicsSystem;

constexpr float STEP = 1.0f / 60.0f;

struct Spawn {
    std::string prefab;
    Vec3 at;
};

class CollisionTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        physics.setSceneStateSource([this] { return state; });
        collision.setSceneStateSource([this] { return state; });
        collision.setEffectSpawner([this](const std::string& prefab, const Vec3& at) {
            spawns.push_back({prefab, at});
        });
    }

    Entity* withCollider(float x, float y, float w, float h, bool solid = false,
                         const std::string& name = "") {
        Entity* e = makeEntityAt(x, y);
        e->name = name;
        auto* c = tork::allocateComponent<Collider>(e, w, h, Vec3(x, y), Vec3(), solid,
                                                    std::string("DEFAULT"), false);
        e->addComponent(c);
        c->update(Vec3(x, y));
        return e;
    }
    // A 40 x 40 dynamic body registered with both systems.
    Entity* fallingAt(float x, float y, const std::string& layer = "DEFAULT") {
        Entity* e = withCollider(x, y, 40.0f, 40.0f);
        e->addComponent(tork::allocateComponent<Body>(e, true, 30.0f, 5.0f, 150.0f));
        physics.addEntity(true, e);
        collision.addEntity(true, e, layer);
        return e;
    }
    // A static platform, 64 tall, registered with both systems.
    Entity* platformAt(float x, float y, bool solid = false, const std::string& layer = "DEFAULT",
                       float width = 200.0f) {
        Entity* e = withCollider(x, y, width, 64.0f, solid);
        e->getComponent<Collider>()->layer = layer;
        e->addComponent(tork::allocateComponent<Body>(e, false));
        physics.addEntity(false, e);
        collision.addEntity(false, e, layer);
        return e;
    }
    static Body& body(Entity* e) { return *e->getComponent<Body>(); }
    static Collider& collider(Entity* e) { return *e->getComponent<Collider>(); }
    static Transform& transform(Entity* e) { return *e->getComponent<Transform>(); }

    // One frame of the engine's simulation: physics integrates, collision collides and post-steps.
    void frame(int steps = 1) {
        physics.update(STEP, &steps);
        collision.update(STEP, &steps);
    }
    // What that many frames write on the error stream.
    std::string framesSaying(int count) {
        std::string err;
        errorLines(
            [&] {
                for (int i = 0; i < count; ++i)
                    frame();
            },
            &err);
        return err;
    }

    PhysicsSystem physics;
    CollisionSystem collision;
    SceneState state = SceneState::PLAY;
    std::vector<Spawn> spawns;
};

} // namespace collisiontest
