// Federation transformations applied DBM by DBM, and moving a federation to another set of clocks.
#include "foundation/dbm/federation_transformations.h"

#include <algorithm>
#include <bit>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/extrapolation.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/matrix_pool.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

using detail::applyToEach;
using detail::bodyOf;
using detail::ownBody;

// The matrix handle does the closing, and a DBM that the bound contradicts becomes empty and is
// dropped during the pass, so false means no DBM survived. The bound is raw: x_i - x_j <= 5 is
// passed as 2*5 + 1 = 11, and < 5 as 10.
bool constrain(fed_t& federation, uint32_t i, uint32_t j, RawBound bound) {
    return applyToEach(federation, [&](matrix_t& matrix) { matrix.constrain(i, j, bound); });
}

bool constrainToValue(fed_t& federation, uint32_t clock, int32_t value) {
    return applyToEach(federation, [&](matrix_t& matrix) { matrix.constrainToValue(clock, value); });
}

bool constrainAll(fed_t& federation, const ClockConstraint* constraints, uint32_t n) {
    if (n == 1) return constrain(federation, constraints->i, constraints->j, constraints->value);
    return applyToEach(federation, [&](matrix_t& matrix) { matrix.constrainAll(constraints, n); });
}

bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable, const ClockConstraint* constraints,
                         uint32_t n) {
    return applyToEach(federation,
                       [&](matrix_t& matrix) { matrix.constrainAllIndexed(indexTable, constraints, n); });
}

// The range is half-open, so first and first + 3 give n = 3. Both pointers must lie in one array
// with last not before first, as a negative difference would wrap to a huge count in the cast.
bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable, const ClockConstraint* first,
                         const ClockConstraint* last) {
    return constrainAllIndexed(federation, indexTable, first, static_cast<uint32_t>(last - first));
}

bool constrainAllIndexed(fed_t& federation, const uint32_t* indexTable,
                         std::span<const ClockConstraint> constraints) {
    return constrainAllIndexed(federation, indexTable, constraints.data(),
                               static_cast<uint32_t>(constraints.size()));
}

// The result of applyToEach is dropped on purpose: letting time pass cannot empty a non-empty DBM,
// so there is nothing to report.
void up(fed_t& federation) {
    applyToEach(federation, [](matrix_t& matrix) { matrix.up(); });
}

void down(fed_t& federation) {
    applyToEach(federation, [](matrix_t& matrix) { matrix.down(); });
}

// Null is routed to up() here, so the matrix operation below only receives a real bit string, and
// a call with nothing stopped keeps the cheaper path that copies a shared DBM only when it
// changes.
void upStop(fed_t& federation, const uint32_t* stopped) {
    if (stopped == nullptr) {
        up(federation);
    } else {
        applyToEach(federation, [&](matrix_t& matrix) { matrix.upStop(stopped); });
    }
}

void downStop(fed_t& federation, const uint32_t* stopped) {
    if (stopped == nullptr) {
        down(federation);
    } else {
        applyToEach(federation, [&](matrix_t& matrix) { matrix.downStop(stopped); });
    }
}

void updateValue(fed_t& federation, uint32_t clock, int32_t value) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.updateValue(clock, value); });
}

void freeClock(fed_t& federation, uint32_t clock) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.freeClock(clock); });
}

void freeUpper(fed_t& federation, uint32_t clock) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.freeUpper(clock); });
}

void freeLower(fed_t& federation, uint32_t clock) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.freeLower(clock); });
}

void freeAllUpper(fed_t& federation) {
    applyToEach(federation, [](matrix_t& matrix) { matrix.freeAllUpper(); });
}

void freeAllLower(fed_t& federation) {
    applyToEach(federation, [](matrix_t& matrix) { matrix.freeAllLower(); });
}

void updateClock(fed_t& federation, uint32_t target, uint32_t source) {
    if (target == source) return;
    applyToEach(federation, [&](matrix_t& matrix) { matrix.updateClock(target, source); });
}

// The order of the tests matters. Value 0 goes first, so x := x + 0 reaches updateClock and
// returns there without unsharing. A shift of a clock by itself goes to incrementClock, which
// leaves assignClockPlus with two different clocks and a non-zero value.
void update(fed_t& federation, uint32_t target, uint32_t source, int32_t value) {
    if (value == 0) {
        updateClock(federation, target, source);
    } else if (target == source) {
        incrementClock(federation, target, value);
    } else {
        applyToEach(federation, [&](matrix_t& matrix) { matrix.assignClockPlus(target, source, value); });
    }
}

void incrementClock(fed_t& federation, uint32_t clock, int32_t value) {
    if (value == 0) return;
    uint32_t dim = federation.getDimension();
    // The four-argument call selects the overload on raw bounds, not this function again. That
    // overload writes through a plain pointer and cannot copy on write, so makeWritable has to run
    // first for each matrix, or other holders of a shared DBM would see the change. The
    // extrapolations below follow the same pattern.
    applyToEach(federation,
                [&](matrix_t& matrix) { dbm::incrementClock(matrix.makeWritable(), dim, clock, value); });
}

