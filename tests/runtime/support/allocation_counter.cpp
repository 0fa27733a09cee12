/*
 * Replaces the global plain and array operator new with a shared helper that counts each request
 * before calling malloc, with the matching deletes going to free.
 */
#include "tests/runtime/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

size_t allocations = 0;

void* allocate(size_t size) {
    ++allocations;
    // A zero-byte request asks for one byte, since malloc(0) may return null and would be taken
    // for exhaustion.
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

size_t allocation_counter::count() noexcept {
    return allocations;
}

void* operator new(size_t size) {
    return allocate(size);
}

void* operator new[](size_t size) {
    return allocate(size);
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
