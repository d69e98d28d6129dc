// Pieces shared by the benchmark files and their entry.
#pragma once

#include "core/MemoryManager.h"

namespace tork {
namespace bench {

// Makes an allocator the global one for as long as it lives; the one installed before comes back.
class UsingAllocator {
public:
    explicit UsingAllocator(memory::Allocator* allocator) : previous(memory::getGlobalAllocator()) {
        memory::setGlobalAllocator(allocator);
    }
    ~UsingAllocator() { memory::setGlobalAllocator(previous); }
    UsingAllocator(const UsingAllocator&) = delete;
    UsingAllocator& operator=(const UsingAllocator&) = delete;

private:
    memory::Allocator* previous;
};

// Destroys the window, GL context and graphics system that drawn-frame benchmarks share; the
// entry calls it once every benchmark has run.
void releaseSharedScenes();

// Destroys the 100,000-particle scene, if a benchmark built it; the entry calls it once every
// benchmark has run, before it takes its block away.
void releaseParticleScene();

} // namespace bench
} // namespace tork
