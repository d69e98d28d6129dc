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

// Bit c set when node[c] >= size, for 16 entries on a 16-byte boundary.
inline __attribute__((always_inline)) std::uint32_t fitMask(const std::uint32_t* node, std::uint32_t size) {
#if defined(__SSE2__)
    // SSE2 compares signed lanes only: flipping the top bit of both sides orders them as
    // unsigned, and a >= size is a > size - 1 (size is never 0).
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i below = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(size - 1)), flip);
    const auto* lanes = reinterpret_cast<const __m128i*>(node);
    const __m128i a = _mm_cmpgt_epi32(_mm_xor_si128(_mm_load_si128(lanes), flip), below);
    const __m128i b = _mm_cmpgt_epi32(_mm_xor_si128(_mm_load_si128(lanes + 1), flip), below);
    const __m128i c = _mm_cmpgt_epi32(_mm_xor_si128(_mm_load_si128(lanes + 2), flip), below);
    const __m128i d = _mm_cmpgt_epi32(_mm_xor_si128(_mm_load_si128(lanes + 3), flip), below);
    // The all-ones and all-zeros lanes survive the saturating packs, one byte each.
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
#else
    std::uint32_t mask = 0;
    for (unsigned c = 0; c < 16; ++c)
        mask |= std::uint32_t{node[c] >= size} << c;
    return mask;
#endif
}

// The largest of quads * 4 entries on a 16-byte boundary (quads >= 1).
inline __attribute__((always_inline)) std::uint32_t largestOf(const std::uint32_t* p, unsigned quads) {
#if defined(__SSE2__)
    // Unsigned lanes compared as signed with the top bit flipped, as in fitMask.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const auto* lanes = reinterpret_cast<const __m128i*>(p);
    __m128i most = _mm_xor_si128(_mm_load_si128(lanes), flip);
#pragma GCC unroll 8
    for (unsigned q = 1; q < quads; ++q) {
        const __m128i x = _mm_xor_si128(_mm_load_si128(lanes + q), flip);
        const __m128i greater = _mm_cmpgt_epi32(x, most);
        most = _mm_or_si128(_mm_and_si128(greater, x), _mm_andnot_si128(greater, most));
    }
    // Two more steps bring the largest into every lane.
    for (int step = 0; step < 2; ++step) {
        const __m128i x = step == 0 ? _mm_shuffle_epi32(most, 0x4E) : _mm_shuffle_epi32(most, 0xB1);
        const __m128i greater = _mm_cmpgt_epi32(x, most);
        most = _mm_or_si128(_mm_and_si128(greater, x), _mm_andnot_si128(greater, most));
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(most)) ^ 0x80000000u;
#else
    std::uint32_t most = 0;
    for (unsigned c = 0; c < quads * 4; ++c)
        most = std::max(most, p[c]);
    return most;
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
        resizeUsed(1024);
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
    usedSlots.clear();
    usedCount = usedGone = 0;
    usedShift = 32;
    leafPool.clear();
    spareLeaves.clear();
    leafAt.clear();
    leafStart.clear();
    leafPos.clear();
    treeStorage.clear();
    treeSkew = 0;
    treeCapacity = 0;
    levelStart.clear();
    levels = 0;
    nodes.clear();
    spareNodes.clear();
    head = tail = NONE;
    mallocRecords.clear();
    base = end = bump = nullptr;
    bytesTotal = bytesUsed = bytesFree = 0;
}

std::vector<BlockRecord> AllocBlock::records() const {
    std::vector<BlockRecord> list;
    if (placement == Placement::MallocPieces) {
        for (std::int32_t n = head; n != NONE; n = nodes[n].next)
            list.push_back(BlockRecord{nodes[n].address, nodes[n].size, true});
        return list;
    }
    for (const UsedSlot& slot : usedSlots)
        if (slot.offset != VACANT) list.push_back(BlockRecord{base + slot.offset, slot.size, true});
    for (std::uint32_t index : leafAt)
        for (unsigned k = 0; k < leafPool[index].count; ++k)
            list.push_back(BlockRecord{base + leafPool[index].offset[k], leafPool[index].size[k], false});
    std::sort(list.begin(), list.end(),
              [](const BlockRecord& a, const BlockRecord& b) { return a.address < b.address; });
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
    std::byte* p = placement == Placement::MallocPieces ? placeWithMalloc(pieceSize, alignment)
                                                        : placePiece(pieceSize, alignment);
    if (!p) return notEnoughMemory();
    bytesUsed += pieceSize;
    bytesFree -= pieceSize;
    return p;
}

