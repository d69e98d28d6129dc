#include "core/AllocBlock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/MemoryManager.h"

namespace tork {
namespace memory {

namespace {

bool isPowerOfTwo(unsigned n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// Bytes to skip from p so that the next address is a multiple of alignment (a power of two).
std::uint32_t paddingFor(const std::byte* p, unsigned alignment) {
    const auto misfit = reinterpret_cast<std::uintptr_t>(p) & (alignment - 1);
    return misfit == 0 ? 0 : static_cast<std::uint32_t>(alignment - misfit);
}

// Bit c set when node[c] >= size, for the 16 entries of one tree node.
std::uint32_t fitMask(const std::uint32_t* node, std::uint32_t size) {
#if defined(__SSE2__)
    // SSE2 compares signed lanes only: flipping the top bit of both sides orders them as
    // unsigned, and a >= size is a > size - 1 (size is never 0).
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i below = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(size - 1)), flip);
    std::uint32_t mask = 0;
    for (unsigned q = 0; q < 4; ++q) {
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(node) + q);
        const __m128i fits = _mm_cmpgt_epi32(_mm_xor_si128(lanes, flip), below);
        mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(fits))) << (4 * q);
    }
    return mask;
#else
    std::uint32_t mask = 0;
    for (unsigned c = 0; c < 16; ++c)
        mask |= std::uint32_t{node[c] >= size} << c;
    return mask;
#endif
}

std::byte* notEnoughMemory() {
    std::cerr << "Not enough memory!" << std::endl;
    return nullptr;
}

} // namespace

AllocBlock::AllocBlock(unsigned size)
    : AllocBlock(size, mallocPieces ? Placement::MallocPieces : Placement::InBlock) {}

AllocBlock::AllocBlock(unsigned size, Placement how) : placement(how) {
    if (placement == Placement::InBlock) {
        base = static_cast<std::byte*>(std::malloc(size));
        if (!base && size > 0) {
            // An empty block: every request fails with the usual message instead of writing
            // through a null base.
            std::cerr << "AllocBlock: the system refused a block of " << size << " bytes" << std::endl;
            return;
        }
        end = base + size;
        bump = base;
        regionCount = (std::size_t{size} + (std::size_t{1} << REGION_SHIFT) - 1) >> REGION_SHIFT;
        regionFirst.assign(regionCount, NONE);
        buildTree();
    }
    bytesTotal = bytesFree = size;
}

AllocBlock::~AllocBlock() {
    release();
    // A global pointer left at a destroyed block would send every later call into freed storage.
    if (getGlobalAllocator() == this) setGlobalAllocator(nullptr);
}

void AllocBlock::release() {
    if (placement == Placement::MallocPieces)
        for (std::int32_t n = head; n != NONE; n = nodes[n].next)
            std::free(nodes[n].address);
    else
        std::free(base);
    nodes.clear();
    spareNodes.clear();
    head = tail = NONE;
    regionCount = 0;
    regionFirst.clear();
    treeStorage.clear();
    levelStart.clear();
    treeSkew = 0;
    mallocRecords.clear();
    base = end = bump = nullptr;
    bytesTotal = bytesUsed = bytesFree = 0;
}

std::vector<BlockRecord> AllocBlock::records() const {
    std::vector<BlockRecord> list;
    for (std::int32_t n = head; n != NONE; n = nodes[n].next)
        list.push_back(BlockRecord{nodes[n].address, nodes[n].size, nodes[n].used});
    return list;
}

std::byte* AllocBlock::allocate(unsigned size, unsigned alignment) {
    if (!isPowerOfTwo(alignment)) {
        std::cerr << "AllocBlock: alignment " << alignment << " is not a power of two" << std::endl;
        return nullptr;
    }
    if (size == 0) {
        // A zero-byte record would share its address with the next piece.
        std::cerr << "AllocBlock: a request of 0 bytes is refused" << std::endl;
        return nullptr;
    }
    // Widened so that a size near 4 GiB cannot wrap to a small piece.
    const std::uint64_t raised = (std::uint64_t{size} + alignment - 1) & ~std::uint64_t{alignment - 1};
    if (raised > bytesFree) return notEnoughMemory();

    const auto pieceSize = static_cast<std::uint32_t>(raised);
    std::byte* p = placePiece(pieceSize, alignment);
    if (!p) return notEnoughMemory();
    bytesUsed += pieceSize;
    bytesFree -= pieceSize;
    return p;
}

