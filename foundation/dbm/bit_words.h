// Sets of clocks for the zone kernels: base bit strings (bit k is bit k % 32 of word k / 32) of one
// bit per clock.
#ifndef KALVEX_FOUNDATION_DBM_BIT_WORDS_H
#define KALVEX_FOUNDATION_DBM_BIT_WORDS_H

#include <cstdint>

#include "foundation/base/bit_string.h"
#include "foundation/base/int_arrays.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

constexpr uint32_t wordsForBits(uint32_t bits) noexcept {
    return (bits + 31) / 32;
}

// An empty set of the clocks of a dimension, on the stack up to 256 clocks: the pivots a kernel has
// touched and closes through afterwards.
class ClockSet {
  public:
    explicit ClockSet(uint32_t dim) : words_(wordsForBits(dim)) {
        base::fillInts(words_.data(), wordsForBits(dim), 0u);
    }

    void add(uint32_t clock) noexcept { base::setBit(words_.data(), clock); }
    const uint32_t* data() noexcept { return words_.data(); }

  private:
    ScratchBuffer<uint32_t, 8> words_;
};

}  // namespace dbm

#endif