void AllocBlock::free(std::byte* p) {
    if (!p) return;
    if (placement == Placement::MallocPieces) {
        freeWithMalloc(p);
        return;
    }
    if (p < base || p >= bump) return;
    // A pointer that starts no used record changes nothing: inside a piece, or the start of a
    // free record, whose neighbours are never free and which is never the last record.
    const auto offset = static_cast<std::uint32_t>(p - base);
    const std::size_t slot = findUsed(offset);
    if (slot == usedSlots.size()) return;
    const std::uint32_t size = usedSlots[slot].size;
    const std::uint32_t hint = usedSlots[slot].leafHint;
    eraseUsed(slot);
    bytesUsed -= size;
    bytesFree += size;
    freeInBlock(offset, size, hint);
}

void AllocBlock::report(std::ostream& os) {
    os << "Memory Manager " << std::endl;
    os << "============================== " << std::endl;
    os << "Total bytes allocated: " << bytesTotal << std::endl;
    os << "Bytes used:            " << bytesUsed << std::endl;
    os << "Bytes free:            " << bytesFree << std::endl;
    os << "============================== " << std::endl;
}

// --- Block mode ---

std::byte* AllocBlock::placePiece(std::uint32_t size, unsigned alignment) {
    // The lowest free record that is large enough: the lowest leaf that holds one, then the
    // lowest fitting entry in it. One whose address needs more padding than it has room for is
    // passed over, as a walk from the base would.
    for (std::size_t pos = findLeaf(0, size); pos < leafCount(); pos = findLeaf(pos + 1, size)) {
        const Leaf& leaf = leafOf(pos);
        std::uint64_t mask = 0;
        for (unsigned q = 0; q < LEAF / FAN; ++q)
            mask |= std::uint64_t{fitMask(leaf.size + q * FAN, size)} << (q * FAN);
        for (; mask != 0; mask &= mask - 1) {
            const auto k = static_cast<unsigned>(__builtin_ctzll(mask));
            const std::uint32_t pad = paddingFor(base + leaf.offset[k], alignment);
            if (std::uint64_t{pad} + size <= leaf.size[k]) return placeInFree(pos, k, size, pad);
        }
    }
    return placeAtBump(size, alignment);
}

std::byte* AllocBlock::placeInFree(std::size_t pos, unsigned k, std::uint32_t size, std::uint32_t pad) {
    Leaf& leaf = leafOf(pos);
    const std::uint32_t at = leaf.offset[k] + pad;
    const std::uint32_t had = leaf.size[k];
    addUsed(at, size, leafAt[pos]);
    if (pad > 0) {
        // The padding stays a free record of its own in front of the piece.
        leaf.size[k] = pad;
        leafLost(pos, had);
        if (had - pad > size) insertFree(pos, k + 1, at + size, had - pad - size);
    } else if (had == size) {
        eraseFree(pos, k);
    } else {
        // The free record keeps the upper part.
        leaf.offset[k] += size;
        leaf.size[k] -= size;
        if (k == 0) leafStart[pos] = leaf.offset[0];
        leafLost(pos, had);
    }
    return base + at;
}

std::byte* AllocBlock::placeAtBump(std::uint32_t size, unsigned alignment) {
    const std::uint32_t pad = paddingFor(bump, alignment);
    if (std::uint64_t{pad} + size > static_cast<std::uint64_t>(end - bump)) return nullptr;
    const auto at = static_cast<std::uint32_t>(bump - base);
    // The last record is never free (see freeInBlock), so the padding cannot join a free
    // neighbour; it is the highest free record.
    if (pad > 0) {
        const std::size_t pos = leafCount() == 0 ? 0 : leafCount() - 1;
        insertFree(pos, leafCount() == 0 ? 0 : leafOf(pos).count, at, pad);
    }
    addUsed(at + pad, size, leafAt.empty() ? VACANT : leafAt.back());
    bump += std::size_t{pad} + size;
    return base + at + pad;
}

