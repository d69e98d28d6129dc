#include "core/AllocBlock.h"

#include <cstdlib>
#include <iostream>
#include <iterator>

#include "core/MemoryManager.h"

namespace tork {
namespace memory {

namespace {

bool isPowerOfTwo(unsigned n) {
    return n != 0 && (n & (n - 1)) == 0;
}

#if !QUILLISK_MALLOC_BLOCKS
// Bytes to skip from p so that the next address is a multiple of alignment (a power of two).
std::uint32_t paddingFor(const std::byte* p, unsigned alignment) {
    const auto misfit = reinterpret_cast<std::uintptr_t>(p) & (alignment - 1);
    return misfit == 0 ? 0 : static_cast<std::uint32_t>(alignment - misfit);
}
#endif

std::byte* notEnoughMemory() {
    std::cerr << "Not enough memory!" << std::endl;
    return nullptr;
}

} // namespace

AllocBlock::AllocBlock(unsigned size) {
#if QUILLISK_MALLOC_BLOCKS
    bytesTotal = bytesFree = size;
#else
    base = static_cast<std::byte*>(std::malloc(size));
    if (!base && size > 0) {
        // An empty block: every request fails with the usual message instead of writing
        // through a null base.
        std::cerr << "AllocBlock: the system refused a block of " << size << " bytes" << std::endl;
        return;
    }
    end = base + size;
    bump = base;
    bytesTotal = bytesFree = size;
#endif
}

AllocBlock::~AllocBlock() {
    release();
    // A global pointer left at a destroyed block would send every later call into freed storage.
    if (getGlobalAllocator() == this) setGlobalAllocator(nullptr);
}

void AllocBlock::release() {
#if QUILLISK_MALLOC_BLOCKS
    for (const BlockRecord& r : recordList)
        std::free(r.address);
#else
    std::free(base);
#endif
    recordList.clear();
    base = end = bump = nullptr;
    bytesTotal = bytesUsed = bytesFree = 0;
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

#if QUILLISK_MALLOC_BLOCKS

std::byte* AllocBlock::placePiece(std::uint32_t size, unsigned alignment) {
    // posix_memalign wants at least pointer alignment; the size stays exact so that the
    // sanitizer reports a write past the piece.
    const std::size_t systemAlignment = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    void* memory = nullptr;
    if (posix_memalign(&memory, systemAlignment, size) != 0) return nullptr;
    recordList.push_back(BlockRecord{static_cast<std::byte*>(memory), size, true});
    return static_cast<std::byte*>(memory);
}

void AllocBlock::free(std::byte* p) {
    if (!p) return;
    for (auto it = recordList.begin(); it != recordList.end(); ++it) {
        if (it->address != p) continue;
        bytesUsed -= it->size;
        bytesFree += it->size;
        std::free(it->address);
        recordList.erase(it);
        return;
    }
}

#else

std::byte* AllocBlock::placePiece(std::uint32_t size, unsigned alignment) {
    for (auto it = recordList.begin(); it != recordList.end(); ++it) {
        if (it->used) continue;
        const std::uint32_t pad = paddingFor(it->address, alignment);
        if (std::uint64_t{pad} + size > it->size) continue;
        if (pad > 0) {
            // The padding stays a free record of its own in front of the piece.
            const BlockRecord rest{it->address + pad, it->size - pad, false};
            it->size = pad;
            it = recordList.insert(std::next(it), rest);
        }
        if (it->size > size) {
            recordList.insert(std::next(it), BlockRecord{it->address + size, it->size - size, false});
            it->size = size;
        }
        it->used = true;
        return it->address;
    }
    return placeAtBump(size, alignment);
}

std::byte* AllocBlock::placeAtBump(std::uint32_t size, unsigned alignment) {
    const std::uint32_t pad = paddingFor(bump, alignment);
    if (std::uint64_t{pad} + size > static_cast<std::uint64_t>(end - bump)) return nullptr;
    // The last record is never free (see free), so the padding cannot join a free neighbour.
    if (pad > 0) recordList.push_back(BlockRecord{bump, pad, false});
    bump += pad;
    std::byte* piece = bump;
    recordList.push_back(BlockRecord{piece, size, true});
    bump += size;
    return piece;
}

void AllocBlock::free(std::byte* p) {
    if (!p || p < base || p >= bump) return;
    auto it = recordList.begin();
    // Records are in address order, so the walk can stop once it has passed p.
    while (it != recordList.end() && it->address < p)
        ++it;
    if (it == recordList.end() || it->address != p) return;

    if (it->used) {
        bytesUsed -= it->size;
        bytesFree += it->size;
        it->used = false;
    }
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
    // Free space at the end goes back to bump, where it can serve a request of any size.
    if (std::next(it) == recordList.end()) {
        bump = it->address;
        recordList.erase(it);
    }
}

#endif

void AllocBlock::report(std::ostream& os) {
    os << "Memory Manager " << std::endl;
    os << "============================== " << std::endl;
    os << "Total bytes allocated: " << bytesTotal << std::endl;
    os << "Bytes used:            " << bytesUsed << std::endl;
    os << "Bytes free:            " << bytesFree << std::endl;
    os << "============================== " << std::endl;
}

} // namespace memory
} // namespace tork
