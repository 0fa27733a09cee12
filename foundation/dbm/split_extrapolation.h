// Extrapolation that does not cross difference constraints.
//
// Max-bounds extrapolation drops a difference bound x_i - x_j once the clocks pass their maximal
// constants, which is unsound when the model compares x_i - x_j itself. The split extrapolation first
// cuts every DBM so that it lies on one side of each such constraint, extrapolates each fragment, and
// cuts it back to its side: the result still tells every constraint's two sides apart.
#ifndef KALVEX_FOUNDATION_DBM_SPLIT_EXTRAPOLATION_H
#define KALVEX_FOUNDATION_DBM_SPLIT_EXTRAPOLATION_H

#include <cstdint>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"

namespace dbm {

// Extrapolates the federation in place by the maximal constants (one plain value per clock, noBound
// for a clock without constant), keeping the side of every difference constraint in [first, last);
// ends with merge-reduction at level 0. Unshares the federation first (a shared list is reversed).
void splitExtrapolate(fed_t& federation, const ClockConstraint* first, const ClockConstraint* last,
                      const int32_t* maxBounds);

}  // namespace dbm

#endif
