// Transformations of bare DBMs other than adding constraints: delay and past (also with stopped
// clocks), freeing clocks or their bounds, resets and clock assignments, weakening and strengthening
// of bounds, exchanging clocks and moving a DBM to another set of clocks.
//
// Like the kernels of dbm.h they work in place and keep their scratch on the stack (or, for very
// large dimensions, on the reused arena of scratch_buffer.h).
// Only strictLowerBounds and strictUpperBounds can make a zone empty, which they report by returning
// false. None of them closes its result unless said so; for a closed input every result below is
// closed except after the weakening operations. Integer arguments are plain values, not raw bounds,
// and must be representable (see raw_bound.h); the shifted results are not tested for overflow.
#ifndef KALVEX_FOUNDATION_DBM_DBM_TRANSFORMATIONS_H
#define KALVEX_FOUNDATION_DBM_DBM_TRANSFORMATIONS_H

#include <cstdint>

#include "foundation/dbm/raw_bound.h"

namespace dbm {

// Delay: every upper bound becomes infinity. O(dim).
void up(RawBound* dbm, uint32_t dim) noexcept;
// Delay in which the clocks of the `stopped` bit set do not advance.
void upStop(RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept;
// Past for the clocks firstClock to dim-1 (1 for the whole zone), keeping every clock >= 0. O(dim^2).
void down(RawBound* dbm, uint32_t dim, uint32_t firstClock) noexcept;
// Past in which the stopped clocks do not move.
void downStop(RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept;

// Removes every constraint on x except x >= 0.
void freeClock(RawBound* dbm, uint32_t dim, uint32_t x) noexcept;
// Removes the upper bound of x and every difference x - y.
void freeUpper(RawBound* dbm, uint32_t dim, uint32_t x) noexcept;
// Removes the lower bound of x (x >= 0 stays) and every difference y - x.
void freeLower(RawBound* dbm, uint32_t dim, uint32_t x) noexcept;
// Removes every upper bound and difference, keeping row 0.
void freeAllUpper(RawBound* dbm, uint32_t dim) noexcept;
// True when the DBM already has the shape freeAllUpper gives (row 0 beyond (0,0) is not looked at).
bool isFreeAllUpper(const RawBound* dbm, uint32_t dim) noexcept;
// Every entry (j, i), i >= 1, i != j, becomes (j, 0).
void freeAllLower(RawBound* dbm, uint32_t dim) noexcept;
// The first (row, column) that freeAllLower would change, as row | column << 16; 0 when none.
uint32_t findNotFreeAllLower(const RawBound* dbm, uint32_t dim) noexcept;

// x := value.
void updateValue(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept;
// x := y.
void updateClock(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y) noexcept;
// x := x + value.
void incrementClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept;
// x := y + value.
void assignClockPlus(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y, int32_t value) noexcept;

// Every strict finite bound becomes non-strict.
void weakenAll(RawBound* dbm, uint32_t dim) noexcept;
// Strict bounds x_i - x_k (column) or x_k - x_j (row) become non-strict unless implied strictly through
// another clock.
void weakenColumn(RawBound* dbm, uint32_t dim, uint32_t k) noexcept;
void weakenRow(RawBound* dbm, uint32_t dim, uint32_t k) noexcept;
// Every non-strict lower bound (or finite upper bound) becomes strict, then re-closes; false when
// that empties the zone.
bool strictLowerBounds(RawBound* dbm, uint32_t dim);
bool strictUpperBounds(RawBound* dbm, uint32_t dim);

// Exchanges clocks x and y (rows and columns).
void swapClocks(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y) noexcept;

// Moving a DBM to another set of clocks, given as the bit strings `before` and `after` of `words`
// words each. positionTable has one entry per bit position; for each bit set in `after` it receives
// the new index of that clock. map has one entry per new clock: its old index, or -1 for a new clock.
// Returns the new dimension.
uint32_t buildResizeTables(const uint32_t* before, const uint32_t* after, uint32_t words,
                           uint32_t* positionTable, int32_t* map) noexcept;
// Copies `source` (sourceDim) into `destination` (newDim * newDim entries) through the map: kept
// clocks keep their constraints, new clocks are only >= 0.
void copyMapped(RawBound* destination, const RawBound* source, uint32_t newDim, uint32_t sourceDim,
                const int32_t* map) noexcept;
// buildResizeTables into a scratch map, then copyMapped; returns the new dimension.
uint32_t resize(const RawBound* source, RawBound* destination, uint32_t sourceDim, const uint32_t* before,
                const uint32_t* after, uint32_t words, uint32_t* positionTable);

}  // namespace dbm

#endif
