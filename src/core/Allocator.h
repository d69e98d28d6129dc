// The interface through which the engine places its objects; the engine installs one
// process-wide (see MemoryManager.h).
#pragma once

#include <cstddef>
#include <ostream>

namespace tork {
namespace memory {

class Allocator {
public:
    virtual ~Allocator() = default;

    // Eight is the alignment every engine object is built with.
    virtual std::byte* allocate(unsigned size) { return allocate(size, 8); }
    // Null when the request cannot be met; the reason is one line on the error stream.
    virtual std::byte* allocate(unsigned size, unsigned alignment) = 0;
    virtual void free(std::byte* p) = 0;
    virtual void report(std::ostream& os) = 0;
};

} // namespace memory
} // namespace tork
