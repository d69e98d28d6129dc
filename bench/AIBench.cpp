// One AI step of N creatures (chickens, foxes and frogs) with L lures spread over their three
// lure layers, over the real collision queries and physics impulses; effects and sounds are
// dropped. Nothing is eaten or reached, so every iteration does the same work: ns per
// creature-step should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/simulation/CreatureTestSupport.h"
#include "core/MemoryManager.h"
#include "simulation/CollisionSystem.h"
#include "simulation/PhysicsSystem.h"
#include "support/InstalledBlock.h"

using namespace tork;

namespace {

class QuietWorld : public ai::CreatureWorld {
public:
    void spawnParticle(Entity&, const std::string&) override {}
    void spawnParticleAt(const Vec3&, const std::string&) override {}
    void playSound(int) override {}
    void destroy(Entity*) override {}
};

void BM_CreatureStep(benchmark::State& state) {
    const int creatureCount = static_cast<int>(state.range(0));
    const int lureCount = static_cast<int>(state.range(1));
    test::InstalledBlock block(64 * 1024 * 1024);
    std::vector<Entity*> entities;
    {
        physics::PhysicsSystem physics;
        collision::CollisionSystem collision;
        ai::AISystem creatures;
        creatures.setWorld(std::make_unique<QuietWorld>());
        std::uint32_t id = 0;
        auto make = [&] {
            Entity* e = memory::create<Entity>();
            e->id = id++;
            entities.push_back(e);
            return e;
        };
        // A wide platform per 1000 units; creatures stand 60 apart, lures between them.
        const float span = 60.0f * static_cast<float>(creatureCount);
        Entity* ground = make();
        creaturetest::makeGround(*ground, span / 2, -40, span + 2000);
        physics.addEntity(false, ground);
        collision.addEntity(false, ground, "DEFAULT");
        const char* layers[] = {"CORN", "APPLE", "FLY"};
        const LureType types[] = {LureType::CORN, LureType::APPLE, LureType::FLY};
        for (int i = 0; i < lureCount; ++i) {
            Entity* lure = make();
            const float x = span * (static_cast<float>(i) + 0.5f) / static_cast<float>(lureCount);
            // Every other lure is in flight: seen, but no candidate.
            creaturetest::makeLure(*lure, types[i % 3], x, 400.0f * static_cast<float>(i % 2), i,
                                   i % 2 ? nullptr : ground);
            physics.addEntity(true, lure);
            collision.addEntity(true, lure, layers[i % 3]);
        }
        for (int i = 0; i < creatureCount; ++i) {
            Entity* e = make();
            creaturetest::CreatureSpec traits;
            traits.type = static_cast<AIType>(i % 3);
            traits.state = i % 2 ? AIState::WANDER : AIState::IDLE;
            traits.x = 60.0f * static_cast<float>(i);
            traits.y = -10.0f;
            traits.lures = {"CORN", "APPLE", "FLY"};
            traits.facingLeft = i % 2 == 0;
            traits.idle = 1e6f;
            traits.wander = 1e6f;
            creaturetest::makeCreature(*e, traits);
            e->getComponent<Collider>()->collidingWith = ground;
            physics.addEntity(true, e);
            collision.addEntity(true, e, "CREATURE");
            creatures.addEntity(e);
        }
        creatures.step(); // into the states the iterations repeat
        for (auto _ : state) {
            creatures.step();
            benchmark::ClobberMemory();
        }
    }
    state.counters["ns_per_creature_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * creatureCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (Entity* e : entities)
        memory::destroy(e);
}
BENCHMARK(BM_CreatureStep)->Args({100, 12})->Args({1000, 12})->Args({100, 120})->Args({1000, 120});

} // namespace