void AllocBlock::freeInBlock(std::uint32_t offset, std::uint32_t size, std::uint32_t leafHint) {
    const std::uint32_t after = offset + size;
    const bool last = base + after == bump;
    std::size_t pos;
    unsigned k;
    locate(offset, leafHint, pos, k);
    // The free record in front: at k - 1 in the same leaf (locate never answers index 0
    // unless nothing free lies below). The one behind: at k, or first in the next leaf.
    const bool joinsPrev = k > 0 && leafOf(pos).offset[k - 1] + leafOf(pos).size[k - 1] == offset;
    std::size_t nextPos = pos;
    unsigned nextK = k;
    if (leafCount() > 0 && k == leafOf(pos).count) {
        ++nextPos;
        nextK = 0;
    }
    const bool joinsNext = !last && nextPos < leafCount() && leafOf(nextPos).offset[nextK] == after;

    if (last) {
        // Free space at the end goes back to bump, where it can serve a request of any size.
        if (joinsPrev) {
            bump = base + leafOf(pos).offset[k - 1];
            eraseFree(pos, k - 1);
        } else {
            bump = base + offset;
        }
        return;
    }
    if (joinsPrev) {
        Leaf& leaf = leafOf(pos);
        leaf.size[k - 1] += size;
        if (joinsNext) leaf.size[k - 1] += leafOf(nextPos).size[nextK];
        raiseEntry(pos, leaf.size[k - 1]);
        if (joinsNext) eraseFree(nextPos, nextK);
    } else if (joinsNext) {
        Leaf& leaf = leafOf(nextPos);
        leaf.offset[nextK] = offset;
        leaf.size[nextK] += size;
        if (nextK == 0) leafStart[nextPos] = offset;
        raiseEntry(nextPos, leaf.size[nextK]);
    } else {
        insertFree(pos, k, offset, size);
    }
}

// --- Used records ---

std::size_t AllocBlock::findUsed(std::uint32_t offset) const {
    const std::size_t mask = usedSlots.size() - 1;
    for (std::size_t i = homeSlot(offset);; i = (i + 1) & mask) {
        if (usedSlots[i].offset == offset) return i;
        if (usedSlots[i].offset == VACANT && usedSlots[i].size == 0) return usedSlots.size();
    }
}

void AllocBlock::addUsed(std::uint32_t offset, std::uint32_t size, std::uint32_t leafHint) {
    // Live and released slots together at most half of the table, so that probes stay short;
    // a table that is mostly released slots is laid out again at the same size.
    if (2 * (usedCount + usedGone + 1) > usedSlots.size())
        resizeUsed(4 * (usedCount + 1) > usedSlots.size() ? 2 * usedSlots.size() : usedSlots.size());
    const std::size_t mask = usedSlots.size() - 1;
    std::size_t i = homeSlot(offset);
    while (usedSlots[i].offset != VACANT)
        i = (i + 1) & mask;
    if (usedSlots[i].size != 0) --usedGone;
    usedSlots[i] = UsedSlot{offset, size, leafHint};
    ++usedCount;
}

void AllocBlock::eraseUsed(std::size_t slot) {
    // Marked released rather than emptied, so that no probe chain through it breaks.
    usedSlots[slot].offset = VACANT;
    usedSlots[slot].size = 1;
    --usedCount;
    ++usedGone;
}

void AllocBlock::resizeUsed(std::size_t slots) {
    std::vector<UsedSlot> old(slots, UsedSlot{VACANT, 0, VACANT});
    old.swap(usedSlots);
    usedShift = 32 - static_cast<unsigned>(__builtin_ctzll(slots));
    usedCount = usedGone = 0;
    for (const UsedSlot& slot : old)
        if (slot.offset != VACANT) addUsed(slot.offset, slot.size, slot.leafHint);
}

// --- Free records ---

