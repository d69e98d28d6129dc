// One large block taken from the system once, handed out in pieces by first fit over an
// address-ordered record list, with the untouched end of the block served by a bump pointer.
// The first fit is found through a max tree over regions of the block and a used piece by its
// address through its region, so neither walks the whole list.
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

    // One record; prev/next chain the list in address order.
    struct Node {
        std::byte* address = nullptr;
        std::uint32_t size = 0;
        bool used = false;
        std::int32_t prev = NONE, next = NONE;
    };

    std::byte* placePiece(std::uint32_t size, unsigned alignment);
    std::byte* placeAtBump(std::uint32_t size, unsigned alignment);
    // freeBefore: the largest free record in front of n in its region.
    std::byte* placeInRecord(std::int32_t n, std::uint32_t size, std::uint32_t pad, std::uint32_t freeBefore);
    void freeInBlock(std::int32_t n);

    // Record list
    std::int32_t newNode(std::byte* address, std::uint32_t size, bool used);
    void dropNode(std::int32_t n);
    void insertBefore(std::int32_t at, std::int32_t n); // at NONE: at the end of the list
    void unlink(std::int32_t n);

    // The block is cut into regions of 2^REGION_SHIFT bytes. Each region knows its lowest
    // record and the largest free record that starts in it; a max tree over the regions finds
    // the lowest region holding a large enough free record without walking the list. The tree
    // has FAN children a node, so that a node's children share one cache line and a search
    // climbs and descends only a few levels.
    static constexpr unsigned REGION_SHIFT = 9;
    static constexpr std::size_t FAN = 16;
    std::size_t regionOf(const std::byte* address) const {
        return static_cast<std::size_t>(address - base) >> REGION_SHIFT;
    }
    void recordAdded(std::int32_t n);   // after n is linked at its address
    void recordLeaving(std::int32_t n); // before n is unlinked or moves up
    // A free record of size bytes now starts in the region.
    void regionGained(std::size_t region, std::uint32_t size);
    // A free record that had size bytes no longer starts in the region, or has shrunk.
    void regionLost(std::size_t region, std::uint32_t size);
    void refreshRegion(std::size_t region);
    // The same, when most is the largest free record in front of from in the region.
    void refreshRegion(std::size_t region, std::int32_t from, std::uint32_t most);
    // The lowest region from first on whose largest free record has at least size bytes;
    // regionCount when there is none.
    std::size_t findRegion(std::size_t first, std::uint32_t size) const;
    // Lowers entry i of a level to value, and the entries above that it held up.
    void lowerEntry(std::size_t level, std::size_t i, std::uint32_t value);
    void buildTree();
    std::uint32_t* treeLevel(std::size_t level) {
        return treeStorage.data() + treeSkew + levelStart[level];
    }
    const std::uint32_t* treeLevel(std::size_t level) const {
        return treeStorage.data() + treeSkew + levelStart[level];
    }

    // The record that starts at address, or NONE; a short walk within its region.
    std::int32_t recordAt(const std::byte* address) const;

    Placement placement = mallocPieces ? Placement::MallocPieces : Placement::InBlock;
    std::byte* base = nullptr;
    std::byte* end = nullptr;
    std::byte* bump = nullptr;
    std::uint32_t bytesTotal = 0;
    std::uint32_t bytesUsed = 0;
    std::uint32_t bytesFree = 0;

    std::vector<Node> nodes;
    std::vector<std::int32_t> spareNodes;
    std::int32_t head = NONE, tail = NONE;

    std::size_t regionCount = 0;
    std::vector<std::int32_t> regionFirst;
    // Level 0 holds each region's largest free size, every level above the largest of FAN
    // entries below. Each level starts on a cache line and is padded with zeros to a whole
    // number of nodes; treeSkew moves the first level onto a line boundary of the storage.
    std::vector<std::uint32_t> treeStorage;
    std::size_t treeSkew = 0;
    std::vector<std::size_t> levelStart; // in entries from the first level, one more at the end

    // Malloc pieces only: each live piece's record by its address.
    std::unordered_map<const std::byte*, std::int32_t> mallocRecords;
};

} // namespace memory
} // namespace tork
