// Word copies and comparisons of the state storages, and the handle they hand out.
//
// Stored vectors are mostly short: below 180 words a plain loop beats the call into the block copy,
// which takes over for longer ones. Comparisons fold four words at a time into one test.
#ifndef KALVEX_RUNTIME_STORAGE_WORDS_H
#define KALVEX_RUNTIME_STORAGE_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/base/data_allocator.h"

namespace storage {

// One word naming a stored vector or zone; 0 names the empty vector (or the dimension-1 zone).
using StorageHandle = uintptr_t;

inline constexpr size_t loopCopyLimit = 180;

template <class To, class From>
inline void copyWords(To* destination, const From* source, size_t n) noexcept {
    static_assert(sizeof(To) == 4 && sizeof(From) == 4);
    if (n < loopCopyLimit) {
        for (size_t i = 0; i < n; ++i)
            destination[i] = static_cast<To>(source[i]);
    } else {
        std::memcpy(destination, source, n * sizeof(To));
    }
}

inline bool sameWords(const uint32_t* stored, const int32_t* values, size_t n) noexcept {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t difference = (stored[i] ^ static_cast<uint32_t>(values[i])) |
                              (stored[i + 1] ^ static_cast<uint32_t>(values[i + 1])) |
                              (stored[i + 2] ^ static_cast<uint32_t>(values[i + 2])) |
                              (stored[i + 3] ^ static_cast<uint32_t>(values[i + 3]));
        if (difference != 0) return false;
    }
    for (; i < n; ++i) {
        if (stored[i] != static_cast<uint32_t>(values[i])) return false;
    }
    return true;
}

// A block of `words` words; sizes beyond what the allocator can give (a pool) are refused before
// they could wrap around 32 bits.
inline uint32_t* allocateWords(base::DataAllocator& allocator, uint64_t words) {
    if (words > base::DataAllocator::poolWords) throw std::bad_alloc();
    return allocator.allocate(static_cast<uint32_t>(words));
}

}  // namespace storage

#endif
