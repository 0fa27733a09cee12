// The process-wide pool of DBM bodies: one free list per dimension and the shared dimension-1 DBM.
//
// A search produces a constant stream of zones of one dimension; recycling bodies per dimension
// keeps it off the general allocator. The counters let tests and benchmarks see every body taken.
#ifndef KALVEX_FOUNDATION_DBM_MATRIX_POOL_H
#define KALVEX_FOUNDATION_DBM_MATRIX_POOL_H

#include <cstdint>

#include "foundation/dbm/matrix_body.h"
#include "foundation/dbm/matrix_handle.h"

namespace dbm {

struct MatrixPool {
    static constexpr uint32_t initialSize = 16;

    MatrixPool();
    MatrixPool(const MatrixPool&) = delete;
    MatrixPool& operator=(const MatrixPool&) = delete;

    // Heads of the free lists, indexed by dimension.
    MatrixBody** freeLists;
    // Number of entries of freeLists.
    uint32_t size;
    // The only non-empty DBM of dimension 1, interned at start-up.
    matrix_t dim1;

    // Every body handed out by allocateMatrix, and those of them that came from the heap.
    uint64_t bodiesTaken = 0;
    uint64_t bodiesCreated = 0;
    // Every body put back on a free list.
    uint64_t bodiesReleased = 0;
};

MatrixPool& matrixPool();

}  // namespace dbm

#endif
