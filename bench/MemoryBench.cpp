// The memory manager's block against the system's malloc on the same request sequences:
// short-lived small pieces, N pieces allocated and then all freed in scattered order, and a
// population of live pieces churned one release and one request at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/AllocBlock.h"

using tork::memory::AllocBlock;

namespace {

struct BlockHeap {
    AllocBlock block{192 * 1024 * 1024};
    std::byte* allocate(unsigned size) { return block.allocate(size); }
    void free(std::byte* p) { block.free(p); }
};

struct SystemHeap {
    std::byte* allocate(unsigned size) { return static_cast<std::byte*>(std::malloc(size)); }
    void free(std::byte* p) { std::free(p); }
};

// Sizes of engine objects: 8 to 264 bytes.
std::vector<unsigned> mixedSizes(std::size_t count, std::mt19937& rng) {
    std::vector<unsigned> sizes(count);
    for (auto& s : sizes)
        s = 8 + rng() % 257;
    return sizes;
}

// Allocate and free right away, with a ring of live pieces in front of the churn.
template <class Heap> void BM_SmallChurn(benchmark::State& state) {
    const auto ringSize = static_cast<std::size_t>(state.range(0));
    Heap heap;
    std::vector<std::byte*> ring(ringSize, nullptr);
    for (auto& p : ring)
        p = heap.allocate(32);
    std::size_t next = 0;
    unsigned size = 8;
    for (auto _ : state) {
        heap.free(ring[next]);
        ring[next] = heap.allocate(size);
        benchmark::DoNotOptimize(ring[next]);
        next = (next + 1) % ringSize;
        size = size == 64 ? 8 : size + 8;
    }
    for (std::byte* p : ring)
        heap.free(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_SmallChurn, BlockHeap)->Arg(1)->Arg(1024);
BENCHMARK_TEMPLATE(BM_SmallChurn, SystemHeap)->Arg(1)->Arg(1024);

// N pieces of mixed sizes, then every one of them freed in a shuffled order. Time per round.
template <class Heap> void BM_AllocateThenFreeAll(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(7);
    const std::vector<unsigned> sizes = mixedSizes(count, rng);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);

    Heap heap;
    std::vector<std::byte*> pieces(count, nullptr);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            pieces[i] = heap.allocate(sizes[i]);
        for (std::size_t i : order)
            heap.free(pieces[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK_TEMPLATE(BM_AllocateThenFreeAll, BlockHeap)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AllocateThenFreeAll, SystemHeap)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// N live pieces; each round releases N randomly chosen ones and puts a new piece of a random
// size in each place, so the free records scatter through the whole population. Time per round.
template <class Heap> void BM_LivePiecesChurned(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(11);
    const std::vector<unsigned> sizes = mixedSizes(count * 2, rng);
    std::vector<std::size_t> victims(count);
    for (auto& v : victims)
        v = rng() % count;

    Heap heap;
    std::vector<std::byte*> pieces(count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        pieces[i] = heap.allocate(sizes[i]);
    std::size_t nextSize = 0;
    for (auto _ : state) {
        for (std::size_t v : victims) {
            heap.free(pieces[v]);
            pieces[v] = heap.allocate(sizes[nextSize]);
            nextSize = nextSize + 1 == sizes.size() ? 0 : nextSize + 1;
        }
        benchmark::ClobberMemory();
    }
    for (std::byte* p : pieces)
        heap.free(p);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK_TEMPLATE(BM_LivePiecesChurned, BlockHeap)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LivePiecesChurned, SystemHeap)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
