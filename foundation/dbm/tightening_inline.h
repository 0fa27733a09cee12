// Closing a closed DBM again after some of its entries were tightened, as cheaply as the number of
// changes allows.
#ifndef KALVEX_FOUNDATION_DBM_TIGHTENING_INLINE_H
#define KALVEX_FOUNDATION_DBM_TIGHTENING_INLINE_H

#include <cstdint>

#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/dbm.h"

namespace dbm::detail {

// Records the entries tightened so far (each already tested against its opposite entry) and closes
// once at the end: nothing for no change, the pair closure for one, the closure through the touched
// clocks for several.
class Tightening {
  public:
    explicit Tightening(uint32_t dim) : dim_(dim), touched_(dim) {}

    void record(uint32_t i, uint32_t j) noexcept {
        touched_.add(i);
        touched_.add(j);
        lastI_ = i;
        lastJ_ = j;
        ++changed_;
    }

    // False when the DBM turned out empty (several changes only).
    bool close(RawBound* dbm) noexcept {
        if (changed_ == 0) return true;
        if (changed_ == 1) {
            if (dim_ >= 3) closurePair(dbm, dim_, lastI_, lastJ_);
            return true;
        }
        return closureMarked(dbm, dim_, touched_.data());
    }

  private:
    uint32_t dim_;
    ClockSet touched_;
    uint32_t changed_ = 0;
    uint32_t lastI_ = 0;
    uint32_t lastJ_ = 0;
};

}  // namespace dbm::detail

#endif
