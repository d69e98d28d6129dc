// 100,000 live particles: ten emitters of 10,000 that never die, stepped by the particle system,
// alone and followed by the graphics system's headless frame (quads rebuilt and queued).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <cstdlib>
#include <ostream>

#include "BenchSupport.h"
#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "support/UsingAllocator.h"

using namespace tork;

namespace {

constexpr int EMITTERS = 10;
constexpr float STEP = 1.0f / 60.0f;

// The system heap behind the engine's allocator interface: this measures the particles, not the
// block allocator's search for room while 400,000 pieces are placed.
class HeapAllocator : public memory::Allocator {
public:
    std::byte* allocate(unsigned size, unsigned alignment) override {
        return static_cast<std::byte*>(
            std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment));
    }
    void free(std::byte* p) override { std::free(p); }
    void report(std::ostream& os) override { os << "heap\n"; }
};

// The scene's objects live in its own heap, which is the global allocator only while the scene
// is built, stepped or taken down: the benchmarks that run after it keep the entry's block.
struct ParticleScene {
    ParticleScene() {
        test::UsingAllocator heap(&block);
        for (int i = 0; i < EMITTERS; ++i) {
            Entity* e = memory::create<Entity>();
            e->name = "Effect";
            e->id = factory.takeId();
            e->addComponent(allocateComponent<Transform>(e, 100.0f * static_cast<float>(i), 0.0f));
            auto* emitter = allocateComponent<ParticleEmitter>(e);
            emitter->maxParticles = ParticleEmitter::MAX_POOL;
            emitter->startLifeTime = 0.0f; // never die: the count stays at 100,000
            emitter->emissionOverTime = 1000.0f;
            emitter->rotationOverTime = true;
            emitter->shapeScale = Vec3(200.0f, 200.0f, 1.0f);
            e->addComponent(emitter);
            emitter->setGameObject(e);
            factory.addToLevel(e);
            emitters.push_back(emitter);
        }
        int one = 1;
        system.update(STEP, &one);
    }
    ~ParticleScene() {
        test::UsingAllocator heap(&block);
        factory.unloadAll();
    }
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;
    long live() const {
        long n = 0;
        for (const ParticleEmitter* e : emitters)
            n += e->getActiveCount();
        return n;
    }

    HeapAllocator block;
    Graphics graphics;
    particlesystem::ParticleSystem system;
    factory::EntityFactory factory{"res/json/BP/"};
    std::vector<ParticleEmitter*> emitters;
};

// Built on first use and released by the entry while the allocator the scene's members were
// built with is still installed.
std::unique_ptr<ParticleScene> sharedParticles;

ParticleScene& scene() {
    if (!sharedParticles) sharedParticles = std::make_unique<ParticleScene>();
    return *sharedParticles;
}

void BM_ParticleStep(benchmark::State& state) {
    ParticleScene& scene = ::scene();
    test::UsingAllocator heap(&scene.block);
    const bool draw = state.range(0) != 0;
    int one = 1;
    for (auto _ : state) {
        scene.system.update(STEP, &one);
        if (draw) scene.graphics.update(STEP, &one);
    }
    const long live = scene.live();
    state.counters["particles"] = static_cast<double>(live);
    state.counters["ns_per_particle_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(live),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleStep)->Arg(0)->Arg(1)->ArgNames({"queued"})->Unit(benchmark::kMillisecond);

} // namespace

void tork::bench::releaseParticleScene() {
    sharedParticles.reset();
}
