// Kernels on bare difference bound matrices.
//
// A DBM of dimension dim bounds the differences between dim clocks, clock 0 being the reference clock
// that is always 0. It is dim * dim raw bounds stored row by row: entry (i, j), at i * dim + j, bounds
// x_i - x_j, so row 0 holds the lower bounds of the clocks and column 0 their upper bounds. A closed
// DBM is one where no entry can be tightened by a path through a third clock; it is empty when a
// diagonal entry is below (<=,0).
//
// The kernels work in place on a pointer and a dimension and report an empty result by returning
// false. They keep their scratch sets on the stack; only beyond 256 clocks does a kernel take them
// from a reused per-thread arena, whose growth is the one way a kernel not marked noexcept can throw
// (std::bad_alloc). Nothing of an empty result is defined except where a kernel's comment says so:
// the full closure, for one, writes -1 into entry (0,0). Unless said otherwise, an input must
// be a closed, non-empty DBM and clock indices must be below dim. Bit sets of clocks hold one bit per
// clock, 32 clocks a word, lowest bit first, (dim + 31) / 32 words.
#ifndef KALVEX_FOUNDATION_DBM_DBM_H
#define KALVEX_FOUNDATION_DBM_DBM_H

#include <cstdint>

#include "foundation/dbm/raw_bound.h"

namespace dbm {

// The constraint x_i - x_j bounded by `value`.
struct ClockConstraint {
    uint32_t i;
    uint32_t j;
    RawBound value;
};

// How one zone compares with another; the codes are bit sets (Equal is Superset and Subset).
enum Relation : uint32_t { Different = 0, Superset = 1, Subset = 2, Equal = 3 };

// "Different", "Superset", "Subset", "Equal", or "Error" for any other code.
const char* relationName(uint32_t relation) noexcept;

// The zone of all non-negative valuations: row 0 all (<=,0), diagonal (<=,0), everything else infinity.
void setInit(RawBound* dbm, uint32_t dim) noexcept;

// Closure family. Each is O(dim^2) per pivot; a row whose entry in the pivot column is infinite is
// skipped.

// Floyd-Warshall over every pivot; stops at the first negative diagonal entry. O(dim^3).
bool closure(RawBound* dbm, uint32_t dim) noexcept;
// Restores closure after entry (i, j) alone was tightened in a closed DBM (callers use it for
// dim >= 3 only). No emptiness test: the caller has compared the entry with its opposite. O(dim^2).
void closurePair(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) noexcept;
// One closure step through pivot k; false (and -1 in (0,0)) when a diagonal entry goes negative.
bool closureThrough(RawBound* dbm, uint32_t dim, uint32_t k) noexcept;
// Closure steps through the clocks marked in the bit set, in increasing order; false when empty
// (without writing the mark).
bool closureMarked(RawBound* dbm, uint32_t dim, const uint32_t* pivots) noexcept;
// Closure steps through every pivot except those whose entries in both bound vectors are noBound; no
// emptiness test.
void closureBoundedPivots(RawBound* dbm, uint32_t dim, const int32_t* boundsA,
                          const int32_t* boundsB) noexcept;

// Closedness and validity; these accept any matrix.
bool checkClosed(const RawBound* dbm, uint32_t dim) noexcept;
// Closed, no diagonal entry below (<=,0) and no entry of row 0 above (<=,0).
bool checkValid(const RawBound* dbm, uint32_t dim) noexcept;
bool diagonalAtMostZero(const RawBound* dbm, uint32_t dim) noexcept;
bool hasNegativeDiagonal(const RawBound* dbm, uint32_t dim) noexcept;

// Constraining. An unchanged entry costs nothing, one changed entry a pair closure, several a closure
// through the touched clocks.

// Adds x_i - x_j bounded by `bound` and re-closes.
bool constrain(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound) noexcept;
// Adds the constraint without closing and marks i and j in `touched`; false when it contradicts the
// opposite entry. The caller closes later (closureMarked over `touched`).
bool constrainMarking(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound,
                      uint32_t* touched) noexcept;
bool constrainAll(RawBound* dbm, uint32_t dim, const ClockConstraint* constraints, uint32_t n);
// As constrainAll, the clock indices of the constraints first mapped through `indexTable`.
bool constrainAllIndexed(RawBound* dbm, uint32_t dim, const uint32_t* indexTable,
                         const ClockConstraint* constraints, uint32_t n);
// Restricts clock x to equal `value` (a representable value) and re-closes.
bool constrainToValue(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept;

// dbm becomes its intersection with `other`, closed.
bool intersect(RawBound* dbm, const RawBound* other, uint32_t dim);
// result becomes the closed intersection of a and b with every finite bound made non-strict: whether
// the closures of two zones touch. result may be a, b or another matrix.
bool intersectRelaxed(RawBound* result, const RawBound* a, const RawBound* b, uint32_t dim);
// False exactly when some pair of opposite entries of a and b contradict each other.
bool intersects(const RawBound* a, const RawBound* b, uint32_t dim) noexcept;

// Inclusion, entrywise over positions 1 to dim*dim - 2 (entry (0,0) and the last diagonal entry are
// not compared). The same pointer twice is Equal without reading it.
Relation relation(const RawBound* a, const RawBound* b, uint32_t dim) noexcept;
bool isSubsetEq(const RawBound* a, const RawBound* b, uint32_t dim) noexcept;
// dbm becomes the entrywise maximum of dbm and other (closed when both are).
void convexUnion(RawBound* dbm, const RawBound* other, uint32_t dim) noexcept;

// Point tests; valuation[0] is the reference clock's value.
bool containsPoint(const int32_t* valuation, const RawBound* dbm, uint32_t dim) noexcept;
// The same on doubles, with a tolerance of 1e-14.
bool containsRealPoint(const double* valuation, const RawBound* dbm, uint32_t dim) noexcept;

// Shape tests.
bool containsZero(const RawBound* dbm, uint32_t dim) noexcept;
bool isInitZone(const RawBound* dbm, uint32_t dim) noexcept;
bool hasNoUpperBounds(const RawBound* dbm, uint32_t dim) noexcept;
// Some valuation may let time pass for ever within the DBM while the clocks in `stopped` (a bit string)
// stand still: no other clock is bounded, alone or above a stopped clock. Without stopped clocks this
// is hasNoUpperBounds.
bool letsTimeDiverge(const RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept;

}  // namespace dbm

#endif