std::byte* AllocBlock::placePiece(std::uint32_t size, unsigned alignment) {
    if (placement == Placement::MallocPieces) {
        // posix_memalign wants at least pointer alignment; the size stays exact so that the
        // sanitizer reports a write past the piece.
        const std::size_t systemAlignment = alignment < sizeof(void*) ? sizeof(void*) : alignment;
        void* memory = nullptr;
        if (posix_memalign(&memory, systemAlignment, size) != 0) return nullptr;
        auto* piece = static_cast<std::byte*>(memory);
        const std::int32_t n = newNode(piece, size, true);
        insertBefore(NONE, n);
        mallocRecords.emplace(piece, n);
        return piece;
    }

    // The lowest free record that is large enough: the lowest region that holds one, then a
    // walk through that region's records. One whose address needs more padding than it has
    // room for is passed over, as a walk from the base would.
    for (std::size_t region = findRegion(0, size); region < regionCount;
         region = findRegion(region + 1, size)) {
        std::uint32_t freeBefore = 0; // the largest free record passed over in this region
        for (std::int32_t n = regionFirst[region]; n != NONE && regionOf(nodes[n].address) == region;
             n = nodes[n].next) {
            if (nodes[n].used) continue;
            if (nodes[n].size >= size) {
                const std::uint32_t pad = paddingFor(nodes[n].address, alignment);
                if (std::uint64_t{pad} + size <= nodes[n].size)
                    return placeInRecord(n, size, pad, freeBefore);
            }
            freeBefore = std::max(freeBefore, nodes[n].size);
        }
    }
    return placeAtBump(size, alignment);
}

std::byte* AllocBlock::placeInRecord(std::int32_t n, std::uint32_t size, std::uint32_t pad,
                                     std::uint32_t freeBefore) {
    std::byte* const at = nodes[n].address;
    const std::size_t region = regionOf(at);
    if (pad > 0) {
        // The padding stays a free record of its own in front of the piece.
        std::byte* const piece = at + pad;
        const std::uint32_t room = nodes[n].size - pad;
        nodes[n].size = pad;
        const std::int32_t u = newNode(piece, size, true);
        insertBefore(nodes[n].next, u);
        recordAdded(u);
        if (room > size) {
            const std::int32_t rest = newNode(piece + size, room - size, false);
            insertBefore(nodes[u].next, rest);
            recordAdded(rest);
            regionGained(regionOf(piece + size), room - size);
        }
        regionLost(region, pad + room);
        return piece;
    }
    std::int32_t u = n;
    const std::uint32_t had = nodes[n].size;
    if (had > size) {
        // The free record keeps the upper part and a new used record takes the lower.
        recordLeaving(n);
        u = newNode(at, size, true);
        insertBefore(n, u);
        recordAdded(u);
        nodes[n].address += size;
        nodes[n].size -= size;
        recordAdded(n);
        regionGained(regionOf(nodes[n].address), nodes[n].size);
    } else {
        nodes[n].used = true;
    }
    // The records in front of the piece were walked on the way here; only those from the
    // piece on are looked at again.
    if (treeLevel(0)[region] == had) refreshRegion(region, u, freeBefore);
    return at;
}

std::byte* AllocBlock::placeAtBump(std::uint32_t size, unsigned alignment) {
    const std::uint32_t pad = paddingFor(bump, alignment);
    if (std::uint64_t{pad} + size > static_cast<std::uint64_t>(end - bump)) return nullptr;
    // The last record is never free (see free), so the padding cannot join a free neighbour.
    if (pad > 0) {
        const std::int32_t padding = newNode(bump, pad, false);
        insertBefore(NONE, padding);
        recordAdded(padding);
        regionGained(regionOf(bump), pad);
    }
    bump += pad;
    std::byte* piece = bump;
    const std::int32_t u = newNode(piece, size, true);
    insertBefore(NONE, u);
    recordAdded(u);
    bump += size;
    return piece;
}

void AllocBlock::free(std::byte* p) {
    if (!p) return;
    if (placement == Placement::MallocPieces) {
        const auto found = mallocRecords.find(p);
        if (found == mallocRecords.end()) return;
        const std::int32_t n = found->second;
        mallocRecords.erase(found);
        bytesUsed -= nodes[n].size;
        bytesFree += nodes[n].size;
        std::free(nodes[n].address);
        unlink(n);
        dropNode(n);
        return;
    }
    if (p < base || p >= bump) return;
    // A free record's own address needs nothing: its
    // neighbours are never free and it is never the last record, so releasing it again
    // changes nothing.
    const std::int32_t n = recordAt(p);
    if (n == NONE || !nodes[n].used) return;
    freeInBlock(n);
}

