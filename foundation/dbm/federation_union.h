// Union and convex hull of federations, and the maintenance of their lists of DBMs.
//
// A union compares each incoming DBM with the current list only through the DBM relation, in one
// linear scan: DBMs included in the incoming one leave the list, and the incoming DBM is added at
// the head unless some DBM strictly includes it (an equal DBM is thus replaced by the incoming one).
// Joining two lists without any test puts the shorter list first.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_UNION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_UNION_H

#include <cstdint>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// Removes every DBM included in or equal to the given one (of the federation's dimension); false when
// some DBM strictly includes it. An empty handle removes nothing and gives false. Raw bounds given to
// the operations of this header must not belong to a DBM of the federation; handles may.
bool removeIncludedIn(fed_t& federation, const RawBound* matrix);
bool removeIncludedIn(fed_t& federation, const matrix_t& matrix);

// Union with inclusion removal in both directions.
fed_t& operator|=(fed_t& federation, const fed_t& other);
fed_t& operator|=(fed_t& federation, const matrix_t& matrix);
fed_t& operator|=(fed_t& federation, const RawBound* matrix);

// The federation holding only a copy of the raw DBM (of the federation's dimension).
void assign(fed_t& federation, const RawBound* matrix);

// Union that takes the DBMs of `other`, which is left empty with its dimension: DBMs included in a DBM
// of the other side are dropped first, then the lists are joined shorter first.
void unionFrom(fed_t& federation, fed_t& other);
// Joins the other list after this one (appendFrom), in front of it (prependFrom) or shorter list
// first (moveFrom), without inclusion tests; `other` is left empty with its dimension.
void appendFrom(fed_t& federation, fed_t& other);
void prependFrom(fed_t& federation, fed_t& other);
void moveFrom(fed_t& federation, fed_t& other);

// The smallest DBM including the federation, kept in the first DBM's node.
void convexHull(fed_t& federation);
// The hull of the federation and the argument.
void convexUnion(fed_t& federation, const RawBound* matrix);
void convexUnion(fed_t& federation, const matrix_t& matrix);
void convexUnion(fed_t& federation, const fed_t& other);

// The DBMs with an upper bound on some clock, and those without any, united into new federations.
fed_t boundedPart(const fed_t& federation);
fed_t unboundedPart(const fed_t& federation);

// List maintenance.

// Drops every DBM included in another (of two equal DBMs the later one), without unsharing.
void removeIncludedDBMs(fed_t& federation);
// Removes the first node holding this very handle; false when there is none.
bool removeDBM(fed_t& federation, const matrix_t& matrix);
void removeEmptyDBMs(fed_t& federation);
// matrix_t::constrainOthersToZero on every DBM, dropping those that become empty; returns the largest
// upper-bound value of clock k over the remaining DBMs, 0 when none is larger.
int32_t constrainOthersToZero(fed_t& federation, uint32_t k);
// Writes the node pointers in list order and leaves the federation empty; the caller owns the nodes.
// Returns their number.
uint32_t takeNodes(fed_t& federation, FedNode** nodes);
// The federation holds exactly the given nodes (non-empty DBMs of its dimension), in array order.
void setNodes(fed_t& federation, FedNode* const* nodes, uint32_t n);

}  // namespace dbm

#endif