void AllocBlock::locate(std::uint32_t offset, std::uint32_t hint, std::size_t& pos, unsigned& k) const {
    pos = 0;
    k = 0;
    const std::size_t leaves = leafCount();
    if (leaves == 0 || offset == 0) return;
    const std::uint32_t* starts = leafStart.data();
    if (hint < leafPos.size()) {
        const std::size_t at = leafPos[hint];
        if (at < leaves && starts[at] <= offset && (at + 1 == leaves || starts[at + 1] > offset)) {
            pos = at;
            k = belowIn(leafPool[hint], offset);
            return;
        }
    }
    // The last leaf that starts at or below offset, by a search without branches on the data:
    // which way each step goes cannot be predicted.
    std::size_t low = 0;
    for (std::size_t len = leaves; len > 1;) {
        const std::size_t half = len / 2;
        low = starts[low + half] <= offset ? low + half : low;
        len -= half;
    }
    if (starts[low] > offset) return;
    pos = low;
    k = belowIn(leafPool[leafAt[pos]], offset);
}

unsigned AllocBlock::belowIn(const Leaf& leaf, std::uint32_t offset) {
    // Those not at or above offset (offset is never 0 here).
    std::uint64_t below = 0;
    for (unsigned q = 0; q < LEAF / FAN; ++q)
        below |= std::uint64_t{~fitMask(leaf.offset + q * FAN, offset) & 0xFFFFu} << (q * FAN);
    // Offsets rise through the leaf, so those below form a run from bit 0.
    below &= (std::uint64_t{1} << leaf.count) - 1;
    return static_cast<unsigned>(__builtin_ctzll(~below));
}

void AllocBlock::insertFree(std::size_t pos, unsigned k, std::uint32_t offset, std::uint32_t size) {
    if (leafAt.empty()) newLeaf(0);
    if (leafOf(pos).count == LEAF) {
        // A full leaf gives its upper half to a new one behind it.
        newLeaf(pos + 1);
        Leaf& low = leafOf(pos);
        Leaf& high = leafOf(pos + 1);
        constexpr unsigned keep = LEAF / 2;
        std::copy(low.offset + keep, low.offset + LEAF, high.offset);
        std::copy(low.size + keep, low.size + LEAF, high.size);
        std::fill(low.size + keep, low.size + LEAF, 0u);
        high.count = LEAF - keep;
        low.count = keep;
        leafStart[pos + 1] = high.offset[0];
        treeLevel(0)[pos] = largestIn(low);
        treeLevel(0)[pos + 1] = largestIn(high);
        refreshTree(pos);
        if (k > keep) {
            ++pos;
            k -= keep;
        }
    }
    Leaf& leaf = leafOf(pos);
    std::copy_backward(leaf.offset + k, leaf.offset + leaf.count, leaf.offset + leaf.count + 1);
    std::copy_backward(leaf.size + k, leaf.size + leaf.count, leaf.size + leaf.count + 1);
    leaf.offset[k] = offset;
    leaf.size[k] = size;
    ++leaf.count;
    if (k == 0) leafStart[pos] = offset;
    raiseEntry(pos, size);
}

void AllocBlock::eraseFree(std::size_t pos, unsigned k) {
    Leaf& leaf = leafOf(pos);
    const std::uint32_t lost = leaf.size[k];
    std::copy(leaf.offset + k + 1, leaf.offset + leaf.count, leaf.offset + k);
    std::copy(leaf.size + k + 1, leaf.size + leaf.count, leaf.size + k);
    --leaf.count;
    leaf.size[leaf.count] = 0;
    if (leaf.count == 0) {
        dropLeaf(pos);
        refreshTree(pos);
        return;
    }
    if (k == 0) leafStart[pos] = leaf.offset[0];
    // A thin leaf joins a neighbour when both fit in three quarters of one, so that leaves
    // stay full enough for the tree to stay short.
    constexpr unsigned thin = LEAF / 4, joined = LEAF * 3 / 4;
    if (leaf.count < thin) {
        std::size_t low = leafCount();
        if (pos + 1 < leafCount() && leaf.count + leafOf(pos + 1).count <= joined)
            low = pos;
        else if (pos > 0 && leafOf(pos - 1).count + leaf.count <= joined)
            low = pos - 1;
        if (low < leafCount()) {
            Leaf& into = leafOf(low);
            const Leaf& from = leafOf(low + 1);
            std::copy(from.offset, from.offset + from.count, into.offset + into.count);
            std::copy(from.size, from.size + from.count, into.size + into.count);
            into.count += from.count;
            dropLeaf(low + 1);
            treeLevel(0)[low] = largestIn(into);
            refreshTree(low);
            return;
        }
    }
    leafLost(pos, lost);
}