// Every region that gains a free size is raised before any that lost one is looked at again,
// so a region's largest size is never left below a record it holds.
void AllocBlock::freeInBlock(std::int32_t n) {
    bytesUsed -= nodes[n].size;
    bytesFree += nodes[n].size;
    nodes[n].used = false;

    std::size_t nextRegion = regionCount;
    std::uint32_t nextSize = 0;
    const std::int32_t next = nodes[n].next;
    if (next != NONE && !nodes[next].used) {
        nextRegion = regionOf(nodes[next].address);
        nextSize = nodes[next].size;
        recordLeaving(next);
        nodes[n].size += nextSize;
        unlink(next);
        dropNode(next);
    }
    std::size_t lostRegion = regionCount;
    std::uint32_t lostSize = 0;
    const std::int32_t prev = nodes[n].prev;
    if (prev != NONE && !nodes[prev].used) {
        lostRegion = regionOf(nodes[prev].address);
        lostSize = nodes[prev].size;
        recordLeaving(n);
        nodes[prev].size += nodes[n].size;
        unlink(n);
        dropNode(n);
        n = prev;
    }
    if (nodes[n].next == NONE) {
        // Free space at the end goes back to bump, where it can serve a request of any size.
        bump = nodes[n].address;
        recordLeaving(n);
        unlink(n);
        dropNode(n);
    } else {
        regionGained(regionOf(nodes[n].address), nodes[n].size);
        lostRegion = regionCount;
    }
    if (nextRegion < regionCount) regionLost(nextRegion, nextSize);
    if (lostRegion < regionCount) regionLost(lostRegion, lostSize);
}

void AllocBlock::report(std::ostream& os) {
    os << "Memory Manager " << std::endl;
    os << "============================== " << std::endl;
    os << "Total bytes allocated: " << bytesTotal << std::endl;
    os << "Bytes used:            " << bytesUsed << std::endl;
    os << "Bytes free:            " << bytesFree << std::endl;
    os << "============================== " << std::endl;
}

// --- Record list ---

std::int32_t AllocBlock::newNode(std::byte* address, std::uint32_t size, bool used) {
    std::int32_t n;
    if (!spareNodes.empty()) {
        n = spareNodes.back();
        spareNodes.pop_back();
    } else {
        n = static_cast<std::int32_t>(nodes.size());
        nodes.emplace_back();
    }
    Node& node = nodes[n];
    node.address = address;
    node.size = size;
    node.used = used;
    node.prev = node.next = NONE;
    return n;
}

void AllocBlock::dropNode(std::int32_t n) {
    spareNodes.push_back(n);
}

void AllocBlock::insertBefore(std::int32_t at, std::int32_t n) {
    const std::int32_t before = at == NONE ? tail : nodes[at].prev;
    nodes[n].prev = before;
    nodes[n].next = at;
    (before == NONE ? head : nodes[before].next) = n;
    (at == NONE ? tail : nodes[at].prev) = n;
}

void AllocBlock::unlink(std::int32_t n) {
    const std::int32_t before = nodes[n].prev, after = nodes[n].next;
    (before == NONE ? head : nodes[before].next) = after;
    (after == NONE ? tail : nodes[after].prev) = before;
    nodes[n].prev = nodes[n].next = NONE;
}

// --- Regions ---

void AllocBlock::recordAdded(std::int32_t n) {
    std::int32_t& first = regionFirst[regionOf(nodes[n].address)];
    if (first == NONE || nodes[n].address < nodes[first].address) first = n;
}

void AllocBlock::recordLeaving(std::int32_t n) {
    const std::size_t region = regionOf(nodes[n].address);
    if (regionFirst[region] != n) return;
    const std::int32_t next = nodes[n].next;
    regionFirst[region] = next != NONE && regionOf(nodes[next].address) == region ? next : NONE;
}

void AllocBlock::buildTree() {
    levelStart.assign(1, 0);
    std::size_t entries = regionCount;
    for (;;) {
        const std::size_t padded = (entries + FAN - 1) / FAN * FAN;
        levelStart.push_back(levelStart.back() + padded);
        if (entries <= 1) break;
        entries = (entries + FAN - 1) / FAN;
    }
    constexpr std::size_t lineEntries = 64 / sizeof(std::uint32_t);
    treeStorage.assign(levelStart.back() + lineEntries, 0);
    const auto misfit = reinterpret_cast<std::uintptr_t>(treeStorage.data()) % 64;
    treeSkew = misfit == 0 ? 0 : (64 - misfit) / sizeof(std::uint32_t);
}

