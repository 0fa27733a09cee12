// Delay, past, freeing, resets, assignments, weakening, strengthening and clock exchanges on bare DBMs.
#include "foundation/dbm/dbm_transformations.h"

#include <cassert>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

// Only column 0 changes. All clocks advance by the same amount, so their differences stay valid,
// and the lower bounds in row 0 still hold for later points.
void up(RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 1; i < dim; ++i)
        dbm[i * dim] = infinity;
}

// A difference between a running and a stopped clock can only grow, so just that direction is
// dropped. With dim 3 and clock 2 stopped, entries (1,0) and (1,2) become infinity, while (2,0)
// and (2,1) keep their bounds.
void upStop(RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        if (base::testBit(stopped, i)) {
            // Running clocks move away from the stopped one.
            for (uint32_t j = 1; j < dim; ++j) {
                if (j != i && !base::testBit(stopped, j)) dbm[j * dim + i] = infinity;
            }
        } else {
            dbm[i * dim] = infinity;
        }
    }
}

// Only row 0 is written and only rows 1 and up are read for the new minimum, so the order of the
// columns does not matter. Example with dim 3: x1 >= 3 and x2 - x1 <= -2 (raw -3). Going back in
// time lowers x1 to 2, not to 0, because x2 would otherwise become negative; the loop finds raw -3
// as the minimum of column 1.
void down(RawBound* dbm, uint32_t dim, uint32_t firstClock) noexcept {
    for (uint32_t j = firstClock; j < dim; ++j) {
        // This clock has no lower bound above 0, so there is nothing to relax.
        if (dbm[j] >= lessEqualZero) continue;
        // Every clock stays >= 0: x_j >= x_j - x_i >= -D[i][j].
        RawBound lowest = lessEqualZero;
        for (uint32_t i = 1; i < dim; ++i) {
            RawBound bound = dbm[i * dim + j];
            lowest = bound < lowest ? bound : lowest;
        }
        dbm[j] = lowest;
    }
}

void downStop(RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept {
    if (dim < 2) return;
    for (uint32_t i = 1; i < dim; ++i) {
        // First every running clock is allowed down to 0. The next loop takes back what the
        // differences between running clocks forbid, and needs all of these entries relaxed
        // beforehand.
        if (!base::testBit(stopped, i) && dbm[i] < lessEqualZero) dbm[i] = lessEqualZero;
    }
    for (uint32_t i = 1; i < dim; ++i) {
        if (base::testBit(stopped, i)) continue;
        for (uint32_t k = 1; k < dim; ++k) {
            if (base::testBit(stopped, k)) continue;
            // Stopped clocks are left out of this minimum: a running clock may move away from
            // them, so their old differences no longer limit it.
            RawBound fromK = dbm[k * dim + i];
            if (fromK == infinity) continue;
            RawBound throughK = addBounds(dbm[k], fromK);
            if (throughK < dbm[i]) dbm[i] = throughK;
        }
        // This must follow the loop above, since it uses the final lower bound of clock i. Once
        // x_i can go back while x_k stands still, x_k - x_i is limited only by the upper bound of
        // x_k and the lower bound of x_i: x_k <= 5 and x_i >= 2 give x_k - x_i <= 3.
        for (uint32_t k = 1; k < dim; ++k) {
            if (!base::testBit(stopped, k)) continue;
            RawBound upperK = dbm[k * dim];
            dbm[k * dim + i] = upperK == infinity ? infinity : addBounds(upperK, dbm[i]);
        }
    }
}

// As x may now be any value from 0 up, x_i - x is at most the upper bound of x_i, which is why
// column x becomes a copy of column 0. For i = 0 this copies (0,0), that is x >= 0. The diagonal
// entry of x is skipped and must keep its <=0.
void freeClock(RawBound* dbm, uint32_t dim, uint32_t x) noexcept {
    RawBound* rowX = dbm + x * dim;
    for (uint32_t i = 0; i < dim; ++i) {
        if (i == x) continue;
        rowX[i] = infinity;
        dbm[i * dim + x] = dbm[i * dim];
    }
}

void freeUpper(RawBound* dbm, uint32_t dim, uint32_t x) noexcept {
    RawBound* rowX = dbm + x * dim;
    for (uint32_t i = 0; i < dim; ++i) {
        if (i != x) rowX[i] = infinity;
    }
}

// Row x stays, so the upper bound of x survives. Row 0 takes the value of (0,0), which is the
// constraint x >= 0.
void freeLower(RawBound* dbm, uint32_t dim, uint32_t x) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        if (i != x) dbm[i * dim + x] = dbm[i * dim];
    }
}

