// One large block taken from the system once, handed out in pieces by first fit over an
// address-ordered record list, with the untouched end of the block served by a bump pointer.
// The first fit is found through a max tree over short leaves of free records and a used piece
// by its address through a hash table, so neither walks the whole list.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Allocator.h"

namespace tork {
namespace memory {

struct BlockRecord {
    std::byte* address = nullptr;
    std::uint32_t size = 0;
    bool used = false;

    bool operator==(const BlockRecord& o) const {
        return address == o.address && size == o.size && used == o.used;
    }
};

// Invariants (block mode): the records are adjacent and in address order from the base up
// to bump; no two free records are neighbours; the last record is never free, because free
// space at the end goes back to bump. usedBytes + freeBytes == totalBytes always.
//
// With QUILLISK_MALLOC_BLOCKS every piece is its own system allocation instead, so that
// AddressSanitizer sees each one; the records then hold the live pieces in the order they
// were handed out, and the counters and the report behave as in block mode.
class AllocBlock : public Allocator {
public:
#if QUILLISK_MALLOC_BLOCKS
    static constexpr bool mallocPieces = true;
#else
    static constexpr bool mallocPieces = false;
#endif
    enum class Placement { InBlock, MallocPieces };

    explicit AllocBlock(unsigned size);
    // Tests choose the placement so that block mode is checked in sanitizer builds too.
    AllocBlock(unsigned size, Placement placement);
    ~AllocBlock() override;
    AllocBlock(const AllocBlock&) = delete;
    AllocBlock& operator=(const AllocBlock&) = delete;

    using Allocator::allocate;
    std::byte* allocate(unsigned size, unsigned alignment) override;
    void free(std::byte* p) override;
    void report(std::ostream& os) override;

    // Gives the block (or, with malloc pieces, every live piece) back to the system,
    // whatever is still in use. Afterwards every count is 0, allocate fails and free
    // ignores everything. Safe to call more than once.
    void release();

    std::uint32_t totalBytes() const {
        return bytesTotal;
    }
    std::uint32_t usedBytes() const {
        return bytesUsed;
    }
    std::uint32_t freeBytes() const {
        return bytesFree;
    }
    // The space at the end of the block that no record covers yet.
    std::uint32_t freshBytes() const {
        return static_cast<std::uint32_t>(end - bump);
    }
    bool piecesFromMalloc() const {
        return placement == Placement::MallocPieces;
    }
    // A copy of the record list, lowest address first (malloc pieces: in hand-out order).
    std::vector<BlockRecord> records() const;

private:
    static constexpr std::int32_t NONE = -1;

    // --- Block mode ---
    // Used records live in a hash table keyed by their offset from the base, free records in
    // short address-ordered leaves; the list that records() shows is the two merged. A max
    // tree over the leaves finds the lowest leaf that holds a large enough free record.

    std::byte* placePiece(std::uint32_t size, unsigned alignment);
    std::byte* placeAtBump(std::uint32_t size, unsigned alignment);
    std::byte* placeInFree(std::size_t pos, unsigned k, std::uint32_t size, std::uint32_t pad);
    void freeInBlock(std::uint32_t offset, std::uint32_t size, std::uint32_t leafHint);

    // Used records: open addressing with linear probing. A slot that holds no record has offset
    // VACANT, which no record can start at because a block has at most 2^32 - 1 bytes; size 0
    // marks it never used, size 1 released (a probe goes on past it).
    // leafHint: the pool index of the leaf that held the free records around the piece when
    // it was handed out; usually still the one, which spares the search for it at release.
    struct UsedSlot {
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t leafHint;
    };
    static constexpr std::uint32_t VACANT = 0xFFFFFFFFu;
    std::size_t homeSlot(std::uint32_t offset) const {
        return static_cast<std::uint32_t>(offset * 2654435769u) >> usedShift;
    }
    std::size_t findUsed(std::uint32_t offset) const; // usedSlots.size() when absent
    void addUsed(std::uint32_t offset, std::uint32_t size, std::uint32_t leafHint);
    void eraseUsed(std::size_t slot);
    void resizeUsed(std::size_t slots);