void AllocBlock::regionGained(std::size_t region, std::uint32_t size) {
    const std::size_t levels = levelStart.size() - 1;
    std::size_t i = region;
    for (std::size_t level = 0; level < levels; ++level, i /= FAN) {
        std::uint32_t& most = treeLevel(level)[i];
        if (most >= size) return;
        most = size;
    }
}

void AllocBlock::regionLost(std::size_t region, std::uint32_t size) {
    // Only the loss of the region's largest record can lower it.
    if (treeLevel(0)[region] == size) refreshRegion(region);
}

void AllocBlock::refreshRegion(std::size_t region) {
    refreshRegion(region, regionFirst[region], 0);
}

void AllocBlock::refreshRegion(std::size_t region, std::int32_t from, std::uint32_t most) {
    const std::uint32_t old = treeLevel(0)[region];
    if (most == old) return;
    // Records are adjacent, so the walk stops at the one that reaches the region's end
    // without reading the record after it; another free record of the old largest size ends
    // it early, as nothing changes then.
    const std::size_t regionEnd = (region + 1) << REGION_SHIFT;
    for (std::int32_t n = from; n != NONE; n = nodes[n].next) {
        if (!nodes[n].used && nodes[n].size > most) {
            most = nodes[n].size;
            if (most == old) return;
        }
        if (static_cast<std::size_t>(nodes[n].address - base) + nodes[n].size >= regionEnd) break;
    }
    lowerEntry(0, region, most);
}

void AllocBlock::lowerEntry(std::size_t level, std::size_t i, std::uint32_t value) {
    std::uint32_t* row = treeLevel(level);
    const std::uint32_t old = row[i];
    row[i] = value;
    // An entry above changes only where it was the old value and no other entry of its node
    // still has that value.
    const std::size_t levels = levelStart.size() - 1;
    for (++level; level < levels; ++level) {
        const std::uint32_t* node = row + i / FAN * FAN;
        i /= FAN;
        row = treeLevel(level);
        if (row[i] != old) return;
        std::uint32_t most = 0;
        for (std::size_t c = 0; c < FAN; ++c)
            most = std::max(most, node[c]);
        if (most == old) return;
        row[i] = most;
    }
}

std::size_t AllocBlock::findRegion(std::size_t first, std::uint32_t size) const {
    static_assert(FAN == 16, "fitMask reads nodes of 16 entries");
    if (first >= regionCount) return regionCount;
    const std::size_t levels = levelStart.size() - 1;
    std::size_t level = levels - 1, i = 0;
    if (first == 0) {
        // No free record lies above bump, so the search starts at the lowest node that covers
        // every region up to bump's: a few levels under the root in a block that is mostly fresh.
        const std::size_t lastRegion = regionOf(bump);
        std::size_t span = FAN;
        level = 0;
        while (level + 1 < levels && span <= lastRegion) {
            span *= FAN;
            ++level;
        }
        const std::uint32_t mask = fitMask(treeLevel(level), size);
        if (mask == 0) return regionCount;
        i = static_cast<std::size_t>(__builtin_ctz(mask));
    } else {
        // Climb from first: look through the rest of its node's entries, and on a miss go on
        // with the parent's next entry. The first hit is the lowest subtree that holds a fit.
        level = 0;
        i = first;
        for (;;) {
            const std::uint32_t mask =
                fitMask(treeLevel(level) + i / FAN * FAN, size) & (~std::uint32_t{0} << (i % FAN));
            if (mask != 0) {
                i = i / FAN * FAN + static_cast<std::size_t>(__builtin_ctz(mask));
                break;
            }
            if (++level == levels) return regionCount;
            i = i / FAN + 1;
            if (i >= levelStart[level + 1] - levelStart[level]) return regionCount;
        }
    }
    // Down the lowest entry that fits at every level; each entry is the largest of those below
    // it, so the node below always holds one.
    while (level > 0) {
        --level;
        i *= FAN;
        i += static_cast<std::size_t>(__builtin_ctz(fitMask(treeLevel(level) + i, size)));
    }
    return i < regionCount ? i : regionCount;
}

std::int32_t AllocBlock::recordAt(const std::byte* address) const {
    for (std::int32_t n = regionFirst[regionOf(address)]; n != NONE && nodes[n].address <= address;
         n = nodes[n].next)
        if (nodes[n].address == address) return n;
    return NONE;
}

} // namespace memory
} // namespace tork
