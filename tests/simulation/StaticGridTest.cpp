// The broad phase is only a shortcut: on random scenes it must give exactly what testing every
// pair gives, bit for bit, contact for contact, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/PhysicsSystem.h"
#include "simulation/StaticGrid.h"
#include "support/ComponentTestSupport.h"

using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::StaticGrid;
using tork::Transform;
using tork::Vec3;
using tork::collision::CollisionSystem;
using tork::physics::PhysicsSystem;

namespace {

TEST(StaticGridTest, QueriesFindExactlyTheTouchingBoundsInOrder) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
    std::uniform_real_distribution<float> size(0.0f, 300.0f);
    for (int scene = 0; scene < 20; ++scene) {
        std::vector<StaticGrid::Bounds> entries;
        const int count = 1 + scene * 13;
        for (int i = 0; i < count; ++i) {
            const float x = coordinate(rng), y = coordinate(rng);
            if (i % 7 == 3) {
                entries.push_back(StaticGrid::Bounds()); // no bounds: never found
                continue;
            }
            const float w = i % 11 == 0 ? 5000.0f : size(rng); // now and then a huge one
            entries.push_back({x, y, x + w, y + size(rng)});
        }
        StaticGrid grid;
        grid.build(entries);
        for (int q = 0; q < 50; ++q) {
            const float x = coordinate(rng), y = coordinate(rng);
            const StaticGrid::Bounds query{x, y, x + size(rng), y + size(rng)};
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = 0; i < entries.size(); ++i)
                if (StaticGrid::usable(entries[i]) && StaticGrid::touch(query, entries[i]))
                    expected.push_back(i);
            std::vector<std::uint32_t> found{999}; // appended to, never cleared
            grid.query(query, found);
            expected.insert(expected.begin(), 999);
            EXPECT_EQ(found, expected) << "scene " << scene << ", query " << q;
        }
    }
    StaticGrid empty;
    empty.build({});
    std::vector<std::uint32_t> none;
    empty.query({0.0f, 0.0f, 1.0f, 1.0f}, none);
    EXPECT_TRUE(none.empty());
}

// One random world stepped by its own physics and collision systems; the trace holds every
// dynamic body's state after every step and every landing effect, in order.
class BroadPhaseTest : public componenttest::ComponentTest {
protected:
    std::vector<float> run(unsigned seed, bool broadPhase, int steps, bool wideLanes = true) {
        auto physics = std::make_unique<PhysicsSystem>();
        auto collision = std::make_unique<CollisionSystem>();
        physics->setSceneStateSource([] { return tork::SceneState::PLAY; });
        physics->setWideLanes(wideLanes);
        collision->setSceneStateSource([] { return tork::SceneState::PLAY; });
        collision->setBroadPhase(broadPhase);
        std::vector<float> trace;
        collision->setEffectSpawner([&trace](const std::string& prefab, const Vec3& at) {
            trace.push_back(static_cast<float>(prefab.size()));
            trace.push_back(at.x);
            trace.push_back(at.y);
        });

        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> x(-600.0f, 600.0f), y(-300.0f, 300.0f);
        std::uniform_real_distribution<float> size(8.0f, 260.0f), turn(-0.6f, 0.6f), unit(0.0f, 1.0f);
        std::vector<Entity*> statics, dynamics, owned;
        auto add = [&](bool dynamic) {
            Entity* e = tork::memory::create<Entity>();
            owned.push_back(e);
            e->addComponent(
                tork::allocateComponent<Transform>(e, x(rng), y(rng), unit(rng) < 0.3f ? turn(rng) : 0.0f));
            e->id = static_cast<std::uint32_t>(statics.size() + dynamics.size());
            const float w = dynamic ? size(rng) / 3.0f + 4.0f : size(rng);
            const float h = dynamic ? size(rng) / 3.0f + 4.0f : size(rng) / 2.0f + 4.0f;
            const Vec3 offset = unit(rng) < 0.2f ? Vec3(turn(rng) * 20.0f, turn(rng) * 20.0f) : Vec3();
            auto* c = tork::allocateComponent<Collider>(e, w, h, Vec3(), offset, unit(rng) < 0.4f,
                                                        std::string("DEFAULT"), false);
            e->addComponent(c);
            const Transform& t = *e->getComponent<Transform>();
            c->update(t.position, t.rotation);
            Body* b = tork::allocateComponent<Body>(e, dynamic, 30.0f, 5.0f, 150.0f);
            e->addComponent(b);
            if (dynamic) {
                b->velocity = Vec3(turn(rng) * 200.0f, turn(rng) * 300.0f);
                b->airborne = unit(rng) < 0.3f;
                if (unit(rng) < 0.3f) e->addComponent(tork::allocateComponent<tork::Lure>(e, tork::CORN));
                if (unit(rng) < 0.1f) c->active = false;
            } else if (unit(rng) < 0.1f) {
                e->active = false;
            }
            physics->addEntity(dynamic, e);
            collision->addEntity(dynamic, e, "DEFAULT");
            (dynamic ? dynamics : statics).push_back(e);
        };
        const int staticCount = 20 + static_cast<int>(seed % 5) * 20;
        for (int i = 0; i < staticCount; ++i)
            add(false);
        for (int i = 0; i < 60; ++i)
            add(true);
        // Carried creatures: a body that moves with another one.
        for (std::size_t i = 7; i < dynamics.size(); i += 10)
            dynamics[i - 1]->addChild(dynamics[i]);

        for (int s = 0; s < steps; ++s) {
            // Elevators: a script moves some statics between steps, and the collider follows.
            for (std::size_t k = 0; k < statics.size(); k += 5)
                statics[k]->getComponent<Transform>()->position.y += (s / 20) % 2 == 0 ? 1.5f : -1.5f;
            int one = 1;
            physics->update(1.0f / 60.0f, &one);
            collision->update(1.0f / 60.0f, &one);
            for (Entity* e : dynamics) {
                const Body& b = *e->getComponent<Body>();
                const Transform& t = *e->getComponent<Transform>();
                const Entity* ground = e->getComponent<Collider>()->collidingWith;
                for (float v : {t.position.x, t.position.y, t.rotation, b.velocity.x, b.velocity.y,
                                b.angularVelocity, ground ? static_cast<float>(ground->id) : -1.0f})
                    trace.push_back(v);
            }
        }
        physics.reset();
        collision.reset();
        for (Entity* e : owned)
            tork::memory::destroy(e);
        return trace;
    }
};

