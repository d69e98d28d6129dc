// Makes an allocator the process-wide one for as long as this lives; the one installed before
// comes back when it goes.
#pragma once

#include "core/MemoryManager.h"

namespace tork::test {

class UsingAllocator {
public:
    explicit UsingAllocator(memory::Allocator* allocator) : previous(memory::getGlobalAllocator()) {
        memory::setGlobalAllocator(allocator);
    }
    ~UsingAllocator() { memory::setGlobalAllocator(previous); }
    UsingAllocator(const UsingAllocator&) = delete;
    UsingAllocator& operator=(const UsingAllocator&) = delete;

private:
    memory::Allocator* previous;
};

} // namespace tork::test