void freeAllUpper(RawBound* dbm, uint32_t dim) noexcept {
    // The fill runs over the diagonal as well, and the loop after it puts those entries back. With
    // dim 3 it sets positions 3 to 8, then restores 4 and 8.
    for (uint32_t p = dim; p < dim * dim; ++p)
        dbm[p] = infinity;
    for (uint32_t i = 1; i < dim; ++i)
        dbm[i * dim + i] = lessEqualZero;
}

bool isFreeAllUpper(const RawBound* dbm, uint32_t dim) noexcept {
    if (dim == 0) return true;
    if (dbm[0] != lessEqualZero) return false;
    if (dim < 2) return true;
    if (dbm[dim] != infinity) return false;
    for (uint32_t i = 1; i < dim; ++i) {
        uint32_t diagonal = i * dim + i;
        if (dbm[diagonal] != lessEqualZero) return false;
        // Walks from one diagonal entry to the next, so that the entries between them form one
        // range. With dim 3, position 3 is tested above, then diagonal 4, positions 5 to 7 and
        // diagonal 8; after the last diagonal the range is empty.
        uint32_t next = i + 1 < dim ? diagonal + dim + 1 : diagonal + 1;
        for (uint32_t p = diagonal + 1; p < next; ++p) {
            if (dbm[p] != infinity) return false;
        }
    }
    return true;
}

void freeAllLower(RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t j = 0; j < dim; ++j) {
        RawBound* row = dbm + j * dim;
        for (uint32_t i = 1; i < dim; ++i) {
            // Column 0 is the source and is not written, so the order of the entries does not
            // matter. In row 0 this leaves x_i >= 0 as the lower bound of every clock.
            if (i != j) row[i] = row[0];
        }
    }
}

uint32_t findNotFreeAllLower(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        const RawBound* row = dbm + i * dim;
        for (uint32_t j = 1; j < dim; ++j) {
            // The column is at least 1, so a hit is never 0 and cannot be confused with "none":
            // (2,1) gives 2 + 65536 = 65538. The row must fit in 16 bits.
            if (j != i && row[j] != row[0]) return i | j << 16;
        }
    }
    return 0;
}

void updateValue(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept {
    assert(x < dim && isRepresentableValue(value));
    RawBound* rowX = dbm + x * dim;
    RawBound upper = lessEqual(value);
    RawBound lower = lessEqual(-value);
    // Both bounds of x are written before the loop, because at j == x the loop computes the
    // diagonal from them as value + (-value), which is <=0 again. The other differences follow
    // from the bounds of x_j: x := 3 with x_j >= 1 gives x - x_j <= 2.
    rowX[0] = upper;
    dbm[x] = lower;
    for (uint32_t j = 1; j < dim; ++j) {
        rowX[j] = dbm[j] == infinity ? infinity : addBounds(upper, dbm[j]);
        RawBound upperJ = dbm[j * dim];
        dbm[j * dim + x] = upperJ == infinity ? infinity : addBounds(upperJ, lower);
    }
}

// Row and column x become copies of those of y. At i == y the copied entry is the diagonal of y,
// so x - y <= 0 and y - x <= 0 hold, which makes the clocks equal. Skipping i == x preserves the
// diagonal of x.
void updateClock(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y) noexcept {
    if (x == y) return;
    RawBound* rowX = dbm + x * dim;
    const RawBound* rowY = dbm + y * dim;
    for (uint32_t i = 0; i < dim; ++i) {
        if (i == x) continue;
        rowX[i] = rowY[i];
        dbm[i * dim + x] = dbm[i * dim + y];
    }
}

// Bounds on x - x_j rise by the value and those on x_j - x fall by it: adding 3 turns 2 <= x <= 5
// into 5 <= x <= 8. At j == x both shifts hit the diagonal and cancel out. A negative value is not
// clamped at 0, so the zone must already keep x >= -value.
void incrementClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept {
    assert(x < dim && isRepresentableValue(value));
    if (value == 0 || dim == 0) return;
    uint32_t shift = rawShift(value);
    RawBound* rowX = dbm + x * dim;
    for (uint32_t j = 0; j < dim; ++j) {
        rowX[j] = shiftedBound(rowX[j], shift);
        // Negating the unsigned shift wraps in a defined way, also when the value is negative.
        dbm[j * dim + x] = shiftedBound(dbm[j * dim + x], 0u - shift);
    }
}

void assignClockPlus(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y, int32_t value) noexcept {
    assert(x < dim && y < dim && isRepresentableValue(value));
    // The loop below reads row and column y while writing those of x, so they have to be different
    // clocks.
    if (x == y) {
        incrementClock(dbm, dim, x, value);
        return;
    }
    if (value == 0) {
        updateClock(dbm, dim, x, y);
        return;
    }
    uint32_t shift = rawShift(value);
    RawBound* rowX = dbm + x * dim;
    const RawBound* rowY = dbm + y * dim;
    for (uint32_t i = 0; i < dim; ++i) {
        rowX[i] = shiftedBound(rowY[i], shift);
        dbm[i * dim + x] = shiftedBound(dbm[i * dim + y], 0u - shift);
    }
    // At i == x the loop fills the diagonal from entries that relate x and y, some of them
    // possibly overwritten already, so it is set again here.
    rowX[x] = lessEqualZero;
}

void weakenAll(RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t p = 1; p < dim * dim; ++p)
        dbm[p] = weakBound(dbm[p]);
}