void swapClocks(fed_t& federation, uint32_t x, uint32_t y) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.swapClocks(x, y); });
}

void extrapolateMaxBounds(fed_t& federation, const int32_t* maxBounds) {
    uint32_t dim = federation.getDimension();
    applyToEach(federation,
                [&](matrix_t& matrix) { dbm::extrapolateMaxBounds(matrix.makeWritable(), dim, maxBounds); });
}

void extrapolateMaxBoundsWithDiagonals(fed_t& federation, const int32_t* maxBounds) {
    uint32_t dim = federation.getDimension();
    applyToEach(federation, [&](matrix_t& matrix) {
        dbm::extrapolateMaxBoundsWithDiagonals(matrix.makeWritable(), dim, maxBounds);
    });
}

void extrapolateLUBounds(fed_t& federation, const int32_t* lowerBounds, const int32_t* upperBounds) {
    uint32_t dim = federation.getDimension();
    applyToEach(federation, [&](matrix_t& matrix) {
        dbm::extrapolateLUBounds(matrix.makeWritable(), dim, lowerBounds, upperBounds);
    });
}

void extrapolateLUBoundsWithDiagonals(fed_t& federation, const int32_t* lowerBounds,
                                      const int32_t* upperBounds) {
    uint32_t dim = federation.getDimension();
    applyToEach(federation, [&](matrix_t& matrix) {
        dbm::extrapolateLUBoundsWithDiagonals(matrix.makeWritable(), dim, lowerBounds, upperBounds);
    });
}

// Builds the region in a scratch matrix where row 0 (region[i]) holds lower bounds and column 0
// (region[i * dim]) upper bounds. Raw lower bounds are negated, so a smaller entry is a stronger
// bound: min picks the strongest and max the weakest.
matrix_t beyondMaxBounds(const fed_t& federation, const int32_t* maxBounds, const uint32_t* stopped) {
    uint32_t dim = federation.getDimension();
    ScratchBuffer<RawBound, 256> beyond(size_t{dim} * dim);
    RawBound* region = beyond.data();
    std::fill(region, region + size_t{dim} * dim, infinity);
    region[0] = lessEqualZero;
    auto isStopped = [stopped](uint32_t clock) {
        return stopped != nullptr && base::testBit(stopped, clock);
    };
    // With M[i] = 5 the entry starts at (<, -5), raw -10, meaning x_i > 5. The sign is tested
    // before negating, so a very negative "no bound" value is never negated. A stopped clock
    // starts at -infinity on both sides so that the first DBM's bounds replace it under max.
    for (uint32_t i = 1; i < dim; ++i) {
        // x_i > M[i]; a clock without bound, or with a negative one, is only x_i >= 0 (a lower-bound
        // entry above (<=,0) would not be a valid DBM). A stopped clock starts from its tightest bounds.
        region[i] = isStopped(i) ? -infinity : maxBounds[i] < 0 ? lessEqualZero : lessThan(-maxBounds[i]);
        region[i * dim] = isStopped(i) ? -infinity : infinity;
        region[i * dim + i] = lessEqualZero;
    }
    for (const matrix_t& matrix : federation) {
        const RawBound* bounds = matrix.getMatrix();
        for (uint32_t i = 1; i < dim; ++i) {
            if (isStopped(i)) {
                // DBMs with x in [2, 4] and [3, 9] give max(-3, -5) = -3 for the lower side and
                // max(9, 19) = 19 for the upper side, so the clock stays within [2, 9].
                region[i] = std::max(region[i], bounds[i]);
                region[i * dim] = std::max(region[i * dim], bounds[i * dim]);
            } else {
                // Starting from raw -10 (x > 5), a DBM with x >= 7 (raw -13) tightens the entry,
                // while one with x >= 3 (raw -5) leaves it alone.
                region[i] = std::min(region[i], bounds[i]);
            }
        }
    }
    // Two stopped clocks bounded alike bound their difference.
    if (stopped != nullptr) closure(region, dim);
    // With no stopped clocks only row 0 and the diagonal are finite, so no path through a third
    // clock can tighten an entry and the matrix is already closed without the closure call.
    return matrix_t(region, dim);
}

// This can empty a DBM: one where x is exactly 3 has no valuation left once x <= 3 becomes x < 3.
// Hence the returned flag, which the weakening operations below do not need.
bool strictUpperBounds(fed_t& federation) {
    return applyToEach(federation, [](matrix_t& matrix) { matrix.strictUpperBounds(); });
}

bool strictLowerBounds(fed_t& federation) {
    return applyToEach(federation, [](matrix_t& matrix) { matrix.strictLowerBounds(); });
}