    // Free records. Sizes past a leaf's count stay 0, so a fit search never picks an empty slot.
    static constexpr unsigned LEAF = 32;
    struct alignas(64) Leaf {
        std::uint32_t offset[LEAF];
        std::uint32_t size[LEAF];
        unsigned count;
    };
    std::size_t leafCount() const {
        return leafAt.size();
    }
    Leaf& leafOf(std::size_t pos) {
        return leafPool[leafAt[pos]];
    }
    // Where a record starting at offset belongs: the leaf position and the index in it in front
    // of which it would be inserted. With no leaves: position 0, index 0. The leaf with pool
    // index hint is tried first.
    void locate(std::uint32_t offset, std::uint32_t hint, std::size_t& pos, unsigned& k) const;
    void insertFree(std::size_t pos, unsigned k, std::uint32_t offset, std::uint32_t size);
    void eraseFree(std::size_t pos, unsigned k);
    // An empty leaf at position pos, its tree entry 0; the caller refreshes the tree above.
    void newLeaf(std::size_t pos);
    // Removes the leaf at pos and its tree entry; the caller refreshes the tree above.
    void dropLeaf(std::size_t pos);
    static std::uint32_t largestIn(const Leaf& leaf);
    // How many of the leaf's records start below offset.
    static unsigned belowIn(const Leaf& leaf, std::uint32_t offset);

    // Max tree over leaf positions: level 0 holds each leaf's largest free size, every level
    // above the largest of FAN entries below; the top level is a single node. Level 0 has room
    // for treeCapacity leaves, zeros past the last; it doubles (and is laid out again) when
    // the leaves outgrow it. Each level starts on a cache line; treeSkew moves the first level
    // onto a line boundary of the storage.
    static constexpr std::size_t FAN = 16;
    std::uint32_t* treeLevel(std::size_t level) {
        return levelRow[level];
    }
    const std::uint32_t* treeLevel(std::size_t level) const {
        return levelRow[level];
    }
    void buildTree(std::size_t capacity);
    // Entries above level 0 again, from those over leaf position from on.
    void refreshTree(std::size_t from);
    void raiseEntry(std::size_t pos, std::uint32_t size);
    // After a record of lost bytes in the leaf at pos shrank or went away.
    void leafLost(std::size_t pos, std::uint32_t lost);
    void lowerEntry(std::size_t pos, std::uint32_t value);
    // The lowest position from first on whose leaf holds a free record of at least size bytes;
    // leafCount() when there is none.
    std::size_t findLeaf(std::size_t first, std::uint32_t size) const;

    // --- Malloc pieces: a list in hand-out order ---
    struct Node {
        std::byte* address = nullptr;
        std::uint32_t size = 0;
        std::int32_t prev = NONE, next = NONE;
    };
    std::byte* placeWithMalloc(std::uint32_t size, unsigned alignment);
    void freeWithMalloc(std::byte* p);
    std::int32_t newNode(std::byte* address, std::uint32_t size);
    void unlink(std::int32_t n);

    Placement placement = mallocPieces ? Placement::MallocPieces : Placement::InBlock;
    std::byte* base = nullptr;
    std::byte* end = nullptr;
    std::byte* bump = nullptr;
    std::uint32_t bytesTotal = 0;
    std::uint32_t bytesUsed = 0;
    std::uint32_t bytesFree = 0;

    std::vector<UsedSlot> usedSlots;
    std::size_t usedCount = 0;
    std::size_t usedGone = 0; // released slots not yet reused
    unsigned usedShift = 32;

    std::vector<Leaf> leafPool;
    std::vector<std::uint32_t> spareLeaves;
    std::vector<std::uint32_t> leafAt;    // pool index of the leaf at each position, lowest first
    std::vector<std::uint32_t> leafStart; // offset of each position's first record
    std::vector<std::uint32_t> leafPos;   // position of each pool leaf; VACANT for spare ones
    std::vector<std::uint32_t> treeStorage;
    std::size_t treeSkew = 0;
    std::size_t treeCapacity = 0;
    std::vector<std::size_t> levelStart; // in entries from the first level, one more at the end
    // Kept at hand for the searches: 16^8 leaves would outgrow any block.
    static constexpr std::size_t MAX_LEVELS = 9;
    std::size_t levels = 0;
    std::uint32_t* levelRow[MAX_LEVELS] = {};
    std::size_t levelEntries[MAX_LEVELS] = {};

    std::vector<Node> nodes;
    std::vector<std::int32_t> spareNodes;
    std::int32_t head = NONE, tail = NONE;
    std::unordered_map<const std::byte*, std::int32_t> mallocRecords;
};

} // namespace memory
} // namespace tork