// Each strict bound x_i - x_k < c is first relaxed to <= c, then every clock m is tried as a
// witness that the strict bound still follows from x_i - x_m and x_m - x_k. Expects a closed DBM.
void weakenColumn(RawBound* dbm, uint32_t dim, uint32_t k) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        RawBound bound = row[k];
        if (bound == infinity || isWeak(bound)) continue;
        RawBound weakened = bound | 1;
        // Has to be stored before the scan: at m == k the loop reads this very entry, and if it
        // were still strict it would act as its own witness and undo the weakening.
        row[k] = weakened;
        for (uint32_t m = 0; m < dim; ++m) {
            RawBound toM = row[m];
            RawBound fromM = dbm[m * dim + k];
            if (toM == infinity || fromM == infinity) continue;
            // The sum of the two values with the strictness of x_i - x_m.
            RawBound implied =
                static_cast<RawBound>(static_cast<uint32_t>(toM) + static_cast<uint32_t>(fromM | 1) - 1u);
            // Column k counts as non-strict, so only a strict x_i - x_m keeps the result strict.
            // For raw 2 (<1) and 5 (<=2) the sum is 2 + 5 - 1 = 6, <3, which is below the weakened
            // 7 and is restored. One witness suffices, as no sum in a closed DBM lies below the
            // old bound.
            if (implied < weakened) {
                row[k] = implied;
                break;
            }
        }
    }
}

// The mirror image of weakenColumn: row k is treated as non-strict, and the strictness of x_m -
// x_j decides.
void weakenRow(RawBound* dbm, uint32_t dim, uint32_t k) noexcept {
    RawBound* rowK = dbm + k * dim;
    for (uint32_t j = 0; j < dim; ++j) {
        RawBound bound = rowK[j];
        if (bound == infinity || isWeak(bound)) continue;
        RawBound weakened = bound | 1;
        rowK[j] = weakened;
        for (uint32_t m = 0; m < dim; ++m) {
            RawBound toJ = dbm[m * dim + j];
            RawBound fromK = rowK[m];
            if (toJ == infinity || fromK == infinity) continue;
            RawBound implied =
                static_cast<RawBound>(static_cast<uint32_t>(toJ) + static_cast<uint32_t>(fromK | 1) - 1u);
            if (implied < weakened) {
                rowK[j] = implied;
                break;
            }
        }
    }
}

namespace {

// Makes the chosen bounds of clocks 1 to dim-1 strict: entry(k) is the bound, opposite(k) the entry it
// must not contradict. One change is closed by the pair closure, several by the closure through the
// touched clocks and clock 0.
template <bool upperBounds>
bool strictBounds(RawBound* dbm, uint32_t dim) {
    if (dim < 2) return true;
    ClockSet touched(dim);
    uint32_t changed = 0;
    uint32_t lastClock = 0;
    for (uint32_t k = 1; k < dim; ++k) {
        RawBound& entry = upperBounds ? dbm[k * dim] : dbm[k];
        // An infinite upper bound is encoded as strict and is therefore skipped here, so it stays
        // infinity.
        if (isStrict(entry)) continue;
        entry &= ~1;
        RawBound opposite = upperBounds ? dbm[k] : dbm[k * dim];
        // Tests whether the new strict bound excludes all that the opposite one allows. For x = 3,
        // the upper bound becomes x < 3, its negation is x >= 3, and the lower bound x >= 3 lies
        // within that, so the zone is empty.
        if (negateBound(entry) >= opposite) {
            // Raw -1 is <=-1, a negative diagonal entry that marks the DBM as empty. Bounds
            // already made strict are not restored, so the matrix is of no further use as a zone.
            dbm[0] = -1;
            return false;
        }
        touched.add(k);
        lastClock = k;
        ++changed;
    }
    if (changed >= 2) {
        touched.add(0);
        return closureMarked(dbm, dim, touched.data());
    }
    // With dim 2 there is no third clock through which a tighter bound could propagate, so the
    // result is closed as it stands. Otherwise the pair passed is the row and column of the one
    // changed entry.
    if (changed == 1 && dim != 2) {
        if (upperBounds) {
            closurePair(dbm, dim, lastClock, 0);
        } else {
            closurePair(dbm, dim, 0, lastClock);
        }
    }
    return true;
}

}  // namespace

