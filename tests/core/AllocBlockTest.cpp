/*
 * Exercises an arena allocator that hands out aligned pieces from one block, and the global
 * memory-manager calls built on it. In block placement the allocator keeps a list of used and free
 * records that tile the block from its start, followed by an untouched fresh tail. Freed pieces
 * merge with free neighbours, and a free record at the end goes back into the fresh tail. In
 * malloc placement only the counters are checked. The helpers check the record invariants, ask
 * whether a refused request could have fitted, and build the expected report text, so that each
 * test can compare the allocator's state before and after a call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/AllocBlock.h"
#include "core/MemoryManager.h"
#include "support/InstalledBlock.h"

using tork::memory::AllocBlock;
using tork::memory::BlockRecord;

namespace {

// Turns a pointer into an integer so that alignment can be tested with %.
std::uintptr_t addressOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Rounds size up to a multiple of alignment in 64 bits. For example, roundUp(13, 8) = 20 / 8 * 8 =
// 16. Requests near 2^32 do not wrap here: roundUp(0x80000001, 0x80000000) gives 2^32.
std::uint64_t roundUp(std::uint64_t size, unsigned alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

// The record invariants of block mode; empty when they all hold.
std::string layoutFault(const AllocBlock& block) {
    // used sums the used records and freeInRecords sums the free ones, for the comparison with the
    // block's own counters below.
    std::uint64_t used = 0, freeInRecords = 0;
    // records() hands out a copy: keep it while pointers into it are used.
    const std::vector<BlockRecord> records = block.records();
    const BlockRecord* prev = nullptr;
    for (const BlockRecord& r : records) {
        if (r.size == 0) return "zero-size record";
        // Each record must start exactly where the previous one ends, so the records cover the
        // block with no gaps.
        if (prev && prev->address + prev->size != r.address) return "records not adjacent";
        // Two adjacent free records mean a merge was missed when a piece was freed.
        if (prev && !prev->used && !r.used) return "two free neighbours";
        (r.used ? used : freeInRecords) += r.size;
        prev = &r;
    }
    // A trailing free record should have been folded into the fresh bytes.
    if (prev && !prev->used) return "free record left at the end";
    if (used != block.usedBytes()) return "used count differs from the records";
    // Free bytes are the free records plus the untouched fresh tail.
    if (freeInRecords + block.freshBytes() != block.freeBytes()) return "free count differs from the records";
    return "";
}

// Linear search for the record that starts exactly at p. It returns nullopt for a pointer into the
// middle of a piece.
std::optional<BlockRecord> recordAt(const AllocBlock& block, const std::byte* p) {
    for (const BlockRecord& r : block.records())
        if (r.address == p) return r;
    return std::nullopt;
}

// Whether any free record, or the fresh end of the block, could have served the request.
bool somewhereFits(const AllocBlock& block, std::uint64_t piece, unsigned alignment) {
    // pad is the distance from at to the next multiple of alignment. For example, at = 0x1001 with
    // alignment 64 gives pad 63, so a 64-byte piece needs 127 bytes of room.
    auto fits = [&](const std::byte* at, std::uint64_t room) {
        const std::uint64_t pad = roundUp(addressOf(at), alignment) - addressOf(at);
        return pad + piece <= room;
    };
    const std::vector<BlockRecord> records = block.records();
    for (const BlockRecord& r : records)
        if (!r.used && fits(r.address, r.size)) return true;
    // With no records, the fresh space is judged by size alone, with no pad computed.
    if (records.empty()) return piece <= block.freshBytes();
    const BlockRecord& last = records.back();
    // The fresh tail begins just past the last record.
    return fits(last.address + last.size, block.freshBytes());
}

// A snapshot of the three byte counts, taken before a call and compared with a new snapshot after
// it.
struct Counters {
    std::uint32_t total = 0, used = 0, free = 0;
    explicit Counters(const AllocBlock& b)
        : total(b.totalBytes()), used(b.usedBytes()), free(b.freeBytes()) {}
    bool operator==(const Counters& o) const { return total == o.total && used == o.used && free == o.free; }
};

// For example, reportOf(304, 4096) yields 3792 free bytes. The text has six lines: the title, a
// rule, three counts and a closing rule.
std::string reportOf(unsigned used, unsigned total) {
    const std::string rule = "============================== \n";
    std::string text = "Memory Manager \n" + rule;
    text += "Total bytes allocated: " + std::to_string(total) + "\n";
    text += "Bytes used:            " + std::to_string(used) + "\n";
    text += "Bytes free:            " + std::to_string(total - used) + "\n";
    return text + rule;
}

// Counts sync calls, which happen each time the stream is flushed.
struct FlushCountingBuf : std::stringbuf {
    int flushes = 0;
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

// The record layout is checked in block mode whatever the build's placement, so that sanitizer
// builds (which hand out malloc pieces by default) check it too.
constexpr AllocBlock::Placement IN_BLOCK = AllocBlock::Placement::InBlock;

} // namespace

// piece is roundUp(size, alignment). For example, {17, 4} gives 20 and {3, 64} gives 64.
TEST(AllocBlock, RaisesTheSizeAndAlignsTheAddress) {
    const struct {
        unsigned size, alignment, piece;
    } cases[] = {{13, 8, 16}, {16, 16, 16}, {100, 8, 104}, {200, 8, 200}, {1, 1, 1},
                 {5, 2, 6},   {17, 4, 20},  {3, 64, 64},   {24, 256, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "allocate(" << c.size << ", " << c.alignment << ")");
        AllocBlock block(4096);
        // An odd piece first, so the address has to be padded, not just the size raised.
        ASSERT_NE(nullptr, block.allocate(1, 1));
        std::byte* p = block.allocate(c.size, c.alignment);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, addressOf(p) % c.alignment);
        // The one-byte piece plus the rounded piece. Any padding in front of an aligned address is
        // not counted as used.
        EXPECT_EQ(1 + c.piece, block.usedBytes());
        EXPECT_EQ(block.totalBytes() - block.usedBytes(), block.freeBytes());
        // When pieces come from malloc, there is no record layout to inspect.
        if (AllocBlock::mallocPieces) continue;
        EXPECT_EQ("", layoutFault(block));
        const std::optional<BlockRecord> r = recordAt(block, p);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(c.piece, r->size);
    }
}

// first is freed while second still follows it, so first stays as a free record rather than
// becoming fresh space, and the next 256-byte request takes it.
TEST(AllocBlock, FirstFitReusesTheFirstFreedPiece) {
    AllocBlock block(4096, IN_BLOCK);
    std::byte* first = block.allocate(256);
    std::byte* second = block.allocate(256);
    block.free(first);
    const std::vector<BlockRecord> expected{{first, 256, false}, {second, 256, true}};
    EXPECT_EQ(expected, block.records());
    EXPECT_EQ(first, block.allocate(256));
    EXPECT_EQ(512u, block.usedBytes());
}

// Freeing b last joins it with the free a and c on both sides into one 192-byte record, which
// guard keeps from reaching the end.
TEST(AllocBlock, ReleasedNeighboursMergeAndTheEndGoesBackToFreshSpace) {
    AllocBlock block(4096, IN_BLOCK);
    std::byte* a = block.allocate(64);
    std::byte* b = block.allocate(64);
    std::byte* c = block.allocate(64);
    std::byte* guard = block.allocate(64);
    block.free(a);
    block.free(c);
    block.free(b);
    const std::vector<BlockRecord> expected{{a, 192, false}, {guard, 64, true}};
    EXPECT_EQ(expected, block.records());
    EXPECT_EQ("", layoutFault(block));

    // With guard gone, the merged free run is at the end, so it goes back to fresh space and no
    // records remain.
    block.free(guard);
    EXPECT_TRUE(block.records().empty());
    EXPECT_EQ(block.totalBytes(), block.freshBytes());
    // The whole block serves one request again.
    EXPECT_EQ(a, block.allocate(4096, 1));
}

// The hole starts one byte into the block, so a 64-aligned piece inside it needs padding in front
// and leaves a remainder after it.
TEST(AllocBlock, AlignedPieceInsideAHoleKeepsTheRecordsExact) {
    AllocBlock block(4096, IN_BLOCK);
    ASSERT_NE(nullptr, block.allocate(1, 1));
    std::byte* hole = block.allocate(200, 1);
    ASSERT_NE(nullptr, block.allocate(8));
    block.free(hole);
    const std::uint32_t fresh = block.freshBytes();

    // The piece must be cut from the hole, since the fresh byte count is checked as unchanged
    // below.
    std::byte* p = block.allocate(16, 64); // a 64-byte piece
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, addressOf(p) % 64);
    EXPECT_GE(p, hole);
    EXPECT_LE(p + 64, hole + 200);
    EXPECT_EQ(fresh, block.freshBytes());
    EXPECT_EQ("", layoutFault(block));
    ASSERT_TRUE(recordAt(block, p).has_value());
    EXPECT_EQ(64u, recordAt(block, p)->size);
}

// Zero sizes, alignments that are not powers of two, and sizes whose rounding overflows 32 bits
// must all fail before anything is touched, each with its own message.
TEST(AllocBlock, RefusedRequestsReturnNullAndChangeNothing) {
    const struct {
        unsigned size, alignment;
        const char* message;
    } cases[] = {
        {0, 8, "AllocBlock: a request of 0 bytes is refused\n"},
        {16, 12, "AllocBlock: alignment 12 is not a power of two\n"},
        {16, 0, "AllocBlock: alignment 0 is not a power of two\n"},
        {0xFFFFFFFFu, 8, "Not enough memory!\n"},           // would wrap to 0 in 32 bits
        {0xFFFFFFF9u, 16, "Not enough memory!\n"},          // would wrap to 0 in 32 bits
        {0x80000001u, 0x80000000u, "Not enough memory!\n"}, // rounds to 2^32
        {4073, 8, "Not enough memory!\n"},                  // 8 bytes more than is left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "allocate(" << c.size << ", " << c.alignment << ")");
        AllocBlock block(4096);
        // The 24-byte piece leaves 4072 bytes, which makes the last case miss by 8 bytes once 4073
        // is rounded up to 4080.
        ASSERT_NE(nullptr, block.allocate(24));
        const Counters before(block);
        const std::vector<BlockRecord> records = block.records();
        testing::internal::CaptureStderr();
        std::byte* p = block.allocate(c.size, c.alignment);
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
        EXPECT_EQ(nullptr, p);
        // Counters defines only ==, so the comparison goes through EXPECT_TRUE.
        EXPECT_TRUE(before == Counters(block));
        EXPECT_EQ(records, block.records());
    }
}

TEST(AllocBlock, ReleasingWhatIsNotALivePieceChangesNothing) {
    AllocBlock block(4096);
    std::byte* a = block.allocate(64);
    std::byte* b = block.allocate(64);
    ASSERT_NE(nullptr, block.allocate(64));
    block.free(b);
    const Counters before(block);
    const std::vector<BlockRecord> records = block.records();
    std::byte outside[8] = {};

    // In order: a null pointer, a pointer inside a live piece, a piece already freed, and memory
    // outside the block. Each one must be ignored silently.
    std::byte* const pointers[] = {nullptr, a + 8, b, outside};
    for (std::byte* p : pointers) {
        SCOPED_TRACE(testing::Message() << "free(" << static_cast<void*>(p) << ")");
        testing::internal::CaptureStderr();
        block.free(p);
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_TRUE(before == Counters(block));
        EXPECT_EQ(records, block.records());
    }
}

// The block also serves as the global allocator here, so the global calls are checked after
// release as well.
TEST(AllocBlock, AfterReleaseEveryCallIsHarmless) {
    auto block = std::make_unique<AllocBlock>(4096);
    tork::memory::setGlobalAllocator(block.get());
    void* p = tork::memory::allocate(64);
    ASSERT_NE(nullptr, p);

    block->release();
    EXPECT_EQ(0u, block->totalBytes());
    EXPECT_EQ(0u, block->usedBytes());
    EXPECT_EQ(0u, block->freeBytes());
    EXPECT_TRUE(block->records().empty());
    // p still points into the released block. Neither path may change the zeroed counters.
    block->free(static_cast<std::byte*>(p));
    tork::memory::deallocate(p);
    EXPECT_EQ(0u, block->usedBytes());
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, tork::memory::allocate(8));
    EXPECT_EQ("Not enough memory!\n", testing::internal::GetCapturedStderr());
    // A second release must also be harmless.
    block->release();

    // The global pointer must not outlive the block it points at.
    block.reset();
    EXPECT_EQ(nullptr, tork::memory::getGlobalAllocator());
}

TEST(AllocBlock, ReportHasSixFlushedLines) {
    AllocBlock block(4096);
    // 100 rounds up to 104 as in the first test, so 104 + 200 gives the 304 used bytes expected
    // below.
    ASSERT_NE(nullptr, block.allocate(100));
    ASSERT_NE(nullptr, block.allocate(200));

    FlushCountingBuf buf;
    std::ostream os(&buf);
    block.report(os);
    EXPECT_EQ(reportOf(304, 4096), buf.str());
    // One flush per report line.
    EXPECT_EQ(6, buf.flushes);

    tork::memory::setGlobalAllocator(&block);
    std::ostringstream viaGlobal;
    tork::memory::printMemoryReport(viaGlobal);
    // Cleared before the block goes out of scope, so the global pointer never refers to a dead
    // block.
    tork::memory::setGlobalAllocator(nullptr);
    EXPECT_EQ(reportOf(304, 4096), viaGlobal.str());
}

namespace {

// Mixes random allocations and frees over a 64 KiB block. A fixed seed makes each run repeatable.
// spans holds every live piece's address range to catch overlaps, and each piece is filled with a
// tag byte so that later writes by the allocator into a live piece show up when it is freed.
void churnKeepsEveryInvariant(AllocBlock::Placement placement) {
    AllocBlock block(64 * 1024, placement);
    std::mt19937 rng(20240611);
    const unsigned alignments[] = {1, 2, 4, 8, 16, 32, 64, 128};
    struct Live {
        std::byte* p;
        unsigned size;
        unsigned char tag;
    };
    std::vector<Live> live;
    std::map<std::uintptr_t, std::uintptr_t> spans; // start -> end of every live piece
    int failures = 0, successes = 0;

    testing::internal::CaptureStderr();
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // An allocation is forced when nothing is live. Otherwise 60% of steps allocate.
        if (live.empty() || rng() % 100 < 60) {
            // One request in four is up to 2048 bytes, so the block fills and failures occur.
            const unsigned size = rng() % 4 == 0 ? 1 + rng() % 2048 : 1 + rng() % 64;
            const unsigned alignment = alignments[rng() % 8];
            const Counters before(block);
            std::byte* p = block.allocate(size, alignment);
            const std::uint64_t piece = roundUp(size, alignment);
            if (!p) {
                ++failures;
                ASSERT_TRUE(before == Counters(block));
                if (!block.piecesFromMalloc()) {
                    // In block placement a refusal is correct only if no free record and not the
                    // fresh tail could hold the aligned piece.
                    ASSERT_FALSE(somewhereFits(block, piece, alignment));
                }
                continue;
            }
            ++successes;
            ASSERT_EQ(0u, addressOf(p) % alignment);
            ASSERT_EQ(before.used + piece, block.usedBytes());
            const std::uintptr_t start = addressOf(p), stop = start + piece;
            // next is the first live piece starting at or after start, and std::prev(next) is the
            // last one before it. These are the only pieces that could overlap the new one.
            const auto next = spans.lower_bound(start);
            if (next != spans.end()) {
                ASSERT_LE(stop, next->first) << "overlaps a live piece";
            }
            if (next != spans.begin()) {
                ASSERT_LE(std::prev(next)->second, start) << "overlaps a live piece";
            }
            spans[start] = stop;
            // The tag is the step number cut to one byte.
            const auto tag = static_cast<unsigned char>(step);
            std::fill(p, p + piece, std::byte{tag});
            live.push_back({p, static_cast<unsigned>(piece), tag});
        } else {
            const std::size_t i = rng() % live.size();
            const Live victim = live[i];
            for (unsigned k = 0; k < victim.size; ++k)
                ASSERT_EQ(std::byte{victim.tag}, victim.p[k]) << "a live piece was overwritten";
            const std::uint32_t usedBefore = block.usedBytes();
            block.free(victim.p);
            ASSERT_EQ(usedBefore - victim.size, block.usedBytes());
            spans.erase(addressOf(victim.p));
            // Swap-and-pop removal, since the order of live does not matter.
            live[i] = live.back();
            live.pop_back();
        }
        // total = used + free must hold after every step in both placements.
        ASSERT_EQ(block.totalBytes(), block.usedBytes() + block.freeBytes());
        if (!block.piecesFromMalloc()) {
            ASSERT_EQ("", layoutFault(block));
        }
    }
    // Stderr is captured over the whole run, so each refusal must print exactly one line and
    // nothing else may be printed.
    const std::string err = testing::internal::GetCapturedStderr();

    std::string expected;
    for (int i = 0; i < failures; ++i)
        expected += "Not enough memory!\n";
    EXPECT_EQ(expected, err);
    // The run must have filled the block, or the failure path went untested.
    EXPECT_GT(failures, 20);
    EXPECT_GT(successes, 1000);
}

} // namespace

TEST(AllocBlock, RandomChurnKeepsEveryInvariant) {
    for (const auto placement : {AllocBlock::Placement::InBlock, AllocBlock::Placement::MallocPieces}) {
        // ASSERT in the helper only returns from the helper, so HasFatalFailure stops the second
        // placement after a fatal failure in the first.
        SCOPED_TRACE(placement == IN_BLOCK ? "in the block" : "malloc pieces");
        churnKeepsEveryInvariant(placement);
        if (HasFatalFailure()) return;
    }
}

namespace {

// alive counts constructions minus destructions. SetUp resets it to zero.
struct Tracked {
    static int alive;
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
    int value = 0;
};
int Tracked::alive = 0;

struct Base1 {
    virtual ~Base1() = default;
    long a = 1;
};
struct Base2 {
    virtual ~Base2() = default;
    long b = 2;
};
// With two polymorphic bases, the Base2 part sits at a different address from the object itself.
// The destroy test relies on this.
struct Both : Base1, Base2 {
    Both() { ++Tracked::alive; }
    ~Both() override { --Tracked::alive; }
};

// 512 bytes cannot fit in the 256-byte block. Its constructor counts in alive, so alive staying 0
// shows nothing was constructed.
struct TooBig {
    TooBig() { ++Tracked::alive; }
    std::byte bytes[512] = {};
};

class MemoryManagerTest : public testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    // The tests expect create, allocate and deallocate to draw on this 256-byte block.
    tork::test::InstalledBlock block{256};
};

} // namespace

TEST_F(MemoryManagerTest, CreateAndDestroyBuildObjectsInTheBlock) {
    Tracked* t = tork::memory::create<Tracked>(7);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(7, t->value);
    EXPECT_EQ(1, Tracked::alive);
    // The object's piece after rounding.
    EXPECT_EQ(8u, block.usedBytes());
    tork::memory::destroy(t);
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_EQ(0u, block.usedBytes());
    // Destroying a null pointer must do nothing.
    tork::memory::destroy<Tracked>(nullptr);
}

TEST_F(MemoryManagerTest, DestroyThroughASecondBaseGivesBackTheWholePiece) {
    Both* both = tork::memory::create<Both>();
    ASSERT_NE(nullptr, both);
    Base2* second = both;
    // Confirms the pointer really is adjusted, so destroy must find the start of the whole piece.
    ASSERT_NE(static_cast<void*>(both), static_cast<void*>(second));
    tork::memory::destroy(second);
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_EQ(0u, block.usedBytes());
}

TEST_F(MemoryManagerTest, CreateWithoutRoomBuildsNothing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, tork::memory::create<TooBig>());
    EXPECT_EQ("Not enough memory!\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_EQ(0u, block.usedBytes());
}

// With no allocator installed, each call prints its own line and does nothing else. The 8 bytes
// taken directly from the block stay used, because deallocate had no allocator to pass them to.
TEST_F(MemoryManagerTest, CallsWithoutAnAllocatorFailSafely) {
    tork::memory::setGlobalAllocator(nullptr);
    std::ostringstream report;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, tork::memory::allocate(8));
    tork::memory::deallocate(block.allocate(8));
    tork::memory::printMemoryReport(report);
    EXPECT_EQ("Memory manager: allocate with no allocator installed\n"
              "Memory manager: deallocate with no allocator installed\n"
              "Memory manager: no allocator installed to report on\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("", report.str());
    EXPECT_EQ(8u, block.usedBytes());
}
