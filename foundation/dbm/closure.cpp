// The closure family: full Floyd-Warshall, the incremental closures that the constraining kernels use
// after tightening a few entries, and the closedness and validity tests.
#include <bit>

#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/row_relaxation_inline.h"
#include "foundation/dbm/vector_clones.h"

namespace dbm {

using detail::relaxRow;

namespace {

// One pivot step over every row but the pivot's. Each row is followed by the diagonal test, so a
// negative cycle is reported as soon as the row that closes it is updated. A FixedDim other than 0 is
// the dimension known at compile time, which unrolls the row loop.
template <uint32_t FixedDim = 0>
inline bool relaxThroughPivot(RawBound* dbm, uint32_t runtimeDim, uint32_t k) noexcept {
    const uint32_t dim = FixedDim != 0 ? FixedDim : runtimeDim;
    const RawBound* pivotRow = dbm + k * dim;
    for (uint32_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        RawBound* row = dbm + i * dim;
        RawBound throughPivot = row[k];
        if (throughPivot != infinity) relaxRow(row, pivotRow, throughPivot, dim);
        if (row[i] < lessEqualZero) return false;
    }
    return true;
}

template <uint32_t FixedDim>
inline bool closeThroughEveryPivot(RawBound* dbm, uint32_t runtimeDim) noexcept {
    const uint32_t dim = FixedDim != 0 ? FixedDim : runtimeDim;
    for (uint32_t k = 0; k < dim; ++k) {
        if (!relaxThroughPivot<FixedDim>(dbm, dim, k)) {
            dbm[0] = -1;
            return false;
        }
    }
    return true;
}

}  // namespace

// Two clocks, the most frequent small case, get fully unrolled rows (measured: larger fixed dimensions
// gain nothing over the vectorised loop).
KALVEX_VECTOR_CLONES bool closure(RawBound* dbm, uint32_t dim) noexcept {
    return dim == 3 ? closeThroughEveryPivot<3>(dbm, dim) : closeThroughEveryPivot<0>(dbm, dim);
}

KALVEX_VECTOR_CLONES void closurePair(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) noexcept {
    RawBound* rowI = dbm + i * dim;
    const RawBound* rowJ = dbm + j * dim;
    RawBound bound = rowI[j];
    // Paths i -> j -> k.
    relaxRow(rowI, rowJ, bound, dim);
    // Paths r -> i -> j, and r -> i -> j -> k for the rows where r -> i -> j is shorter. Rows i and j
    // are never updated here in a non-empty DBM, so rowJ stays intact.
    for (uint32_t r = 0; r < dim; ++r) {
        if (r == j) continue;
        RawBound* row = dbm + r * dim;
        RawBound toI = row[i];
        if (toI == infinity) continue;
        RawBound throughIJ = addBounds(toI, bound);
        if (throughIJ < row[j]) {
            row[j] = throughIJ;
            relaxRow(row, rowJ, throughIJ, dim);
        }
    }
}

KALVEX_VECTOR_CLONES bool closureThrough(RawBound* dbm, uint32_t dim, uint32_t k) noexcept {
    if (!relaxThroughPivot(dbm, dim, k)) {
        dbm[0] = -1;
        return false;
    }
    return true;
}

KALVEX_VECTOR_CLONES bool closureMarked(RawBound* dbm, uint32_t dim, const uint32_t* pivots) noexcept {
    if (dim <= 1) return true;
    uint32_t words = wordsForBits(dim);
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = pivots[w]; bits != 0; bits &= bits - 1) {
            uint32_t k = w * 32 + static_cast<uint32_t>(std::countr_zero(bits));
            if (!relaxThroughPivot(dbm, dim, k)) return false;
        }
    }
    return true;
}

KALVEX_VECTOR_CLONES void closureBoundedPivots(RawBound* dbm, uint32_t dim, const int32_t* boundsA,
                                               const int32_t* boundsB) noexcept {
    for (uint32_t k = 0; k < dim; ++k) {
        if (boundsA[k] == noBound && boundsB[k] == noBound) continue;
        const RawBound* pivotRow = dbm + k * dim;
        for (uint32_t i = 0; i < dim; ++i) {
            if (i == k) continue;
            RawBound* row = dbm + i * dim;
            RawBound throughPivot = row[k];
            if (throughPivot != infinity) relaxRow(row, pivotRow, throughPivot, dim);
        }
    }
}

bool checkClosed(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t k = 0; k < dim; ++k) {
        const RawBound* pivotRow = dbm + k * dim;
        for (uint32_t i = 0; i < dim; ++i) {
            const RawBound* row = dbm + i * dim;
            RawBound throughPivot = row[k];
            if (throughPivot == infinity) continue;
            for (uint32_t j = 0; j < dim; ++j) {
                if (pivotRow[j] != infinity && addBounds(throughPivot, pivotRow[j]) < row[j]) return false;
            }
        }
    }
    return true;
}

bool checkValid(const RawBound* dbm, uint32_t dim) noexcept {
    if (!checkClosed(dbm, dim)) return false;
    for (uint32_t i = 0; i < dim; ++i) {
        if (dbm[i * dim + i] < lessEqualZero) return false;
    }
    for (uint32_t j = 0; j < dim; ++j) {
        if (dbm[j] > lessEqualZero) return false;
    }
    return true;
}

bool diagonalAtMostZero(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        if (dbm[i * dim + i] > lessEqualZero) return false;
    }
    return true;
}

bool hasNegativeDiagonal(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        if (dbm[i * dim + i] < lessEqualZero) return true;
    }
    return false;
}

}  // namespace dbm
