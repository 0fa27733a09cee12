// Delay, past, freeing, resets, strengthening, weakening and clock moves on DBM handles.
//
// A body held by this handle alone is made writable and handed to the kernel. A shared body is
// first scanned for the first entry the kernel would change, computed from the unchanged body; only
// then is it copied and the kernel run on the copy, which gives exactly the kernel's result.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "foundation/base/bit_string.h"
#include "foundation/base/int_arrays.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

namespace {

// Freeing a clock leaves its row infinite and makes its column equal to column 0: the clock may be
// any value from 0 up, so x_j - clock is bounded only as x_j - 0 is. At j = 0 the column test
// compares the clock's lower bound with the diagonal entry (<=,0).
bool freeClockChanges(const RawBound* dbm, uint32_t dim, uint32_t clock) {
    for (uint32_t j = 0; j < dim; ++j) {
        if (j == clock) continue;
        if (dbm[clock * dim + j] != infinity || dbm[j * dim + clock] != dbm[j * dim]) return true;
    }
    return false;
}

// The column half of freeClockChanges. With x_j <= 7 and x_j - clock <= 4, the second bound would
// rise to 7, so this reports a change.
bool freeLowerChanges(const RawBound* dbm, uint32_t dim, uint32_t clock) {
    for (uint32_t j = 0; j < dim; ++j) {
        if (j != clock && dbm[j * dim + clock] != dbm[j * dim]) return true;
    }
    return false;
}

// The row half of freeClockChanges: the column holds lower bounds, which freeing the upper side
// leaves alone.
bool freeUpperChanges(const RawBound* dbm, uint32_t dim, uint32_t clock) {
    for (uint32_t j = 0; j < dim; ++j) {
        if (j != clock && dbm[clock * dim + j] != infinity) return true;
    }
    return false;
}

// Whether target := source + value changes a row or column entry of target (value 0 is a plain copy).
bool assignmentChanges(const RawBound* dbm, uint32_t dim, uint32_t target, uint32_t source, int32_t value) {
    for (uint32_t j = 0; j < dim; ++j) {
        if (j == target) continue;
        // The row moves up by value and the column down by it. With value 3, a source in [2, 5]
        // has raw bounds <=5 and <=-2; the target needs <=8 and <=-5. At j = source the diagonal
        // (<=,0) turns into target - source <= 3 and its mirror.
        if (dbm[target * dim + j] != shiftedBound(dbm[source * dim + j], rawShift(value)) ||
            dbm[j * dim + target] != shiftedBound(dbm[j * dim + source], 0u - rawShift(value))) {
            return true;
        }
    }
    return false;
}

// The same test as assignmentChanges with the reference clock as source: row 0 shifted up gives
// the clock's row, column 0 shifted down gives its column. At j = 0 this demands exactly <=value
// and <=-value.
bool updateValueChanges(const RawBound* dbm, uint32_t dim, uint32_t clock, int32_t value) {
    for (uint32_t j = 0; j < dim; ++j) {
        if (j == clock) continue;
        if (dbm[clock * dim + j] != shiftedBound(dbm[j], rawShift(value)) ||
            dbm[j * dim + clock] != shiftedBound(dbm[j * dim], 0u - rawShift(value))) {
            return true;
        }
    }
    return false;
}

// A strict finite bound stays strict only when a path through a third clock implies it strictly:
// first + weak(second) - 1 carries the strictness of `first` and is below the weakened bound exactly
// then. The paths through the two ends of the bound never do, so they are not looked at.
bool strictlyImplied(RawBound weakened, RawBound first, RawBound second) {
    if (first == infinity || second == infinity) return false;
    // A weak raw bound has its low bit set, so <c is 2c and <=c is 2c + 1. For weakened <=5 (11),
    // the path <2 (4) and <=3 (7) gives 4 + 7 - 1 = 10, which is smaller, so the bound stays <5.
    // With <=2 (5) the sum is 11 and the bound does weaken. 64 bits keep the sum from overflowing.
    return int64_t{first} + int64_t{second | 1} - 1 < int64_t{weakened};
}

// Only column entries weaken, so on a path i, m, clock the first leg D[i][m] keeps its strictness
// while D[m][clock] is taken as already weakened. An entry changes when no such path holds it
// strict; one changing entry is enough to need the kernel.
bool weakenColumnChanges(const RawBound* dbm, uint32_t dim, uint32_t clock) {
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound entry = dbm[i * dim + clock];
        if (entry == infinity || isWeak(entry)) continue;
        bool implied = false;
        for (uint32_t m = 0; m < dim && !implied; ++m) {
            if (m == i || m == clock) continue;
            implied = strictlyImplied(entry | 1, dbm[i * dim + m], dbm[m * dim + clock]);
        }
        if (!implied) return true;
    }
    return false;
}

