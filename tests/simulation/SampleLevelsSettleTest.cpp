// Every level the sample plays, from the configured first one along the level paths its scripts
// are given, run headless for a few seconds with the real creatures, physics and collision: each
// creature and lure comes to stand on something inside the level, and nothing falls out of it.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Random.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/BoxContact.h"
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

// A sample level loaded as the game loads it, played headless with the real creatures, physics
// and collision.
struct SampleWorld {
    explicit SampleWorld(const std::string& path, unsigned blockSize = 1u << 24) : block(blockSize) {
        resetRand15ForTests();
        ai::AISystem::resetHopSpeedsForTests();
        const auto play = [] { return SceneState::PLAY; };
        physics.setSceneStateSource(play);
        collision.setSceneStateSource(play);
        creatures.setSceneStateSource(play);
        test::startLevel(factory, "res/json/BP/", path);
    }
    ~SampleWorld() {
        factory->unloadAll();
        factory.reset();
    }
    SampleWorld(const SampleWorld&) = delete;
    SampleWorld& operator=(const SampleWorld&) = delete;

    // One frame of the main loop with that many due steps, as the game plays it: the creatures,
    // physics and collision take them one at a time, together.
    void frame(int steps = 1) { Engine::updateInLockstep({&creatures, &physics, &collision}, steps); }

    test::InstalledBlock block;
    physics::PhysicsSystem physics;
    collision::CollisionSystem collision;
    ai::AISystem creatures;
    std::unique_ptr<factory::EntityFactory> factory;
};

