// The indexed AllocBlock against the linear first-fit walk it replaced: the same long random
// trace of requests and releases must give the same addresses, records, messages and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/AllocBlock.h"
#include "core/LinearAllocBlock.h"

using tork::memory::AllocBlock;
using tork::memory::BlockRecord;
using tork::test::LinearAllocBlock;

namespace {

// Records relative to the block's first address, so two blocks can be compared.
using Layout = std::vector<std::tuple<std::ptrdiff_t, std::uint32_t, bool>>;

Layout layoutOf(const std::vector<BlockRecord>& records, const std::byte* base) {
    Layout layout;
    for (const BlockRecord& r : records)
        layout.emplace_back(r.address - base, r.size, r.used);
    return layout;
}

std::ptrdiff_t offsetOf(const std::byte* p, const std::byte* base) {
    return p ? p - base : -1;
}

// Sends the error stream to a string for the duration of one call.
class ErrorText {
public:
    ErrorText() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~ErrorText() { std::cerr.rdbuf(previous); }
    std::string take() {
        std::string s = text.str();
        text.str("");
        return s;
    }

private:
    std::ostringstream text;
    std::streambuf* previous;
};

// Requests: mostly engine-object sizes, some large ones that fill the block until requests
// fail, and odd alignments so that later pieces need padding.
struct Request {
    unsigned size;
    unsigned alignment;
};

Request drawMixed(std::mt19937& rng) {
    static const unsigned alignments[] = {1, 2, 4, 8, 8, 8, 8, 16};
    const unsigned kind = rng() % 100;
    unsigned size;
    if (kind < 80)
        size = 1 + rng() % 300;
    else if (kind < 97)
        size = 300 + rng() % 8000;
    else
        size = 40000 + rng() % 200000;
    return {size, alignments[rng() % 8]};
}

// Small pieces only, so that thousands of free records pile up between live ones.
Request drawSmall(std::mt19937& rng) {
    static const unsigned alignments[] = {1, 4, 8, 8, 8, 8, 8, 16};
    return {static_cast<unsigned>(1 + rng() % 64), alignments[rng() % 8]};
}

struct Trace {
    unsigned block;
    Request (*draw)(std::mt19937&);
    // Share of steps that allocate, in percent, by step: a mix that swings between growing and
    // shrinking the live set empties and refills long stretches of the block.
    unsigned (*allocatePercent)(int step);
    std::size_t minFreeRecordsAtPeak; // the most free records seen at a check must reach this
    bool mergesBack;                  // far fewer free records at some later check than at the peak
};

unsigned steady(int) {
    return 52;
}

unsigned swinging(int step) {
    return (step / 10000) % 2 == 0 ? 75 : 20;
}

void runTrace(const Trace& trace) {
    const unsigned BLOCK = trace.block;
    constexpr int STEPS = 60000;
    LinearAllocBlock reference(BLOCK);
    AllocBlock block(BLOCK, AllocBlock::Placement::InBlock);
    ErrorText errors;

    // The first piece of each sits at its base; padding depends on the base's low bits, which
    // the system gives both blocks alike up to its own alignment of 16.
    std::byte* refBase = reference.allocate(1, 1);
    std::byte* base = block.allocate(1, 1);
    ASSERT_NE(nullptr, refBase);
    ASSERT_NE(nullptr, base);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(refBase) % 16, reinterpret_cast<std::uintptr_t>(base) % 16);

    struct Live {
        std::byte* ref;
        std::byte* ours;
        unsigned size;
    };
    std::vector<Live> live;
    std::vector<Live> released;
    std::mt19937 rng(20261212);
    int failures = 0, reuses = 0;
    std::size_t peakFreeRecords = 0, freeRecordsAfterPeak = 0;

