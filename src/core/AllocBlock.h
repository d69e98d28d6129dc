// One large block taken from the system once, handed out in pieces by first fit over an
// address-ordered record list, with the untouched end of the block served by a bump pointer.
#pragma once

#include <cstdint>
#include <list>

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

    explicit AllocBlock(unsigned size);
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
    const std::list<BlockRecord>& records() const {
        return recordList;
    }

private:
    std::byte* placePiece(std::uint32_t size, unsigned alignment);
#if !QUILLISK_MALLOC_BLOCKS
    std::byte* placeAtBump(std::uint32_t size, unsigned alignment);
#endif

    std::byte* base = nullptr;
    std::byte* end = nullptr;
    std::byte* bump = nullptr;
    std::list<BlockRecord> recordList;
    std::uint32_t bytesTotal = 0;
    std::uint32_t bytesUsed = 0;
    std::uint32_t bytesFree = 0;
};

} // namespace memory
} // namespace tork