// The mirror of weakenColumnChanges: here the leg inside the weakened row is D[clock][m], so it
// goes second and the untouched D[m][j] goes first. Exchanging the arguments would read strictness
// from the wrong leg.
bool weakenRowChanges(const RawBound* dbm, uint32_t dim, uint32_t clock) {
    for (uint32_t j = 0; j < dim; ++j) {
        RawBound entry = dbm[clock * dim + j];
        if (entry == infinity || isWeak(entry)) continue;
        bool implied = false;
        for (uint32_t m = 0; m < dim && !implied; ++m) {
            if (m == j || m == clock) continue;
            implied = strictlyImplied(entry | 1, dbm[m * dim + j], dbm[clock * dim + m]);
        }
        if (!implied) return true;
    }
    return false;
}

bool hasStrictFiniteEntry(const RawBound* dbm, uint32_t dim) {
    // The first and last entries are diagonal and are left out; for dimension 1 the range is
    // empty.
    size_t end = size_t{dim} * dim - 1;
    for (size_t p = 1; p < end; ++p) {
        if (dbm[p] != infinity && isStrict(dbm[p])) return true;
    }
    return false;
}

uint32_t countBits(const uint32_t* bits, uint32_t n) {
    uint32_t count = 0;
    for (uint32_t w = 0; w < n; ++w)
        count += static_cast<uint32_t>(std::popcount(bits[w]));
    return count;
}

}  // namespace

void matrix_t::up() {
    uint32_t dim = getDimension();
    if (isShared()) {
        const RawBound* current = getMatrix();
        uint32_t i = 1;
        while (i < dim && current[i * dim] == infinity)
            ++i;
        // Every upper bound is already infinite, so delay adds nothing and the body stays shared.
        if (i >= dim) return;
    }
    dbm::up(makeWritable(), dim);
}

void matrix_t::upStop(const uint32_t* stopped) {
    dbm::upStop(makeWritable(), getDimension(), stopped);
}

void matrix_t::down() {
    uint32_t dim = getDimension();
    if (!isShared()) {
        dbm::down(makeWritable(), dim, 1);
        return;
    }
    const RawBound* current = getMatrix();
    for (uint32_t j = 1; j < dim; ++j) {
        // A raw value above (<,0) means the lower bound is already 0 and cannot be relaxed
        // further. A strict clock > 0 has raw value (<,0) itself and is still examined.
        if (current[j] > lessZero) continue;
        // After going back in time a clock keeps only the lower bound that its differences impose.
        // With x_i - x_j <= -2 and x_i >= 0, x_j stays at least 2, so a lower bound of 5 drops to
        // 2.
        RawBound lowest = lessEqualZero;
        for (uint32_t i = 1; i < dim; ++i)
            lowest = std::min(lowest, current[i * dim + j]);
        if (lowest != current[j]) {
            // Columns before j were found unchanged and column j is computed here, so the kernel
            // resumes at j + 1. The scan reads rows from 1 on and never row 0, so writing row 0
            // cannot disturb later columns.
            RawBound* past = makeWritable();
            past[j] = lowest;
            dbm::down(past, dim, j + 1);
            return;
        }
    }
}

void matrix_t::downStop(const uint32_t* stopped) {
    dbm::downStop(makeWritable(), getDimension(), stopped);
}

void matrix_t::freeClock(uint32_t clock) {
    uint32_t dim = getDimension();
    if (isShared() && !freeClockChanges(getMatrix(), dim, clock)) return;
    dbm::freeClock(makeWritable(), dim, clock);
}

void matrix_t::freeLower(uint32_t clock) {
    uint32_t dim = getDimension();
    if (isShared() && !freeLowerChanges(getMatrix(), dim, clock)) return;
    dbm::freeLower(makeWritable(), dim, clock);
}

void matrix_t::freeUpper(uint32_t clock) {
    uint32_t dim = getDimension();
    if (isShared() && !freeUpperChanges(getMatrix(), dim, clock)) return;
    dbm::freeUpper(makeWritable(), dim, clock);
}

void matrix_t::freeAllUpper() {
    uint32_t dim = getDimension();
    if (isShared() && isFreeAllUpper(getMatrix(), dim)) return;
    dbm::freeAllUpper(makeWritable(), dim);
}

void matrix_t::freeAllLower() {
    uint32_t dim = getDimension();
    if (isShared() && findNotFreeAllLower(getMatrix(), dim) == 0) return;
    dbm::freeAllLower(makeWritable(), dim);
}

void matrix_t::updateValue(uint32_t clock, int32_t value) {
    uint32_t dim = getDimension();
    if (isShared() && !updateValueChanges(getMatrix(), dim, clock, value)) return;
    dbm::updateValue(makeWritable(), dim, clock, value);
}

