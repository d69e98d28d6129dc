/*
 * Free functions that pass allocation, release and reports on to the one installed allocator. When
 * no allocator is installed, each prints to the error stream and returns null or does nothing.
 */
#include "core/MemoryManager.h"

#include <iostream>

namespace tork {
namespace memory {

namespace {
Allocator* globalAllocator = nullptr;
}

void setGlobalAllocator(Allocator* allocator) {
    globalAllocator = allocator;
}

Allocator* getGlobalAllocator() {
    return globalAllocator;
}

void* allocate(const unsigned& size) {
    if (!globalAllocator) {
        std::cerr << "Memory manager: allocate with no allocator installed" << std::endl;
        return nullptr;
    }
    return globalAllocator->allocate(size);
}

void deallocate(void* p) {
    // A null pointer returns before the allocator check, so releasing null never prints, with or
    // without an allocator.
    if (!p) return;
    if (!globalAllocator) {
        std::cerr << "Memory manager: deallocate with no allocator installed" << std::endl;
        return;
    }
    globalAllocator->free(static_cast<std::byte*>(p));
}

void printMemoryReport(std::ostream& os) {
    if (!globalAllocator) {
        std::cerr << "Memory manager: no allocator installed to report on" << std::endl;
        return;
    }
    globalAllocator->report(os);
}

} // namespace memory
} // namespace tork
