// The memory manager as it was first written: first fit by a walk over the whole record list.
// Kept as the reference that the indexed AllocBlock must match address for address.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <list>
#include <vector>

#include "core/AllocBlock.h"

namespace tork {
namespace test {

// Carves pieces out of one malloc'd region: freed pieces stay as records in an address-ordered
// list and are reused first fit, and space past bump has never been handed out.
class LinearAllocBlock {
public:
    explicit LinearAllocBlock(unsigned size) {
        base = static_cast<std::byte*>(std::malloc(size));
        end = base + size;
        bump = base;
        bytesTotal = bytesFree = size;
    }
    ~LinearAllocBlock() { std::free(base); }
    LinearAllocBlock(const LinearAllocBlock&) = delete;
    LinearAllocBlock& operator=(const LinearAllocBlock&) = delete;

    std::byte* allocate(unsigned size) { return allocate(size, 8); }
    std::byte* allocate(unsigned size, unsigned alignment) {
        // x & (x - 1) clears the lowest set bit, so it is zero only for powers of two: 12 & 11 = 8
        // is refused, and 0 is checked apart because 0 & (0 - 1) is also 0.
        if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
            std::cerr << "AllocBlock: alignment " << alignment << " is not a power of two" << std::endl;
            return nullptr;
        }
        if (size == 0) {
            std::cerr << "AllocBlock: a request of 0 bytes is refused" << std::endl;
            return nullptr;
        }
        // Rounds the size up to a multiple of the alignment in 64 bits so a size near the unsigned
        // maximum cannot wrap: size 13 with alignment 8 gives (13 + 7) & ~7 = 16.
        const std::uint64_t raised = (std::uint64_t{size} + alignment - 1) & ~std::uint64_t{alignment - 1};
        // bytesFree counts all free bytes, not one contiguous run, so passing here can still end
        // in placePiece failing.
        if (raised > bytesFree) return notEnoughMemory();
        const auto pieceSize = static_cast<std::uint32_t>(raised);
        std::byte* p = placePiece(pieceSize, alignment);
        if (!p) return notEnoughMemory();
        // Only the rounded piece is charged; padding records stay free, so bytesFree always equals
        // bytesTotal minus bytesUsed.
        bytesUsed += pieceSize;
        bytesFree -= pieceSize;
        return p;
    }

    void free(std::byte* p) {
        // Pointers that are null, outside the carved area [base, bump), or not the start of a
        // record are ignored.
        if (!p || p < base || p >= bump) return;
        auto it = recordList.begin();
        while (it != recordList.end() && it->address < p)
            ++it;
        if (it == recordList.end() || it->address != p) return;
        // A piece freed twice is not counted twice, but the merging below still runs.
        if (it->used) {
            bytesUsed -= it->size;
            bytesFree += it->size;
            it->used = false;
        }
        // The next record is merged first, so a free previous record then takes in the whole
        // combined run in one step.
        const auto next = std::next(it);
        if (next != recordList.end() && !next->used) {
            it->size += next->size;
            recordList.erase(next);
        }
        if (it != recordList.begin()) {
            const auto prev = std::prev(it);
            if (!prev->used) {
                prev->size += it->size;
                recordList.erase(it);
                it = prev;
            }
        }
        // A free record left at the end of the list goes back to the fresh area: freeing the last
        // piece moves bump down to its address, and its bytes were already added to bytesFree.
        if (std::next(it) == recordList.end()) {
            bump = it->address;
            recordList.erase(it);
        }
    }

    void report(std::ostream& os) {
        os << "Memory Manager " << std::endl;
        os << "============================== " << std::endl;
        os << "Total bytes allocated: " << bytesTotal << std::endl;
        os << "Bytes used:            " << bytesUsed << std::endl;
        os << "Bytes free:            " << bytesFree << std::endl;
        os << "============================== " << std::endl;
    }

    // Copies the records in address order, for comparison with AllocBlock's own records.
    std::vector<memory::BlockRecord> records() const { return {recordList.begin(), recordList.end()}; }
    std::uint32_t freshBytes() const { return static_cast<std::uint32_t>(end - bump); }

private:
    // Bytes needed to reach the next aligned address: an address 3 past a multiple of 8 needs 5.
    static std::uint32_t paddingFor(const std::byte* p, unsigned alignment) {
        const auto misfit = reinterpret_cast<std::uintptr_t>(p) & (alignment - 1);
        return misfit == 0 ? 0 : static_cast<std::uint32_t>(alignment - misfit);
    }
    static std::byte* notEnoughMemory() {
        std::cerr << "Not enough memory!" << std::endl;
        return nullptr;
    }

    // First fit over free records in address order, splitting off a leading pad and a trailing
    // rest as free records; when none fits, carves from bump and records any pad there as a free
    // record.
    std::byte* placePiece(std::uint32_t size, unsigned alignment) {
        for (auto it = recordList.begin(); it != recordList.end(); ++it) {
            if (it->used) continue;
            const std::uint32_t pad = paddingFor(it->address, alignment);
            if (std::uint64_t{pad} + size > it->size) continue;
            if (pad > 0) {
                const memory::BlockRecord rest{it->address + pad, it->size - pad, false};
                it->size = pad;
                // insert returns the new record, which becomes the piece itself.
                it = recordList.insert(std::next(it), rest);
            }
            if (it->size > size) {
                recordList.insert(std::next(it),
                                  memory::BlockRecord{it->address + size, it->size - size, false});
                it->size = size;
            }
            it->used = true;
            return it->address;
        }
        const std::uint32_t pad = paddingFor(bump, alignment);
        if (std::uint64_t{pad} + size > static_cast<std::uint64_t>(end - bump)) return nullptr;
        if (pad > 0) recordList.push_back(memory::BlockRecord{bump, pad, false});
        bump += pad;
        std::byte* piece = bump;
        recordList.push_back(memory::BlockRecord{piece, size, true});
        bump += size;
        return piece;
    }

    std::byte* base = nullptr;
    std::byte* end = nullptr;
    // Boundary between recorded space [base, bump) and fresh space [bump, end).
    std::byte* bump = nullptr;
    std::list<memory::BlockRecord> recordList;
    std::uint32_t bytesTotal = 0;
    std::uint32_t bytesUsed = 0;
    std::uint32_t bytesFree = 0;
};

} // namespace test
} // namespace tork
