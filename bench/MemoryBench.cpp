// Allocation and release in the memory manager's block: short-lived small pieces, and many
// live pieces released in scattered order (the walks grow with the number of records).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/AllocBlock.h"

using tork::memory::AllocBlock;

namespace {

// Allocate and free right away, with a ring of live pieces in front of the churn so that the
// walks have records to pass.
void BM_SmallChurn(benchmark::State& state) {
    const auto ringSize = static_cast<std::size_t>(state.range(0));
    AllocBlock block(16 * 1024 * 1024);
    std::vector<std::byte*> ring(ringSize, nullptr);
    for (auto& p : ring)
        p = block.allocate(32);
    std::size_t next = 0;
    unsigned size = 8;
    for (auto _ : state) {
        block.free(ring[next]);
        ring[next] = block.allocate(size);
        benchmark::DoNotOptimize(ring[next]);
        next = (next + 1) % ringSize;
        size = size == 64 ? 8 : size + 8;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallChurn)->Arg(1)->Arg(64)->Arg(1024);

// Build N live pieces of mixed sizes, then free them in a shuffled order.
void BM_ManyLivePieces(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(7);
    std::vector<unsigned> sizes(count);
    for (auto& s : sizes)
        s = 8 + rng() % 256;
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);

    AllocBlock block(64 * 1024 * 1024);
    std::vector<std::byte*> pieces(count, nullptr);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            pieces[i] = block.allocate(sizes[i]);
        for (std::size_t i : order)
            block.free(pieces[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * 2);
}
BENCHMARK(BM_ManyLivePieces)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
