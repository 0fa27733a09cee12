// Simplifications that shrink the list of a federation without changing its union.
//
// They are heavier than merge-reduction and look at groups of DBMs instead of pairs: the complement
// of the convex hull, hulls grown around one DBM, and clusters of DBMs that touch. Like
// merge-reduction they rewrite the body in place without unsharing it, so every federation sharing
// the body sees the new list, whose union is the same.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_SIMPLIFICATION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_SIMPLIFICATION_H

#include "foundation/dbm/federation.h"

namespace dbm {

// Rebuilds the federation as its convex hull minus the hull's complement when that gives fewer DBMs.
// Gives up, leaving the federation exactly as it was, when the complement has more than five DBMs per
// DBM of the federation, or more DBMs than the federation once merge-reduced.
void reduceByComplement(fed_t& federation);
// Grows a hull around each DBM from later DBMs that share bounds with it, and replaces the DBM and
// its group by the hull when the hull is exactly covered (or by a shorter cover of the group).
void mergeHullGroups(fed_t& federation);
// Splits the federation into clusters of DBMs that touch (once every bound is made non-strict) and
// applies mergeHullGroups and reduceByComplement to each.
void mergeByClusters(fed_t& federation);

}  // namespace dbm

#endif
