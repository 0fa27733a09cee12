// The extrapolations that keep the symbolic state space finite.
//
// Each widens a closed DBM using the largest constants the clocks are compared with: one vector of
// maximal constants (max forms) or two vectors, L for lower-bound and U for upper-bound comparisons
// (LU forms). Vectors hold one plain value per clock; noBound marks a clock without bound, which is
// then irrelevant. The diagonal forms also drop the differences of clocks that are beyond their bound.
// A DBM is re-closed only when a finite entry of a bounded clock was removed or tightened, and the
// closure skips the pivots of unbounded clocks, whose rows and columns are already free. dim < 2 does
// nothing. O(dim^2), plus O(dim^3) when re-closed.
#ifndef KALVEX_FOUNDATION_DBM_EXTRAPOLATION_H
#define KALVEX_FOUNDATION_DBM_EXTRAPOLATION_H

#include <cstdint>

#include "foundation/dbm/raw_bound.h"

namespace dbm {

void extrapolateMaxBounds(RawBound* dbm, uint32_t dim, const int32_t* maxBounds) noexcept;
void extrapolateMaxBoundsWithDiagonals(RawBound* dbm, uint32_t dim, const int32_t* maxBounds) noexcept;
void extrapolateLUBounds(RawBound* dbm, uint32_t dim, const int32_t* lowerBounds,
                         const int32_t* upperBounds) noexcept;
void extrapolateLUBoundsWithDiagonals(RawBound* dbm, uint32_t dim, const int32_t* lowerBounds,
                                      const int32_t* upperBounds) noexcept;

}  // namespace dbm

#endif