void AllocBlock::newLeaf(std::size_t pos) {
    std::uint32_t index;
    if (!spareLeaves.empty()) {
        index = spareLeaves.back();
        spareLeaves.pop_back();
    } else {
        index = static_cast<std::uint32_t>(leafPool.size());
        leafPool.emplace_back();
        leafPos.push_back(VACANT);
    }
    Leaf& leaf = leafPool[index];
    std::fill(leaf.size, leaf.size + LEAF, 0u);
    leaf.count = 0;
    leafAt.insert(leafAt.begin() + static_cast<std::ptrdiff_t>(pos), index);
    leafStart.insert(leafStart.begin() + static_cast<std::ptrdiff_t>(pos), 0u);
    for (std::size_t at = pos; at < leafCount(); ++at)
        leafPos[leafAt[at]] = static_cast<std::uint32_t>(at);
    if (leafCount() > treeCapacity) {
        buildTree(std::max<std::size_t>(2 * treeCapacity, FAN));
        return;
    }
    std::uint32_t* row = treeLevel(0);
    std::copy_backward(row + pos, row + leafCount() - 1, row + leafCount());
    row[pos] = 0;
}

void AllocBlock::dropLeaf(std::size_t pos) {
    spareLeaves.push_back(leafAt[pos]);
    leafPos[leafAt[pos]] = VACANT;
    leafAt.erase(leafAt.begin() + static_cast<std::ptrdiff_t>(pos));
    leafStart.erase(leafStart.begin() + static_cast<std::ptrdiff_t>(pos));
    for (std::size_t at = pos; at < leafCount(); ++at)
        leafPos[leafAt[at]] = static_cast<std::uint32_t>(at);
    std::uint32_t* row = treeLevel(0);
    std::copy(row + pos + 1, row + leafCount() + 1, row + pos);
    row[leafCount()] = 0;
}

std::uint32_t AllocBlock::largestIn(const Leaf& leaf) {
    // Sizes past the count are 0; the whole leaf is read, as a loop that stops at the count
    // would guess wrong on its length.
    static_assert(LEAF % 4 == 0, "whole lanes");
    return largestOf(leaf.size, LEAF / 4);
}

// --- Max tree over the leaves ---

void AllocBlock::buildTree(std::size_t capacity) {
    treeCapacity = capacity;
    levelStart.assign(1, 0);
    std::size_t entries = capacity;
    for (;;) {
        const std::size_t padded = (entries + FAN - 1) / FAN * FAN;
        levelStart.push_back(levelStart.back() + padded);
        if (padded == FAN) break;
        entries = padded / FAN;
    }
    constexpr std::size_t lineEntries = 64 / sizeof(std::uint32_t);
    treeStorage.assign(levelStart.back() + lineEntries, 0);
    const auto misfit = reinterpret_cast<std::uintptr_t>(treeStorage.data()) % 64;
    treeSkew = misfit == 0 ? 0 : (64 - misfit) / sizeof(std::uint32_t);
    levels = levelStart.size() - 1;
    for (std::size_t level = 0; level < levels; ++level) {
        levelRow[level] = treeStorage.data() + treeSkew + levelStart[level];
        levelEntries[level] = levelStart[level + 1] - levelStart[level];
    }
    std::uint32_t* row = treeLevel(0);
    for (std::size_t pos = 0; pos < leafCount(); ++pos)
        row[pos] = largestIn(leafOf(pos));
    refreshTree(0);
}

void AllocBlock::refreshTree(std::size_t from) {
    for (std::size_t level = 1; level < levels; ++level) {
        from /= FAN;
        const std::uint32_t* below = treeLevel(level - 1);
        std::uint32_t* row = treeLevel(level);
        const std::size_t nodes = levelEntries[level - 1] / FAN;
        for (std::size_t i = from; i < nodes; ++i)
            row[i] = largestOf(below + i * FAN, FAN / 4);
    }
}

