// The benchmark binary's entry: the engine's memory block is installed for the whole run, as
// the game has it, and scenes shared between benchmarks are taken down before the process's
// singletons and the block go away.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "core/AllocBlock.h"
#include "core/MemoryManager.h"

int main(int argc, char** argv) {
    tork::memory::AllocBlock block(tork::memory::ENGINE_BLOCK_BYTES);
    tork::memory::setGlobalAllocator(&block);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tork::bench::releaseSharedScenes();
    tork::bench::releaseParticleScene();
    tork::memory::setGlobalAllocator(nullptr);
    return 0;
}
