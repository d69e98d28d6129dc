// Every level the sample plays, from the configured first one along the level paths its scripts
// are given, run headless for a few seconds with the real creatures, physics and collision: each
// creature and lure comes to stand on something inside the level, and nothing falls out of it.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Random.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/PhysicsSystem.h"
#include "support/InstalledBlock.h"
#include "support/LevelStart.h"

using namespace tork;

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int SETTLE_STEPS = 5 * 60;
// A hopping frog may be in the air at any one step: each gets this long to be seen standing.
constexpr int LOOK_STEPS = 3 * 60;

// The level files the game plays: the configured first one, then every level path a level's
// scripts are given ("nextLevel", "previousLevel"), in the order they are reached.
std::vector<std::string> playedLevels() {
    std::vector<std::string> levels;
    std::set<std::string> seen;
    std::vector<std::string> waiting{loadJsonFile("res/json/config.json")["firstLevelFilePath"].asString()};
    while (!waiting.empty()) {
        const std::string path = waiting.back();
        waiting.pop_back();
        if (path.empty() || !seen.insert(path).second) continue;
        levels.push_back(path);
        const Json::Value level = loadJsonFile(path);
        for (const Json::Value& entity : level["entities"])
            for (const Json::Value& variable : entity["ScriptComponent"]["variables"]) {
                const std::string value = variable["value"].isString() ? variable["value"].asString() : "";
                if (value.rfind("res/json/", 0) == 0) waiting.push_back(value);
            }
    }
    return levels;
}

// The box the level's static colliders span.
struct Bounds {
    float left = 0.0f, right = 0.0f, bottom = 0.0f;
    bool holds(const Vec3& p) const { return p.x >= left && p.x <= right && p.y >= bottom; }
};

Bounds levelBounds(const collision::CollisionSystem& collision) {
    Bounds b;
    bool any = false;
    for (const Entity* e : collision.getStaticEntities()) {
        const Collider* c = e->getComponent<Collider>();
        if (!c || !c->active || !e->getActive()) continue;
        for (const Vec3& v : c->box.vertices) {
            b.left = any ? std::min(b.left, v.x) : v.x;
            b.right = any ? std::max(b.right, v.x) : v.x;
            b.bottom = any ? std::min(b.bottom, v.y) : v.y;
            any = true;
        }
    }
    return b;
}

TEST(SampleLevelsSettle, EveryCreatureAndLureStandsOnSomethingInsideTheLevel) {
    const std::vector<std::string> levels = playedLevels();
    ASSERT_GE(levels.size(), 2u) << "the first level and the one it leads to";
    for (const std::string& path : levels) {
        SCOPED_TRACE(path);
        test::InstalledBlock block{1u << 24};
        resetRand15ForTests();
        ai::AISystem::resetHopSpeedsForTests();
        physics::PhysicsSystem physics;
        collision::CollisionSystem collision;
        ai::AISystem creatures;
        const auto play = [] { return SceneState::PLAY; };
        physics.setSceneStateSource(play);
        collision.setSceneStateSource(play);
        creatures.setSceneStateSource(play);
        std::unique_ptr<factory::EntityFactory> factory;
        test::startLevel(factory, "res/json/BP/", path);

        std::vector<Entity*> watched;
        for (Entity* e : factory->getActiveEntities())
            if (e->getActive() && e->getComponent<Body>() && (e->getComponent<AI>() || e->getComponent<Lure>()))
                watched.push_back(e);
        ASSERT_FALSE(watched.empty());

        auto frame = [&] {
            int one = 1;
            creatures.update(STEP, &one);
            physics.update(STEP, &one);
            collision.update(STEP, &one);
        };
        std::set<const Entity*> stood;
        testing::internal::CaptureStderr();
        for (int i = 0; i < SETTLE_STEPS; ++i)
            frame();
        const Bounds bounds = levelBounds(collision);
        std::vector<std::string> outside;
        for (int i = 0; i < LOOK_STEPS; ++i) {
            frame();
            for (const Entity* e : watched) {
                // Eaten lures leave the level; riders travel on their carrier.
                if (!e->getActive()) continue;
                const Vec3 at = e->getComponent<Transform>()->getPosition();
                if (!bounds.holds(at)) outside.push_back(e->name);
                if (e->getComponent<Collider>()->collidingWith) stood.insert(e);
            }
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("fell out of the level"), std::string::npos) << said;
        EXPECT_TRUE(outside.empty()) << outside.front() << " left the level";
        for (const Entity* e : watched) {
            if (e->getActive()) {
                EXPECT_EQ(stood.count(e), 1u) << e->name << " never stood on anything";
            }
        }
        factory->unloadAll();
        factory.reset();
    }
}

} // namespace