TEST_F(BroadPhaseTest, GivesExactlyTheContactsOfEveryPairOnRandomScenes) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const std::vector<float> everyPair = run(seed, false, 120);
        const std::vector<float> withGrid = run(seed, true, 120);
        ASSERT_EQ(everyPair.size(), withGrid.size()) << "seed " << seed;
        EXPECT_EQ(std::memcmp(everyPair.data(), withGrid.data(), everyPair.size() * sizeof(float)), 0)
            << "seed " << seed;
        // The scenes must exercise contacts, not only free falls.
        EXPECT_GT(std::count(withGrid.begin(), withGrid.end(), -1.0f),
                  0); // some bodies touch nothing
    }
}

// The fast paths (the grid, the batched passes, the contact test) may be rewritten for speed but
// must never change a result: these scenes' traces are pinned to what the plain loops of every
// pair, one contact at a time, gave when they were written. A changed value means saved games and
// tuned levels no longer replay as they did.
TEST_F(BroadPhaseTest, TracesStayThoseThePlainLoopsGave) {
    auto hash = [](const std::vector<float>& trace) {
        std::uint64_t h = 14695981039346656037ull; // FNV-1a over the bytes
        const auto* bytes = reinterpret_cast<const unsigned char*>(trace.data());
        for (std::size_t i = 0; i < trace.size() * sizeof(float); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
        return h;
    };
    struct Case {
        unsigned seed;
        std::uint64_t trace;
    };
    // Pinned again when a body put inside a solid that would push it out sideways began to come
    // out onto the solid's top or beside it before its first step, and the fall catch stopped
    // setting bodies down inside solids: these scenes start bodies inside solids. (Before that,
    // when a one-way platform began to push what it holds up out of its top, never sideways out
    // of its end, and when bodies that came down onto one within a step began to land.)
    const Case cases[] = {
        {3, 4066064709762824866ull},
        {6, 5694983463129798297ull},
        {9, 2934883018254661916ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hash(run(c.seed, false, 240)), c.trace) << "every pair, seed " << c.seed;
        EXPECT_EQ(hash(run(c.seed, true, 240)), c.trace) << "grid, seed " << c.seed;
        EXPECT_EQ(hash(run(c.seed, true, 240, false)), c.trace) << "grid, 4-wide lanes, seed " << c.seed;
    }
}

} // namespace
