// A memory block that is the process-wide allocator for as long as it lives; the allocator that
// was installed before it comes back when it goes.
#pragma once

#include "core/AllocBlock.h"
#include "support/UsingAllocator.h"

namespace tork::test {

// Whatever frees into the global allocator when it is destroyed must be declared after this
// block (or reset before it goes), so that it still frees into the block.
class InstalledBlock : public memory::AllocBlock {
public:
    explicit InstalledBlock(unsigned size) : AllocBlock(size), installed(this) {}

private:
    // A member, so the previous allocator is back before the block itself is taken down.
    UsingAllocator installed;
};

} // namespace tork::test
