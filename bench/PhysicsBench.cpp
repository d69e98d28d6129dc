// Physics and collision together, as the engine runs them each fixed step: N dynamic boxes
// falling onto and resting on M static platforms. Reports nanoseconds per body-step and the
// heap allocations made while stepping (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/AllocBlock.h"
#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/FallCatch.h"
#include "simulation/PhysicsSystem.h"

namespace {

std::atomic<long long> heapAllocations{0};

} // namespace

// Every heap allocation of the benchmark binary is counted, so a step that allocates shows.
// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::Transform;
using tork::Vec3;

constexpr float STEP = 1.0f / 60.0f;

// The engine's block with a count of the pieces taken from it.
class CountingAllocator : public tork::memory::Allocator {
public:
    explicit CountingAllocator(unsigned size) : block(size) {}
    using Allocator::allocate;
    std::byte* allocate(unsigned size, unsigned alignment) override {
        ++pieces;
        return block.allocate(size, alignment);
    }
    void free(std::byte* p) override { block.free(p); }
    void report(std::ostream& os) override { block.report(os); }
    long long pieces = 0;

private:
    tork::memory::AllocBlock block;
};

// The world of one benchmark: its own memory block, the two systems and the entities.
class Scene {
public:
    Scene(int dynamicCount, int staticCount, bool broadPhase = true) : block(256u * 1024u * 1024u) {
        previous = tork::memory::getGlobalAllocator();
        tork::memory::setGlobalAllocator(&block);
        physics.setSceneStateSource([] { return tork::SceneState::PLAY; });
        collision.setSceneStateSource([] { return tork::SceneState::PLAY; });
        collision.setEffectSpawner([](const std::string&, const Vec3&) {});
        collision.setBroadPhase(broadPhase);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> across(-80.0f, 80.0f);
        std::uniform_real_distribution<float> above(0.0f, 150.0f);
        int columns = 1;
        while (columns * columns < staticCount)
            ++columns;
        std::vector<Vec3> platforms;
        for (int k = 0; k < staticCount; ++k) {
            const Vec3 at(static_cast<float>(k % columns) * 300.0f, static_cast<float>(k / columns) * 400.0f);
            platforms.push_back(at);
            add(at, 200.0f, 64.0f, false, k % 4 == 0); // every fourth platform is solid
        }
        for (int i = 0; i < dynamicCount; ++i) {
            const Vec3& p = platforms[static_cast<std::size_t>(i % staticCount)];
            add(Vec3(p.x + across(rng), p.y + 80.0f + above(rng)), 40.0f, 40.0f, true, false);
        }
    }
    ~Scene() {
        physics.clearEntities();
        collision.clearEntities();
        for (Entity* e : entities)
            tork::memory::destroy(e);
        tork::memory::setGlobalAllocator(previous);
    }

    long long blockPieces() const { return block.pieces; }
    double heldBodies() const {
        double held = 0.0;
        for (const Entity* e : entities)
            if (const Body* body = e->getComponent<Body>()) held += body->heldBelowLevel ? 1.0 : 0.0;
        return held;
    }

    // One more body, far below the level, that has been set down too often without standing:
    // the fall catch holds it there (in one line) and catches it again every step.
    void holdOneBelowTheLevel() {
        add(Vec3(0.0f, -100000.0f), 40.0f, 40.0f, true, false);
        Body* body = entities.back()->getComponent<Body>();
        body->justPlaced = false;
        body->catchesSinceStanding = tork::collision::FallCatch::MAX_CATCHES;
    }

    void step() {
        int steps = 1;
        physics.update(STEP, &steps);
        collision.update(STEP, &steps);
    }

private:
    void add(const Vec3& at, float width, float height, bool dynamic, bool solid) {
        Entity* e = tork::memory::create<Entity>();
        e->id = static_cast<std::uint32_t>(entities.size());
        e->addComponent(tork::allocateComponent<Transform>(e, at.x, at.y));
        e->addComponent(tork::allocateComponent<Body>(e, dynamic, 30.0f, 5.0f, 150.0f));
        auto* collider = tork::allocateComponent<Collider>(e, width, height, at, Vec3(), solid,
                                                           std::string("DEFAULT"), false);
        collider->update(at);
        e->addComponent(collider);
        physics.addEntity(dynamic, e);
        collision.addEntity(dynamic, e, "DEFAULT");
        entities.push_back(e);
    }

    CountingAllocator block;
    tork::memory::Allocator* previous = nullptr;
    tork::physics::PhysicsSystem physics;
    tork::collision::CollisionSystem collision;
    std::vector<Entity*> entities;
};

void stepScene(benchmark::State& state, bool broadPhase) {
    const int dynamicCount = static_cast<int>(state.range(0));
    const int staticCount = static_cast<int>(state.range(1));
    Scene scene(dynamicCount, staticCount, broadPhase);
    for (int i = 0; i < 180; ++i) // three seconds: everything has landed and rests
        scene.step();
    const long long allocationsBefore = heapAllocations.load();
    const long long piecesBefore = scene.blockPieces();
    for (auto _ : state)
        scene.step();
    const long long allocations = heapAllocations.load() - allocationsBefore;
    const long long pieces = scene.blockPieces() - piecesBefore;
    const auto bodySteps = static_cast<double>(state.iterations()) * dynamicCount;
    state.counters["body_step"] =
        benchmark::Counter(bodySteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const auto steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    state.counters["block_allocs_per_step"] = static_cast<double>(pieces) / steps;
}

void BM_PhysicsAndCollisionStep(benchmark::State& state) {
    stepScene(state, true);
}
BENCHMARK(BM_PhysicsAndCollisionStep)
    ->ArgsProduct({{100, 1000, 5000}, {100, 1000}})
    ->Unit(benchmark::kMicrosecond);

// A big level's step with and without a body held below the level: what the held body adds is
// the watch over which statics are switched on, never a search for a place to stand.
void BM_PhysicsAndCollisionStepWithAHeldBody(benchmark::State& state) {
    const int staticCount = static_cast<int>(state.range(0));
    Scene scene(100, staticCount);
    if (state.range(1) != 0) scene.holdOneBelowTheLevel();
    for (int i = 0; i < 180; ++i)
        scene.step();
    for (auto _ : state)
        scene.step();
    state.counters["held"] = scene.heldBodies();
}
BENCHMARK(BM_PhysicsAndCollisionStepWithAHeldBody)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same scene testing every dynamic collider against every static one, for comparison.
void BM_PhysicsAndCollisionStepEveryPair(benchmark::State& state) {
    stepScene(state, false);
}
BENCHMARK(BM_PhysicsAndCollisionStepEveryPair)
    ->Args({1000, 100})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