void matrix_t::updateClock(uint32_t target, uint32_t source) {
    uint32_t dim = getDimension();
    if (isShared() && !assignmentChanges(getMatrix(), dim, target, source, 0)) return;
    dbm::updateClock(makeWritable(), dim, target, source);
}

void matrix_t::assignClockPlus(uint32_t target, uint32_t source, int32_t value) {
    uint32_t dim = getDimension();
    if (isShared() && !assignmentChanges(getMatrix(), dim, target, source, value)) return;
    dbm::assignClockPlus(makeWritable(), dim, target, source, value);
}

// Splits the assignment by case, so that target == source with value 0 leaves the body untouched,
// interned or shared. The empty test comes first because the operations called here need a body.
void matrix_t::update(uint32_t target, uint32_t source, int32_t value) {
    if (isEmpty()) return;
    if (target != source) {
        if (value == 0) {
            updateClock(target, source);
        } else {
            assignClockPlus(target, source, value);
        }
    } else if (value != 0) {
        incrementClock(makeWritable(), getDimension(), target, value);
    }
}

bool matrix_t::strictLowerBounds() {
    if (!dbm::strictLowerBounds(makeWritable(), getDimension())) {
        // setEmpty takes the dimension from the body before dropping it, so the empty handle keeps
        // the dimension.
        setEmpty();
        return false;
    }
    return true;
}

bool matrix_t::strictUpperBounds() {
    if (!dbm::strictUpperBounds(makeWritable(), getDimension())) {
        setEmpty();
        return false;
    }
    return true;
}

void matrix_t::weakenColumn(uint32_t clock) {
    uint32_t dim = getDimension();
    if (isShared() && !weakenColumnChanges(getMatrix(), dim, clock)) return;
    dbm::weakenColumn(makeWritable(), dim, clock);
}

void matrix_t::weakenRow(uint32_t clock) {
    uint32_t dim = getDimension();
    if (isShared() && !weakenRowChanges(getMatrix(), dim, clock)) return;
    dbm::weakenRow(makeWritable(), dim, clock);
}

void matrix_t::weakenAll() {
    uint32_t dim = getDimension();
    if (isShared() && !hasStrictFiniteEntry(getMatrix(), dim)) return;
    dbm::weakenAll(makeWritable(), dim);
}

// x == y also returns early, since both reads then hit the diagonal (<=,0). The test is made for
// an unshared body too, which therefore stays in the intern table when nothing moves.
void matrix_t::swapClocks(uint32_t x, uint32_t y) {
    uint32_t dim = getDimension();
    const RawBound* current = getMatrix();
    // Two clocks that are always equal swap into the same zone.
    if (current[x * dim + y] == lessEqualZero && current[y * dim + x] == lessEqualZero) return;
    dbm::swapClocks(makeWritable(), dim, x, y);
}

void matrix_t::resize(const uint32_t* oldClocks, const uint32_t* newClocks, uint32_t n, uint32_t* table) {
    if (isEmpty()) {
        // An empty handle owns no reference, so its word can be overwritten directly. The index
        // table is still filled, and the number of clocks in the new set becomes the dimension.
        word = emptyWord(static_cast<uint32_t>(base::bitsToIndices(newClocks, n, table)));
        return;
    }
    if (base::equalInts(oldClocks, newClocks, n)) return;
    uint32_t newDim = countBits(newClocks, n);
    // Only the reference clock is left, and the one non-empty DBM of that dimension is shared
    // rather than built.
    if (newDim < 2) {
        shareDim1();
        table[0] = 0;
        return;
    }
    ScratchBuffer<int32_t, 64> map(newDim);
    buildResizeTables(oldClocks, newClocks, n, table, map.data());
    MatrixBody* fresh = newBody(newDim);
    dbm::copyMapped(fresh->matrix(), getMatrix(), newDim, getDimension(), map.data());
    // The old body must be held until the copy is done: holdNewBody drops it, and dropping the
    // last reference recycles the memory getMatrix pointed to.
    holdNewBody(fresh);
}

// Like resize, but with the index map supplied by the caller. The new body is filled from the old
// one before the handle switches over, and a body shared with other handles is only read.
void matrix_t::copyMapped(const int32_t* map, uint32_t newDim) {
    if (isEmpty()) {
        word = emptyWord(newDim);
        return;
    }
    if (newDim < 2) {
        shareDim1();
        return;
    }
    MatrixBody* fresh = newBody(newDim);
    dbm::copyMapped(fresh->matrix(), getMatrix(), newDim, getDimension(), map);
    holdNewBody(fresh);
}

}  // namespace dbm
