// Merge-reduction: fewer DBMs for the same union.
//
// Pairs of DBMs are compared in list order, the later one against every earlier one. A DBM inside
// another is removed (of two equal DBMs the later one). Two DBMs that touch and agree on enough
// columns are candidates for a merge: they are replaced by their convex hull when the hull adds no
// valuation outside the pair (level 0), or outside the pair and the rest of the federation (level 1
// by inclusion in single DBMs, level 2 and above by subtraction). The union never changes.
//
// Merge-reduction rewrites the body in place without unsharing it: every federation sharing the
// body sees the reduced list.
#ifndef KALVEX_FOUNDATION_DBM_MERGE_REDUCE_H
#define KALVEX_FOUNDATION_DBM_MERGE_REDUCE_H

#include <cstdint>

#include "foundation/dbm/federation.h"

namespace dbm {

// Compares only pairs whose later DBM lies after position `start` (positions count from 1 in list
// order), so a caller that appended DBMs to a reduced list reduces only against the new ones.
void mergeReduce(fed_t& federation, uint32_t start, uint32_t level);

// Level 0 takes a pair as merge candidate only when it agrees on at least dim - 2 columns (strict,
// the default) instead of one; the other levels always require one.
void setStrictMergeCandidates(bool strict) noexcept;
bool strictMergeCandidates() noexcept;

}  // namespace dbm

#endif
