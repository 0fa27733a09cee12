// Transformations of federations applied DBM by DBM: constraints, delay and past, resets and clock
// updates, extrapolations, weakening and opening of bounds, and moving to another set of clocks.
//
// Each operation settles its trivial cases (an empty federation, an update that changes nothing)
// without touching the body; otherwise it unshares the body, which reverses a shared list, and runs
// the copy-on-write operation of matrix_t on every DBM, so a DBM shared with other federations is
// copied only when it changes (the extrapolations, incrementClock, openUpperBounds, the stopped-clock
// forms and the strict-bound operations always copy). DBMs that become empty leave the list in the
// same pass; the operations that can empty a DBM return whether the federation is still non-empty.
// Clock indices, bound vectors and tables are trusted to match the dimension.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_TRANSFORMATIONS_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_TRANSFORMATIONS_H

#include <cstdint>
#include <span>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// Constraints.
bool constrain(fed_t& federation, uint32_t i, uint32_t j, RawBound bound);
bool constrainToValue(fed_t& federation, uint32_t clock, int32_t value);
// A single constraint takes the path of constrain (pair closure instead of marked closure).
bool constrainAll(fed_t& federation, const ClockConstraint* constraints, uint32_t n);
// The clock indices of the constraints are first mapped through the table.
bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable, const ClockConstraint* constraints,
                         uint32_t n);
bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable, const ClockConstraint* first,
                         const ClockConstraint* last);
bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable,
                         std::span<const ClockConstraint> constraints);

// Delay and past; `stopped` is a bit string of clocks that do not advance, or null.
void up(fed_t& federation);
void down(fed_t& federation);
void upStop(fed_t& federation, const uint32_t* stopped);
void downStop(fed_t& federation, const uint32_t* stopped);

// Resets and clock updates.
void updateValue(fed_t& federation, uint32_t clock, int32_t value);
void freeClock(fed_t& federation, uint32_t clock);
void freeUpper(fed_t& federation, uint32_t clock);
void freeLower(fed_t& federation, uint32_t clock);
void freeAllUpper(fed_t& federation);
void freeAllLower(fed_t& federation);
// x := y; nothing at all (not even unsharing) when x == y.
void updateClock(fed_t& federation, uint32_t target, uint32_t source);
// x := y + value; with value 0 as updateClock, with x == y as incrementClock.
void update(fed_t& federation, uint32_t target, uint32_t source, int32_t value);
// x := x + value; nothing when value is 0.
void incrementClock(fed_t& federation, uint32_t clock, int32_t value);
void swapClocks(fed_t& federation, uint32_t x, uint32_t y);

// Extrapolations (bound vectors of dim plain values, noBound for a clock without bound).
void extrapolateMaxBounds(fed_t& federation, const int32_t* maxBounds);
void extrapolateMaxBoundsWithDiagonals(fed_t& federation, const int32_t* maxBounds);
void extrapolateLUBounds(fed_t& federation, const int32_t* lowerBounds, const int32_t* upperBounds);
void extrapolateLUBoundsWithDiagonals(fed_t& federation, const int32_t* lowerBounds,
                                      const int32_t* upperBounds);
// The region above the maximal bounds and above the federation's strongest lower bounds: a DBM with
// lower bounds only. The clocks in `stopped` (a bit string, or null) stay within the federation's
// weakest bounds on them instead. The federation does not change.
matrix_t beyondMaxBounds(const fed_t& federation, const int32_t* maxBounds, const uint32_t* stopped);

// Weakening and opening of bounds.
bool strictUpperBounds(fed_t& federation);
bool strictLowerBounds(fed_t& federation);
void weakenAll(fed_t& federation);
void weakenColumn(fed_t& federation, uint32_t clock);
void weakenRow(fed_t& federation, uint32_t clock);
// Every finite upper bound x <= c or x < c becomes x < c + 1.
void openUpperBounds(fed_t& federation);
// Every DBM is kept and also added in its opened form (matrix_t::openBounds): the opened DBMs in list
// order, followed by the originals in reverse order.
void addOpenBounds(fed_t& federation);

// Moves the federation to another set of clocks given as bit strings of `words` words; the table
// receives the new index of every clock of the new set (entry 0 only when one clock remains).
void resize(fed_t& federation, const uint32_t* oldClocks, const uint32_t* newClocks, uint32_t words,
            uint32_t* table);
// Moves every DBM to newDim clocks; map[i] is the old index of new clock i, or -1 for a new clock.
void copyMapped(fed_t& federation, const int32_t* map, uint32_t newDim);

// The side of x_i - x_j bounded by `bound` that the node's DBM meets: the constraint itself, or its
// negation (j, i, complement) when the DBM is empty or lies wholly outside it.
ClockConstraint constraintSide(const FedNode* node, const ClockConstraint& constraint);
// D[i][j] = bound, closed again by the pair closure (dim >= 3).
void setEntryAndClose(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound) noexcept;

}  // namespace dbm

#endif