TEST(SampleLevelsSettle, EveryCreatureAndLureStandsOnSomethingInsideTheLevel) {
    const std::vector<std::string> levels = playedLevels();
    ASSERT_GE(levels.size(), 2u) << "the first level and the one it leads to";
    for (const std::string& path : levels) {
        SCOPED_TRACE(path);
        SampleWorld world(path);

        std::vector<Entity*> watched;
        for (Entity* e : world.factory->getActiveEntities())
            if (e->getActive() && e->getComponent<Body>() &&
                (e->getComponent<AI>() || e->getComponent<Lure>()))
                watched.push_back(e);
        ASSERT_FALSE(watched.empty());

        std::set<const Entity*> stood;
        testing::internal::CaptureStderr();
        for (int i = 0; i < SETTLE_STEPS; ++i)
            world.frame();
        const Bounds bounds = levelBounds(world.collision);
        std::vector<std::string> outside;
        for (int i = 0; i < LOOK_STEPS; ++i) {
            world.frame();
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
    }
}

// In the first level, lures put down by the tools over the meadow from many heights, up to the
// highest a tool puts one (48 above the tool bar's bottom), and chickens on trampolines, bouncing
// again and again, with one step a frame and three: nothing falls through the meadow to be caught
// falling out of the level.
TEST(SampleLevelsSettle, LuresPutDownAndChickensBouncedOverTheFirstMeadowStayInTheLevel) {
    const std::string path = loadJsonFile("res/json/config.json")["firstLevelFilePath"].asString();
    for (int perFrame : {1, 3}) {
        SCOPED_TRACE(std::to_string(perFrame) + " steps a frame");
        SampleWorld world(path);
        for (const char* pool : {"CORN", "APPLE", "FLY", "TRAMPOLINE"})
            world.factory->createGameObjectPool(pool, 10);
        testing::internal::CaptureStderr();
        // A trampoline under each of the two chickens on the meadow: they land on it and go up
        // again every time.
        for (Entity* e : world.factory->getActiveEntities())
            if (const AI* ai = e->getComponent<AI>(); ai && ai->type == AIType::CHICKEN) {
                const Vec3 at = e->getComponent<Transform>()->getPosition();
                world.factory->instantiate("TRAMPOLINE", Vec3(at.x, at.y - 8.0f, 1.0f));
            }
        const float heights[] = {-300.0f, 50.0f, 100.0f, 150.0f, 165.0f, 207.0f, 250.0f, 300.0f, 468.0f};
        for (float y : heights) {
            // Left of the nest's ledge, between it and the fox, and on the fox's side.
            const float xs[] = {-700.0f, -60.0f, 40.0f};
            const char* pools[] = {"CORN", "APPLE", "FLY"};
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(world.factory->instantiate(pools[i], Vec3(xs[i], y, 1.0f)), nullptr) << pools[i];
            for (int step = 0; step < 180; step += perFrame)
                world.frame(perFrame);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("fell out of the level"), std::string::npos) << said;
    }
}

// In the first level, a lure let go where the ground is drawn comes to rest on the top drawn
// there: beside the stones of the nest's narrow ledge it falls past the ledge on to the meadow,
// and let go low over the meadow, down to the view's bottom, it stays in the level on the
// meadow's (or the pond's) top instead of falling out of it.
TEST(SampleLevelsSettle, LuresLetGoOverTheFirstLevelsGroundRestOnTheTopDrawnThere) {
    constexpr float VIEW_BOTTOM = -540.0f;
    constexpr float MEADOW_TOP = -460.0f;
    struct Case {
        const char* what;
        float x, y;
    };
    const Case cases[] = {
        {"left of the ledge's stones", -400.0f, -190.0f},
        {"right of the ledge's stones", -190.0f, -190.0f},
        {"low over the meadow's left", -700.0f, -530.0f},
        {"low over the meadow by the fox", -60.0f, -530.0f},
        {"at the view's bottom over the meadow", -600.0f, -538.5f},
        {"low over the pond", 480.0f, -530.0f},
        {"low over the ground right of the pond", 800.0f, -530.0f},
    };
    const std::string path = "res/json/level1.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWorld world(path);
        world.factory->createGameObjectPool("CORN", 2);
        testing::internal::CaptureStderr();
        Entity* lure = world.factory->instantiate("CORN", Vec3(c.x, c.y, 1.0f));
        ASSERT_NE(lure, nullptr);
        const Transform* t = lure->getComponent<Transform>();
        const Collider* collider = lure->getComponent<Collider>();
        const float half = collider->box.height / 2.0f;
        float lowest = t->position.y;
        int stoodAt = -1;
        // Until it has stood for a moment, long before a chicken can come for it.
        for (int step = 0; step < 150 && (stoodAt < 0 || step < stoodAt + 20); ++step) {
            world.frame();
            lowest = std::min(lowest, t->position.y);
            if (collider->collidingWith && stoodAt < 0) stoodAt = step;
        }
        const bool stood = stoodAt >= 0;
        const float restY = t->position.y;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("fell out of the level"), std::string::npos) << said;
        EXPECT_GE(lowest, VIEW_BOTTOM) << "it fell out of sight";
        ASSERT_TRUE(stood) << "it never stood on anything";
        EXPECT_NEAR(restY - half, MEADOW_TOP, 2.0f) << "it rests at " << restY;
    }
}

// How deep one box is inside another: 0 when they are apart or only touch.
float depthInside(const BoxShape& a, const BoxShape& b) {
    int face = 0;
    const float ab = collision::BoxContact::leastPenetrationAxis(a, b, face);
    const float ba = collision::BoxContact::leastPenetrationAxis(b, a, face);
    return std::max(0.0f, -std::max(ab, ba));
}

