/*
 * Numbers, checks, generates and compacts the set bits of word arrays. The numbering and its check
 * walk the bits in the same rising order, while the two functions that rewrite a string carry a
 * count of bits still to be placed.
 */
#include "foundation/base/bit_string.h"

#include <bit>
#include <cstdlib>

namespace base {
namespace {

// The word without all but its `keep` lowest set bits.
uint32_t keepLowestSetBits(uint32_t word, size_t keep) {
    uint32_t kept = 0;
    for (; keep > 0 && word != 0; --keep) {
        // ANDing a word with its two's complement leaves the lowest set bit: 12 gives 4, and the
        // XOR then leaves 8.
        uint32_t lowest = word & (~word + 1u);
        kept |= lowest;
        word ^= lowest;
    }
    return kept;
}

}  // namespace

size_t bitsToIndices(const uint32_t* bits, size_t n, uint32_t* table) {
    uint32_t next = 0;
    for (size_t w = 0; w < n; ++w) {
        // Each pass drops the lowest set bit, so 0b1010 in word 0 writes table[1] = 0 and table[3]
        // = 1.
        for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
            table[w * 32 + static_cast<size_t>(std::countr_zero(word))] = next++;
        }
    }
    return next;
}

bool checkBitIndices(const uint32_t* bits, size_t n, const uint32_t* table, size_t count) {
    uint32_t next = 0;
    for (size_t k = 0; k < n * 32; ++k) {
        if (testBit(bits, k) && table[k] != next++) return false;
    }
    return next == count;
}

void randomBits(uint32_t* bits, size_t n, size_t wanted, uint32_t mask) {
    size_t stillWanted = wanted;
    for (size_t w = 0; w < n; ++w) {
        uint32_t word = static_cast<uint32_t>(rand()) | mask;
        size_t present = static_cast<size_t>(std::popcount(word));
        // Once nothing is wanted, later words become 0, mask bits included.
        if (present > stillWanted) word = keepLowestSetBits(word, stillWanted);
        bits[w] = word;
        stillWanted -= static_cast<size_t>(std::popcount(word));
    }
    for (size_t k = 0; stillWanted > 0 && k < n * 32; ++k) {
        if (!testBit(bits, k)) {
            setBit(bits, k);
            --stillWanted;
        }
    }
}

size_t packBitsBelow(uint32_t* bits, size_t n, size_t position) {
    size_t end = n * 32;
    size_t toMove = 0;
    for (size_t k = position; k < end; ++k) {
        if (testBit(bits, k)) {
            clearBit(bits, k);
            ++toMove;
        }
    }
    // k is one above the tested bit, so the unsigned counter ends at 0 without wrapping. With
    // position 4, bits 5 and 6 move to 3 and 2 if those are clear.
    for (size_t k = position < end ? position : end; toMove > 0 && k > 0; --k) {
        if (!testBit(bits, k - 1)) {
            setBit(bits, k - 1);
            --toMove;
        }
    }
    return toMove;
}

}  // namespace base