void AllocBlock::raiseEntry(std::size_t pos, std::uint32_t size) {
    for (std::size_t level = 0; level < levels; ++level, pos /= FAN) {
        std::uint32_t& most = treeLevel(level)[pos];
        if (most >= size) return;
        most = size;
    }
}

void AllocBlock::leafLost(std::size_t pos, std::uint32_t lost) {
    // Only the loss of the leaf's largest record can lower it.
    if (treeLevel(0)[pos] != lost) return;
    const std::uint32_t most = largestIn(leafOf(pos));
    if (most != lost) lowerEntry(pos, most);
}

void AllocBlock::lowerEntry(std::size_t i, std::uint32_t value) {
    std::uint32_t* row = treeLevel(0);
    const std::uint32_t old = row[i];
    row[i] = value;
    // An entry above changes only where it was the old value and no other entry of its node
    // still has that value.
    for (std::size_t level = 1; level < levels; ++level) {
        const std::uint32_t* node = row + i / FAN * FAN;
        i /= FAN;
        row = treeLevel(level);
        if (row[i] != old) return;
        const std::uint32_t most = largestOf(node, FAN / 4);
        if (most == old) return;
        row[i] = most;
    }
}

std::size_t AllocBlock::findLeaf(std::size_t first, std::uint32_t size) const {
    static_assert(FAN == 16, "fitMask reads nodes of 16 entries");
    if (first >= leafCount()) return leafCount();
    std::size_t level = levels - 1, i = 0;
    if (first == 0) {
        const std::uint32_t mask = fitMask(treeLevel(level), size);
        if (mask == 0) return leafCount();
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
            if (++level == levels) return leafCount();
            i = i / FAN + 1;
            if (i >= levelEntries[level]) return leafCount();
        }
    }
    // Down the lowest entry that fits at every level; each entry is the largest of those below
    // it, so the node below always holds one.
    while (level > 0) {
        --level;
        i *= FAN;
        i += static_cast<std::size_t>(__builtin_ctz(fitMask(treeLevel(level) + i, size)));
    }
    return i < leafCount() ? i : leafCount();
}

// --- Malloc pieces ---

std::byte* AllocBlock::placeWithMalloc(std::uint32_t size, unsigned alignment) {
    // posix_memalign wants at least pointer alignment; the size stays exact so that the
    // sanitizer reports a write past the piece.
    const std::size_t systemAlignment = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    void* memory = nullptr;
    if (posix_memalign(&memory, systemAlignment, size) != 0) return nullptr;
    auto* piece = static_cast<std::byte*>(memory);
    const std::int32_t n = newNode(piece, size);
    nodes[n].prev = tail;
    (tail == NONE ? head : nodes[tail].next) = n;
    tail = n;
    mallocRecords.emplace(piece, n);
    return piece;
}

void AllocBlock::freeWithMalloc(std::byte* p) {
    const auto found = mallocRecords.find(p);
    if (found == mallocRecords.end()) return;
    const std::int32_t n = found->second;
    mallocRecords.erase(found);
    bytesUsed -= nodes[n].size;
    bytesFree += nodes[n].size;
    std::free(nodes[n].address);
    unlink(n);
    spareNodes.push_back(n);
}

std::int32_t AllocBlock::newNode(std::byte* address, std::uint32_t size) {
    std::int32_t n;
    if (!spareNodes.empty()) {
        n = spareNodes.back();
        spareNodes.pop_back();
    } else {
        n = static_cast<std::int32_t>(nodes.size());
        nodes.emplace_back();
    }
    nodes[n] = Node{address, size, NONE, NONE};
    return n;
}

void AllocBlock::unlink(std::int32_t n) {
    const std::int32_t before = nodes[n].prev, after = nodes[n].next;
    (before == NONE ? head : nodes[before].next) = after;
    (after == NONE ? tail : nodes[after].prev) = before;
    nodes[n].prev = nodes[n].next = NONE;
}

} // namespace memory
} // namespace tork