// In the first level, the view's bottom-left corner, where the rock stands 4 units from the left
// wall: the corn, apple and fly tools clicked there put their lure 48 above the click, often
// inside the rock, and the glove lets one go at the click itself, inside the rock or the meadow
// or against the wall; a script may put a chicken there too. Each comes out where it stays in
// sight: on the rock's top or on the meadow beside it, never squeezed into the gap by the wall
// to fall out of the level.
TEST(SampleLevelsSettle, LuresPutDownInTheRocksCornerComeOutOfItAndStayInSight) {
    // A 1280 x 720 window shows the 1920 x 1080 units of the level, centred.
    const auto world = [](int col, int row) { return Vec3(col * 1.5f - 960.0f, 540.0f - row * 1.5f, 1.0f); };
    constexpr float DROP_HEIGHT = 48.0f; // the tools' lure above the click, as the level's script puts it
    constexpr float MEADOW_TOP = -460.0f;
    const char* const pools[] = {"CORN", "APPLE", "FLY"};
    struct Put {
        Entity* lure;
        Vec3 at;
        bool byGlove;
    };
    SampleWorld sample("res/json/level1.json", 1u << 27);
    // Where the game's camera looks.
    sample.collision.setViewSource([](collision::CollisionSystem::ViewBounds& view) {
        view = {-960.0f, -540.0f, 960.0f, 540.0f};
        return true;
    });
    constexpr int ROWS = 80, COLUMNS = 11, CHICKEN_EVERY = 8;
    for (const char* pool : pools)
        ASSERT_EQ(sample.factory->createGameObjectPool(pool, 2 * ROWS * COLUMNS), 2u * ROWS * COLUMNS);
    ASSERT_EQ(sample.factory->createGameObjectPool("Chicken", ROWS / CHICKEN_EVERY * COLUMNS),
              static_cast<unsigned>(ROWS / CHICKEN_EVERY * COLUMNS));
    std::vector<Put> puts;
    testing::internal::CaptureStderr();
    for (int row = 640; row < 640 + ROWS; ++row)
        for (int col = 0; col < 4 * COLUMNS; col += 4)
            for (const char* pool : pools) {
                const Vec3 click = world(col, row);
                // The tool: a lure from the pool, above the click.
                const Vec3 above(click.x, click.y + DROP_HEIGHT, 1.0f);
                puts.push_back({sample.factory->instantiate(pool, above), above, false});
                // The glove: a lure of the level carried there and let go, as the glove does.
                Entity* carried = sample.factory->instantiate(pool, Vec3(0.0f, 300.0f, 1.0f));
                if (carried) {
                    carried->getComponent<Body>()->justPlaced = false;
                    carried->getComponent<Transform>()->position = click;
                    carried->getComponent<Body>()->velocity = Vec3();
                    sample.collision.settlePlaced(*carried);
                }
                puts.push_back({carried, click, true});
            }
    // A chicken a script puts there comes out the same way.
    for (int row = 640; row < 640 + ROWS; row += CHICKEN_EVERY)
        for (int col = 0; col < 4 * COLUMNS; col += 4)
            puts.push_back({sample.factory->instantiate("Chicken", world(col, row)), world(col, row), false});
    // No creature comes for them: each is watched where it ends.
    for (int step = 0; step < 4 * 60; ++step)
        Engine::updateInLockstep({&sample.physics, &sample.collision}, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("fell out of the level"), std::string::npos) << said.substr(0, 2000);

    const Entity* rock = nullptr;
    for (Entity* e : sample.factory->getActiveEntities())
        if (e->name == "Rock") rock = e;
    ASSERT_NE(rock, nullptr);
    const BoxShape& stone = rock->getComponent<Collider>()->box;
    // On the rock's top, resting a little into it, a lure is in sight: its centre is above the top.
    float rockTop = 0.0f, rockBottom = 0.0f;
    stone.heights(rockBottom, rockTop);
    int wrong = 0;
    for (const Put& put : puts) {
        ASSERT_NE(put.lure, nullptr);
        const Vec3 p = put.lure->getComponent<Transform>()->position;
        const Collider* c = put.lure->getComponent<Collider>();
        float bottom = 0.0f, top = 0.0f;
        c->box.heights(bottom, top);
        const float inRock = depthInside(c->box, stone);
        const Vec3 v = put.lure->getComponent<Body>()->velocity;
        std::string fault;
        if (!(bottom >= MEADOW_TOP - 2.0f) || p.x < -960.0f || p.x > 960.0f || p.y > 540.0f)
            fault = "out of the level or out of sight";
        else if (inRock > 2.0f && !(p.y > rockTop))
            fault = "hidden in the rock";
        else if (!c->collidingWith || std::fabs(v.x) > 1.0f || std::fabs(v.y) > 11.0f)
            fault = "not at rest on anything";
        if (!fault.empty() && ++wrong <= 10)
            ADD_FAILURE() << put.lure->name << (put.byGlove ? " let go by the glove at (" : " put at (")
                          << put.at.x << ", " << put.at.y << "): " << fault << ", at (" << p.x << ", " << p.y
                          << ") moving (" << v.x << ", " << v.y << ")";
    }
    EXPECT_EQ(wrong, 0) << "of " << puts.size();
}

} // namespace
