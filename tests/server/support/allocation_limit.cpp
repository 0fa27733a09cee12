/*
 * Replaces the global operator new and delete so that each request is compared with one file-wide
 * limit before it reaches malloc. An AllocationLimit sets that limit on construction, and its
 * destructor resets it to the largest size_t rather than to the earlier value, so limits do not
 * nest.
 */
#include "support/allocation_limit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

size_t largestAllowed = std::numeric_limits<size_t>::max();

void* tryAllocate(size_t size) noexcept {
    // A request equal to the limit still passes. Size 0 becomes 1 because malloc(0) may return
    // null, which allocate would turn into bad_alloc.
    return size > largestAllowed ? nullptr : std::malloc(size != 0 ? size : 1);
}

void* allocate(size_t size) {
    if (void* memory = tryAllocate(size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

AllocationLimit::AllocationLimit(size_t largest) noexcept {
    largestAllowed = largest;
}

AllocationLimit::~AllocationLimit() {
    largestAllowed = std::numeric_limits<size_t>::max();
}

void* operator new(size_t size) {
    return allocate(size);
}

void* operator new[](size_t size) {
    return allocate(size);
}

// The library's temporary buffers ask without exceptions, and give back through the plain delete.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept {
    std::free(memory);
}