void weakenAll(fed_t& federation) {
    applyToEach(federation, [](matrix_t& matrix) { matrix.weakenAll(); });
}

void weakenColumn(fed_t& federation, uint32_t clock) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.weakenColumn(clock); });
}

void weakenRow(fed_t& federation, uint32_t clock) {
    applyToEach(federation, [&](matrix_t& matrix) { matrix.weakenRow(clock); });
}

void openUpperBounds(fed_t& federation) {
    uint32_t dim = federation.getDimension();
    applyToEach(federation, [&](matrix_t& matrix) {
        RawBound* opened = matrix.makeWritable();
        for (uint32_t i = 1; i < dim; ++i) {
            // x <= 5 (raw 11) and x < 5 (raw 10) both have value 5 and both become x < 6, raw 12.
            // The sum is done in 64 bits because doubling near the top of the range would overflow
            // 32.
            RawBound& upper = opened[i * dim];
            if (upper == infinity) continue;
            // (<, c + 1) is 2c + 2; at the top of the value range that is infinity itself.
            int64_t raised = (int64_t{boundValue(upper)} + 1) * 2;
            upper = raised >= infinity ? infinity : static_cast<RawBound>(raised);
        }
        closure(opened, dim);
    });
}

void addOpenBounds(fed_t& federation) {
    if (federation.isEmpty()) return;
    FedBody& body = ownBody(federation);
    detail::ScratchList originals(body.dim);
    for (FedNode* node = body.head; node != nullptr; node = node->next) {
        // The extra node must take its handle before openBounds runs. Opening is copy-on-write, so
        // this handle keeps the old bounds while the node in the body gets the opened ones. A list
        // A, B ends as A', B', B, A.
        detail::prependNode(originals.list(), FedNode::create(nullptr, node->matrix));
        node->matrix.openBounds();
    }
    // The count is read in its own statement because the evaluation order of function arguments is
    // unspecified, and release() gives the nodes away.
    uint32_t originalCount = originals.list().count;
    body.concat(originalCount, originals.release());
}

void resize(fed_t& federation, const uint32_t* oldClocks, const uint32_t* newClocks, uint32_t words,
            uint32_t* table) {
    if (std::equal(oldClocks, oldClocks + words, newClocks)) return;
    uint32_t newDim = 0;
    for (uint32_t w = 0; w < words; ++w)
        newDim += static_cast<uint32_t>(std::popcount(newClocks[w]));
    if (federation.isEmpty()) {
        base::bitsToIndices(newClocks, words, table);
        federation.setDimension(newDim);
        return;
    }
    if (newDim < 2) {
        // With fewer than two clocks left no DBM can differ from another, so the whole non-empty
        // federation collapses to the pool's shared one-clock matrix.
        federation = matrixPool().dim1;
        table[0] = 0;
        return;
    }
    ScratchBuffer<int32_t, 64> map(newDim);
    buildResizeTables(oldClocks, newClocks, words, table, map.data());
    copyMapped(federation, map.data(), newDim);
}

// A map of {0, 2, -1} with newDim 3 keeps old clock 2 as new clock 1 and adds clock 2 as a new
// one. An empty federation has no DBM to map and only changes its dimension.
void copyMapped(fed_t& federation, const int32_t* map, uint32_t newDim) {
    if (federation.isEmpty() || newDim < 2) {
        if (federation.isEmpty()) {
            federation.setDimension(newDim);
        } else {
            federation = matrixPool().dim1;
        }
        return;
    }
    applyToEach(federation, [&](matrix_t& matrix) { matrix.copyMapped(map, newDim); });
    // Written after the pass, when the body is no longer shared, so federations that shared it
    // keep their old dimension.
    bodyOf(federation).dim = newDim;
}

// For x_1 - x_0 <= 5 (raw 11) the negation is x_0 - x_1 < -5 (raw -10). A DBM with x_1 in [3, 8]
// has -5 at (0, 1), and -10 < -5 shows that it meets the constraint. With x_1 in [6, 8] that entry
// is -11, both tests fail, and {0, 1, -10} is returned.
ClockConstraint constraintSide(const FedNode* node, const ClockConstraint& constraint) {
    const matrix_t& matrix = node->matrix;
    if (!matrix.isEmpty() && (constraint.value >= matrix(constraint.i, constraint.j) ||
                              negateBound(constraint.value) < matrix(constraint.j, constraint.i))) {
        return constraint;
    }
    return {constraint.j, constraint.i, negateBound(constraint.value)};
}

// The matrix must be writable and closed apart from this entry, since only paths through (i, j)
// are updated. Emptiness is not reported, so the caller must first check that the new bound leaves
// valuations, as the splitting subtraction does. With two clocks there is no third one to
// propagate to.
void setEntryAndClose(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound) noexcept {
    dbm[i * dim + j] = bound;
    if (dim >= 3) closurePair(dbm, dim, i, j);
}

}  // namespace dbm
