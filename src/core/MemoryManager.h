// The process-wide allocator and the global functions through which the engine places its
// entities, components and other objects in the memory manager's block.
#pragma once

#include <climits>
#include <new>
#include <ostream>
#include <type_traits>
#include <utility>

#include "core/Allocator.h"

namespace tork {
namespace memory {

// The size of the block the engine takes at start-up.
constexpr unsigned ENGINE_BLOCK_BYTES = 204800000;

// The engine installs its block here; null until then and after the block is destroyed.
void setGlobalAllocator(Allocator* allocator);
Allocator* getGlobalAllocator();

// Null when no allocator is installed or the request cannot be met. Alignment 8.
void* allocate(const unsigned& size);
void deallocate(void* p);
void printMemoryReport(std::ostream& os);

// Builds a T in a new piece; null (and no constructor run) when there is no room.
template <class T, class... A> T* create(A&&... args) {
    static_assert(alignof(T) <= 8, "pieces are aligned to 8 bytes");
    static_assert(sizeof(T) <= UINT_MAX, "too large for one piece");
    void* piece = allocate(static_cast<unsigned>(sizeof(T)));
    if (!piece) return nullptr;
    return new (piece) T(std::forward<A>(args)...);
}

// Runs the destructor, then gives the piece back. Through a base-class pointer the piece is
// found from the most derived object, which need not start where the base part does.
template <class T> void destroy(T* object) {
    if (!object) return;
    void* piece = nullptr;
    if constexpr (std::is_polymorphic_v<T>)
        piece = dynamic_cast<void*>(object);
    else
        piece = static_cast<void*>(object);
    object->~T();
    deallocate(piece);
}

} // namespace memory
} // namespace tork
