// Intersection of federations, and of a federation with one DBM.
//
// The intersection with a federation O = {o1, ..., on} is built as (T & o2) ... (T & on) followed by
// T & o1, each block merge-reduced (level 0) against the blocks before it; the DBMs of T are shared
// by the copies, and a shared DBM that includes the argument is replaced by the argument's own DBM
// instead of a copy.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_INTERSECTION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_INTERSECTION_H

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// An empty argument empties the federation (its dimension kept); the federation's own body leaves it
// unchanged.
fed_t& operator&=(fed_t& federation, const fed_t& other);
fed_t& operator&=(fed_t& federation, const matrix_t& other);
// A raw DBM of the federation's dimension.
fed_t& operator&=(fed_t& federation, const RawBound* other);

}  // namespace dbm

#endif
