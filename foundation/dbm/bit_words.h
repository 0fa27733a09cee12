// Bit sets over 32-bit words (bit k is bit k % 32 of word k / 32): the sets of clocks and the
// minimal-graph bit matrices of the zone kernels.
#ifndef KALVEX_FOUNDATION_DBM_BIT_WORDS_H
#define KALVEX_FOUNDATION_DBM_BIT_WORDS_H

#include <cstdint>

namespace dbm {

constexpr uint32_t wordsForBits(uint32_t bits) noexcept {
    return (bits + 31) / 32;
}

inline bool testBit(const uint32_t* words, uint32_t k) noexcept {
    return (words[k >> 5] >> (k & 31)) & 1;
}
inline void setBit(uint32_t* words, uint32_t k) noexcept {
    words[k >> 5] |= 1u << (k & 31);
}
inline void clearBit(uint32_t* words, uint32_t k) noexcept {
    words[k >> 5] &= ~(1u << (k & 31));
}

inline void clearWords(uint32_t* words, uint32_t n) noexcept {
    for (uint32_t w = 0; w < n; ++w)
        words[w] = 0;
}

}  // namespace dbm

#endif
