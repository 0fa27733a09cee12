// Extrapolation by maximal constants (one vector M) and by lower/upper constants (vectors L and U).
//
// The rewrite of each row is branch-free: each entry is compared with the constants of its row and
// column clocks and replaced by infinity, by the strict bound just beyond the column clock's constant,
// or (for a column clock without bound) by the row's own upper bound. A flag records whether a bounded
// clock lost or gained a finite bound; only then is the DBM closed again, through bounded pivots.
#include "foundation/dbm/extrapolation.h"

#include <cassert>

#include "foundation/dbm/dbm.h"

namespace dbm {

namespace {

// The lower-bound entry for a clock whose lower bound passed its constant c.
inline RawBound lowerBoundBeyond(int32_t constant) noexcept {
    return constant < 0 ? lessEqualZero : lessThan(-constant);
}

// Lower bounds beyond their constants become the strict bound just beyond it. Returns whether a
// bounded clock changed.
inline bool extrapolateLowerBounds(RawBound* dbm, uint32_t dim, const int32_t* constants) noexcept {
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        if (boundValue(dbm[i]) < -constants[i]) {
            dbm[i] = lowerBoundBeyond(constants[i]);
            changed |= constants[i] != noBound;
        }
    }
    return changed;
}

// Row i of the classic forms, the upper-bound entry (column 0) first since unbounded columns copy it.
// rowConstant is M[i] or L[i]; columnConstants is M or U.
inline bool extrapolateRow(RawBound* row, uint32_t dim, uint32_t i, int32_t rowConstant,
                           const int32_t* columnConstants) noexcept {
    const bool rowBounded = rowConstant != noBound;
    uint32_t changed = 0;
    auto rewrite = [&](uint32_t j, RawBound upperBound) {
        RawBound entry = row[j];
        int32_t value = boundValue(entry);
        int32_t columnConstant = columnConstants[j];
        bool columnBounded = columnConstant != noBound;
        bool aboveRow = entry != infinity && value > rowConstant;
        bool belowColumn = value < -columnConstant;
        RawBound result = !columnBounded ? upperBound
                          : aboveRow     ? infinity
                          : belowColumn  ? lessThan(-columnConstant)
                                         : entry;
        bool tightenedOrFreed = aboveRow ? rowBounded : belowColumn;
        changed |= static_cast<uint32_t>(columnBounded & tightenedOrFreed);
        row[j] = result;
    };
    rewrite(0, row[0]);
    RawBound upperBound = row[0];
    for (uint32_t j = 1; j < i; ++j)
        rewrite(j, upperBound);
    for (uint32_t j = i + 1; j < dim; ++j)
        rewrite(j, upperBound);
    return changed != 0;
}

// Constants enter from the model's bounds; they must be representable so that -c and 2c do not wrap.
inline void assertBoundVector([[maybe_unused]] const int32_t* constants,
                              [[maybe_unused]] uint32_t dim) noexcept {
#ifndef NDEBUG
    for (uint32_t i = 0; i < dim; ++i)
        assert(constants[i] == noBound || isRepresentableValue(constants[i]));
#endif
}

}  // namespace

void extrapolateMaxBounds(RawBound* dbm, uint32_t dim, const int32_t* maxBounds) noexcept {
    if (dim < 2) return;
    assertBoundVector(maxBounds, dim);
    bool changed = extrapolateLowerBounds(dbm, dim, maxBounds);
    for (uint32_t i = 1; i < dim; ++i)
        changed |= extrapolateRow(dbm + i * dim, dim, i, maxBounds[i], maxBounds);
    if (changed) closureBoundedPivots(dbm, dim, maxBounds, maxBounds);
}

void extrapolateLUBounds(RawBound* dbm, uint32_t dim, const int32_t* lowerBounds,
                         const int32_t* upperBounds) noexcept {
    if (dim < 2) return;
    assertBoundVector(lowerBounds, dim);
    assertBoundVector(upperBounds, dim);
    bool changed = extrapolateLowerBounds(dbm, dim, upperBounds);
    for (uint32_t i = 1; i < dim; ++i) {
        changed |= extrapolateRow(dbm + i * dim, dim, i, lowerBounds[i], upperBounds);
    }
    if (changed) closureBoundedPivots(dbm, dim, lowerBounds, upperBounds);
}

void extrapolateMaxBoundsWithDiagonals(RawBound* dbm, uint32_t dim, const int32_t* maxBounds) noexcept {
    if (dim < 2) return;
    assertBoundVector(maxBounds, dim);
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        int32_t constant = maxBounds[i];
        if (boundValue(dbm[i]) < -constant) {
            // Beyond its constant the clock keeps only its lower bound: no upper bound, no difference.
            row[0] = infinity;
            dbm[i] = lowerBoundBeyond(constant);
            for (uint32_t j = 1; j < dim; ++j) {
                if (j == i) continue;
                row[j] = infinity;
                RawBound& toI = dbm[j * dim + i];
                changed |= toI != infinity;
                toI = infinity;
            }
        } else {
            for (uint32_t j = 0; j < dim; ++j) {
                if (j == i) continue;
                bool above = row[j] != infinity && boundValue(row[j]) > constant;
                changed |= above;
                row[j] = above ? infinity : row[j];
            }
        }
    }
    if (changed) closureBoundedPivots(dbm, dim, maxBounds, maxBounds);
}

void extrapolateLUBoundsWithDiagonals(RawBound* dbm, uint32_t dim, const int32_t* lowerBounds,
                                      const int32_t* upperBounds) noexcept {
    if (dim < 2) return;
    assertBoundVector(lowerBounds, dim);
    assertBoundVector(upperBounds, dim);
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        int32_t constant = lowerBounds[i];
        if (boundValue(dbm[i]) < -constant) {
            for (uint32_t j = 0; j < dim; ++j) {
                if (j != i) row[j] = infinity;
            }
        } else {
            for (uint32_t j = 0; j < dim; ++j) {
                if (j == i) continue;
                bool drop = boundValue(row[j]) > constant || boundValue(dbm[j]) < -upperBounds[j];
                changed |= drop & (row[j] != infinity);
                row[j] = drop ? infinity : row[j];
            }
        }
    }
    for (uint32_t i = 1; i < dim; ++i) {
        if (boundValue(dbm[i]) < -upperBounds[i]) dbm[i] = lowerBoundBeyond(upperBounds[i]);
    }
    if (changed) closureBoundedPivots(dbm, dim, lowerBounds, upperBounds);
}

}  // namespace dbm
