// Bit strings: arrays of 32-bit words in which bit k is bit (k mod 32) of word (k div 32), bit 0
// being the least significant. They mark clocks or processes.
#ifndef KALVEX_FOUNDATION_BASE_BIT_STRING_H
#define KALVEX_FOUNDATION_BASE_BIT_STRING_H

#include <cstddef>
#include <cstdint>

namespace base {

inline bool testBit(const uint32_t* bits, size_t k) noexcept {
    return (bits[k >> 5] >> (k & 31)) & 1u;
}
inline void setBit(uint32_t* bits, size_t k) noexcept {
    bits[k >> 5] |= 1u << (k & 31);
}
inline void clearBit(uint32_t* bits, size_t k) noexcept {
    bits[k >> 5] &= ~(1u << (k & 31));
}

// Numbers the set bits of the n-word string 0, 1, 2 ... in increasing bit order, writing the number
// of bit k into table[k] (the table has 32 n entries; entries of clear bits are left alone).
// Returns the number of set bits.
size_t bitsToIndices(const uint32_t* bits, size_t n, uint32_t* table);

// True when the table numbers the set bits as bitsToIndices writes it and count is their number.
bool checkBitIndices(const uint32_t* bits, size_t n, const uint32_t* table, size_t count);

// Test data: fills the string with random words ORed with the mask, then keeps exactly `wanted`
// set bits: the lowest set bits are kept word by word and missing bits are set at the lowest clear
// positions.
void randomBits(uint32_t* bits, size_t n, size_t wanted, uint32_t mask);

// Moves every set bit at or above the position to the highest clear positions below it, going
// down; returns how many bits found no free position.
size_t packBitsBelow(uint32_t* bits, size_t n, size_t position);

}  // namespace base

#endif