bool strictLowerBounds(RawBound* dbm, uint32_t dim) {
    return strictBounds<false>(dbm, dim);
}

bool strictUpperBounds(RawBound* dbm, uint32_t dim) {
    return strictBounds<true>(dbm, dim);
}

// Swapping whole columns and then whole rows also moves the crossing entries correctly: (x,y) goes
// to (x,x) in the first pass and to (y,x) in the second. Nothing changes when x == y.
void swapClocks(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        RawBound entry = row[x];
        row[x] = row[y];
        row[y] = entry;
    }
    RawBound* rowX = dbm + x * dim;
    RawBound* rowY = dbm + y * dim;
    for (uint32_t j = 0; j < dim; ++j) {
        RawBound entry = rowX[j];
        rowX[j] = rowY[j];
        rowY[j] = entry;
    }
}

// New indices count the bits of `after` in ascending order, old ones those of `before`. With
// before = 1011 and after = 1101 in binary, bits 0, 2 and 3 get the new indices 0, 1 and 2, the
// map is 0, -1, 2 and the result is 3. Table positions of bits not in `after` are left unwritten.
uint32_t buildResizeTables(const uint32_t* before, const uint32_t* after, uint32_t words,
                           uint32_t* positionTable, int32_t* map) noexcept {
    uint32_t oldCount = 0;
    uint32_t newCount = 0;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            bool wasPresent = (before[w] >> bit) & 1;
            if ((after[w] >> bit) & 1) {
                positionTable[w * 32 + bit] = newCount;
                map[newCount] = wasPresent ? static_cast<int32_t>(oldCount) : -1;
                ++newCount;
            }
            // Counted after its use above, so that the map receives the index of this clock and
            // not of the next one.
            if (wasPresent) ++oldCount;
        }
    }
    return newCount;
}

// Index 0 is taken as the reference clock on both sides without consulting map[0]. The two
// matrices must not overlap, since source entries are read after destination entries have been
// written.
void copyMapped(RawBound* destination, const RawBound* source, uint32_t newDim, uint32_t sourceDim,
                const int32_t* map) noexcept {
    destination[0] = lessEqualZero;
    if (newDim <= 1) return;
    // New clocks start at x >= 0 and are otherwise free.
    for (uint32_t j = 1; j < newDim; ++j)
        destination[j] = map[j] < 0 ? lessEqualZero : source[map[j]];
    for (uint32_t i = 1; i < newDim; ++i) {
        RawBound* row = destination + i * newDim;
        if (map[i] < 0) {
            for (uint32_t j = 0; j < newDim; ++j)
                row[j] = infinity;
        } else {
            const RawBound* sourceRow = source + static_cast<uint32_t>(map[i]) * sourceDim;
            row[0] = sourceRow[0];
            // A new clock j is at least 0, so x_i - x_j is at most the upper bound of x_i; this
            // derived entry keeps a closed source closed.
            for (uint32_t j = 1; j < newDim; ++j)
                row[j] = map[j] < 0 ? sourceRow[0] : sourceRow[map[j]];
        }
        // Needed for new clocks, whose row was just filled with infinity up to and including the
        // diagonal.
        row[i] = lessEqualZero;
    }
}

uint32_t resize(const RawBound* source, RawBound* destination, uint32_t sourceDim, const uint32_t* before,
                const uint32_t* after, uint32_t words, uint32_t* positionTable) {
    // One entry per bit position is enough, because the new dimension cannot exceed the number of
    // bits. The destination must already have room for the square of the number of bits set in
    // `after`.
    ScratchBuffer<int32_t, 256> map(static_cast<size_t>(words) * 32);
    uint32_t newDim = buildResizeTables(before, after, words, positionTable, map.data());
    copyMapped(destination, source, newDim, sourceDim, map.data());
    return newDim;
}

}  // namespace dbm
