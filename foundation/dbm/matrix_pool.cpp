#include "foundation/dbm/matrix_pool.h"

#include <cassert>
#include <new>

#include "foundation/base/int_arrays.h"
#include "foundation/dbm/intern_table.h"

namespace dbm {

namespace {

MatrixBody* bodyFromHeap(uint32_t dim) {
    size_t bytes = sizeof(MatrixBody) + size_t{dim} * dim * sizeof(RawBound);
    return static_cast<MatrixBody*>(::operator new(bytes));
}

// Room for the free list of `dim` and a few more; the old heads are kept.
void growFreeLists(MatrixPool& pool, uint32_t dim) {
    uint32_t grownSize = dim + 8;
    auto* grown = new MatrixBody*[grownSize]();
    for (uint32_t d = 0; d < pool.size; ++d)
        grown[d] = pool.freeLists[d];
    delete[] pool.freeLists;
    pool.freeLists = grown;
    pool.size = grownSize;
}

}  // namespace

MatrixPool::MatrixPool() : freeLists(new MatrixBody*[initialSize]()), size(initialSize) {
    // Built by hand: allocateMatrix would ask for this very pool while it is being constructed.
    MatrixBody* single = bodyFromHeap(1);
    ++bodiesTaken;
    ++bodiesCreated;
    single->info = 1;
    single->refcount = 1;
    single->matrix()[0] = lessEqualZero;
    dim1 = matrix_t(single);
    dim1.intern();
}

// The pool lives until the process ends and is never destroyed: a handle released by a late static
// destructor still finds its free list. Everything it holds stays reachable from here.
MatrixPool& matrixPool() {
    static MatrixPool& pool = *new MatrixPool;
    return pool;
}

MatrixBody* allocateMatrix(uint32_t dim) {
    assert(dim >= 1 && dim <= MatrixBody::maxDimension);
    MatrixPool& pool = matrixPool();
    ++pool.bodiesTaken;
    if (dim < pool.size) {
        if (MatrixBody* recycled = pool.freeLists[dim]) {
            pool.freeLists[dim] = recycled->next;
            return recycled;
        }
    } else {
        // Grown here rather than on release, so that releasing a body never allocates.
        growFreeLists(pool, dim);
    }
    ++pool.bodiesCreated;
    return bodyFromHeap(dim);
}

void releaseMatrix(MatrixBody* body) {
    MatrixPool& pool = matrixPool();
    uint32_t dim = body->getDimension();
    assert(dim < pool.size);
    ++pool.bodiesReleased;
    body->next = pool.freeLists[dim];
    pool.freeLists[dim] = body;
}

void MatrixBody::destroy(MatrixBody* body) {
    if (body->isInterned()) internTable().unlink(body);
    releaseMatrix(body);
}

void copyMatrix(RawBound* destination, const RawBound* source, uint32_t dim) {
    base::copyInts(destination, source, size_t{dim} * dim);
}

MatrixBody* newBody(uint32_t dim) {
    MatrixBody* body = allocateMatrix(dim);
    body->info = dim;
    body->refcount = 1;
    return body;
}

}  // namespace dbm
