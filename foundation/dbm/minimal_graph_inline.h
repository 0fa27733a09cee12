// Zero-cycle classes of clocks, shared by the minimal-graph analysis and the decoder that restores
// the lower bounds the encoder left out.
#ifndef KALVEX_FOUNDATION_DBM_MINIMAL_GRAPH_INLINE_H
#define KALVEX_FOUNDATION_DBM_MINIMAL_GRAPH_INLINE_H

#include <cstdint>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm::detail {

inline constexpr uint32_t endOfClass = 0xffffffff;

// Clocks c < j are in one class when the values of (c, j) and (j, c) cancel (strictness ignored).
// Each class is represented by its smallest clock, clock 0 always first, and chains its members in
// increasing order.
class ClockClasses {
  public:
    ClockClasses(const RawBound* dbm, uint32_t dim) : storage_(2 * static_cast<size_t>(dim)) {
        next_ = storage_.data();
        representatives_ = next_ + dim;
        for (uint32_t c = 0; c < dim; ++c)
            next_[c] = 0;
        for (uint32_t c = 0; c < dim; ++c) {
            if (next_[c] != 0) continue;
            representatives_[count_++] = c;
            const RawBound* rowC = dbm + c * dim;
            uint32_t last = c;
            for (uint32_t j = c + 1; j < dim; ++j) {
                if (next_[j] == 0 && boundValue(rowC[j]) + boundValue(dbm[j * dim + c]) == 0) {
                    next_[last] = j;
                    last = j;
                }
            }
            next_[last] = endOfClass;
        }
    }

    uint32_t count() const noexcept { return count_; }
    const uint32_t* representatives() const noexcept { return representatives_; }
    // The next member of the clock's class, or endOfClass.
    uint32_t next(uint32_t clock) const noexcept { return next_[clock]; }

  private:
    // Inline room for 64 clocks.
    ScratchBuffer<uint32_t, 128> storage_;
    uint32_t* next_;
    uint32_t* representatives_;
    uint32_t count_ = 0;
};

// Sets the bit and returns 1 when it was clear.
inline uint32_t setBitCounting(uint32_t* bits, uint32_t k) noexcept {
    uint32_t wasClear = !base::testBit(bits, k);
    base::setBit(bits, k);
    return wasClear;
}

}  // namespace dbm::detail

#endif
