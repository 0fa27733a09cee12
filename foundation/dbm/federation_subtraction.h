// Subtraction of DBMs from federations and from single DBMs.
//
// Subtracting a DBM C from a DBM D splits D along the constraints of C's minimal graph that cut it:
// each chosen constraint of C yields one piece of D outside it, and D itself is cut to the inside
// before the next constraint is chosen. The pieces are pairwise disjoint, closed and non-empty, and
// come newest first. DBMs of a federation that C does not meet are kept as they are, but are relinked
// one by one in front of the result, so they end up in the reverse of their order in the (unshared)
// list. Subtraction does not merge the pieces; mergeReduce does.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_SUBTRACTION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_SUBTRACTION_H

#include <cstdint>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// The federation minus a closed, non-empty DBM of its dimension (raw bounds that must not belong to
// a DBM of this federation).
fed_t& operator-=(fed_t& federation, const RawBound* subtrahend);
fed_t& operator-=(fed_t& federation, const matrix_t& subtrahend);
// Subtracts the other federation's DBMs in its list order, stopping as soon as nothing is left.
fed_t& operator-=(fed_t& federation, const fed_t& other);

// A minus C as a new federation, for raw DBMs of one dimension.
fed_t rawDifference(const RawBound* a, const RawBound* c, uint32_t dim);
// The DBM minus another, as a new federation.
fed_t operator-(const matrix_t& minuend, const RawBound* subtrahend);
fed_t operator-(const matrix_t& minuend, const matrix_t& subtrahend);

}  // namespace dbm

#endif