    auto expectSame = [&](int step) {
        const Layout layout = layoutOf(block.records(), base);
        ASSERT_EQ(layoutOf(reference.records(), refBase), layout) << "step " << step;
        std::size_t freeRecords = 0;
        for (const auto& record : layout)
            freeRecords += std::get<2>(record) ? 0 : 1;
        if (freeRecords > peakFreeRecords) peakFreeRecords = freeRecordsAfterPeak = freeRecords;
        freeRecordsAfterPeak = std::min(freeRecordsAfterPeak, freeRecords);
        ASSERT_EQ(reference.freshBytes(), block.freshBytes()) << "step " << step;
        std::ostringstream a, b;
        reference.report(a);
        block.report(b);
        ASSERT_EQ(a.str(), b.str()) << "step " << step;
    };

    for (int step = 0; step < STEPS; ++step) {
        const unsigned action = rng() % 100;
        if (action < trace.allocatePercent(step) || live.empty()) {
            const Request r = trace.draw(rng);
            const bool defaultAlignment = r.alignment == 8 && rng() % 2 == 0;
            std::byte* a =
                defaultAlignment ? reference.allocate(r.size) : reference.allocate(r.size, r.alignment);
            const std::string refMessage = errors.take();
            std::byte* b = defaultAlignment ? block.allocate(r.size) : block.allocate(r.size, r.alignment);
            ASSERT_EQ(refMessage, errors.take()) << "step " << step;
            ASSERT_EQ(offsetOf(a, refBase), offsetOf(b, base))
                << "step " << step << ": allocate(" << r.size << ", " << r.alignment << ")";
            if (!a) {
                ++failures;
                continue;
            }
            if (b < base + (BLOCK - block.freshBytes()) - r.size) ++reuses;
            live.push_back({a, b, r.size});
        } else if (action < 96) {
            const std::size_t i = rng() % live.size();
            reference.free(live[i].ref);
            block.free(live[i].ours);
            released.push_back(live[i]);
            live[i] = live.back();
            live.pop_back();
        } else {
            // Pointers that start no used piece: inside a live one, an old one, past the end.
            const Live& l = live[rng() % live.size()];
            std::ptrdiff_t offset = l.ref - refBase;
            const unsigned kind = rng() % 3;
            if (kind == 0 && l.size > 1)
                offset += 1 + rng() % (l.size - 1);
            else if (kind == 1 && !released.empty())
                offset = released[rng() % released.size()].ref - refBase;
            else if (kind == 2)
                offset = BLOCK - 8;
            reference.free(refBase + offset);
            block.free(base + offset);
        }
        if (step % 1000 == 0) expectSame(step);
        if (::testing::Test::HasFatalFailure()) return;
    }
    expectSame(STEPS);
    // The trace must have reached the interesting cases, not just grown at the end.
    EXPECT_GT(failures, 10);
    EXPECT_GT(reuses, 1000);
    // Many free records, and later far fewer: they were split into many groups and merged back.
    EXPECT_GE(peakFreeRecords, trace.minFreeRecordsAtPeak);
    if (trace.mergesBack) {
        EXPECT_LT(freeRecordsAfterPeak * 4, peakFreeRecords);
    }

    for (const Live& l : live) {
        reference.free(l.ref);
        block.free(l.ours);
    }
    reference.free(refBase);
    block.free(base);
    expectSame(STEPS + 1);
    EXPECT_TRUE(block.records().empty());
    EXPECT_EQ(0u, block.usedBytes());
}

} // namespace

// Mixed sizes up to whole stretches of the block, in two block sizes; and small pieces whose
// live set swings up and down, so that free records by the thousand are split into many
// groups, merged across group boundaries as neighbours are released, and emptied out again.
TEST(AllocBlockDifferential, LongRandomTraceMatchesTheLinearWalk) {
    const Trace traces[] = {
        {2u * 1024 * 1024, drawMixed, steady, 100, false},
        {2u * 1024 * 1024 + 37 * 512 + 300, drawMixed, steady, 100, false},
        {160u * 1024 + 44, drawSmall, swinging, 1000, true},
    };
    for (const Trace& trace : traces) {
        SCOPED_TRACE(trace.block);
        runTrace(trace);
        if (HasFatalFailure()) return;
    }
}
