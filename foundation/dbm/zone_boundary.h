// Boundary facets of federations: where some clock sits on a non-strict upper (lower) bound of a DBM
// and the point is not inside the federation with its upper (lower) bounds made strict, so that the
// clock cannot move further up (down) inside the federation.
#ifndef KALVEX_FOUNDATION_DBM_ZONE_BOUNDARY_H
#define KALVEX_FOUNDATION_DBM_ZONE_BOUNDARY_H

#include "foundation/dbm/federation.h"

namespace dbm {

// The points of the federation where some clock equals a non-strict upper bound of some DBM and that
// lie in no DBM with its upper bounds made strict. An empty federation gives itself; dimension 1 the
// empty federation.
fed_t upperBoundary(const fed_t& federation);
// The same with lower bounds; an empty federation and one of dimension 1 give themselves.
fed_t lowerBoundary(const fed_t& federation);

}  // namespace dbm

#endif
