// Operations on arrays of 32-bit words: the matrices of bounds and the packed state vectors share
// them. The length is always passed separately.
#ifndef KALVEX_FOUNDATION_BASE_INT_ARRAYS_H
#define KALVEX_FOUNDATION_BASE_INT_ARRAYS_H

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace base {

template <class T>
concept Word32 = std::integral<T> && sizeof(T) == 4;

// The two ranges must not overlap.
template <Word32 Word>
inline void copyInts(Word* destination, const Word* source, size_t n) {
    if (n != 0) memcpy(destination, source, n * sizeof(Word));
}

template <Word32 Word>
inline void fillInts(Word* array, size_t n, std::type_identity_t<Word> value) {
    for (size_t i = 0; i < n; ++i)
        array[i] = value;
}

// True for the same pointer (even when n is 0); false when exactly one of them is null.
template <Word32 Word>
inline bool equalInts(const Word* a, const Word* b, size_t n) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return n == 0 || memcmp(a, b, n * sizeof(Word)) == 0;
}

// 0 exactly when all n words equal the value.
template <Word32 Word>
inline uint32_t intsDiffer(const Word* array, size_t n, std::type_identity_t<Word> value) {
    uint32_t difference = 0;
    for (size_t i = 0; i < n; ++i)
        difference |= static_cast<uint32_t>(array[i] ^ value);
    return difference;
}

// Ascending unsigned order, in place.
void sortUnsigned(uint32_t* array, size_t n);

// Fills the array from the C library's random-number function (test data only).
void randomFill(uint32_t* array, size_t n);

}  // namespace base

#endif
