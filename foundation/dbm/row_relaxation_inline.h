// The inner loop of every closure: relaxing one row through one pivot.
#ifndef KALVEX_FOUNDATION_DBM_ROW_RELAXATION_INLINE_H
#define KALVEX_FOUNDATION_DBM_ROW_RELAXATION_INLINE_H

#include <cstdint>

#include "foundation/dbm/raw_bound.h"

namespace dbm::detail {

// row[j] = min(row[j], throughPivot + pivotRow[j]) for every j whose pivotRow[j] is finite;
// throughPivot (the row's entry in the pivot column) is finite and the two rows are distinct. One
// infinity test and one addition per entry, written without branches so that it vectorises.
inline void relaxRow(RawBound* __restrict row, const RawBound* __restrict pivotRow, RawBound throughPivot,
                     uint32_t dim) noexcept {
    for (uint32_t j = 0; j < dim; ++j) {
        RawBound pivotEntry = pivotRow[j];
        RawBound candidate = pivotEntry == infinity ? infinity : addBounds(throughPivot, pivotEntry);
        row[j] = candidate < row[j] ? candidate : row[j];
    }
}

}  // namespace dbm::detail

#endif
