// The storage behind a DBM handle: a counted body holding one closed, non-empty matrix.
//
// Many handles share one body; a body may also be interned (linked into the process-wide table of
// shared matrices) so that equal zones share one body. Bodies are never given back to the system
// during a run: a body whose count drops to zero waits on the free list of its dimension and is
// handed out again by the next allocation of that dimension.
#ifndef KALVEX_FOUNDATION_DBM_MATRIX_BODY_H
#define KALVEX_FOUNDATION_DBM_MATRIX_BODY_H

#include <cstdint>

#include "foundation/dbm/raw_bound.h"

namespace dbm {

struct MatrixBody {
    // Layout of the info word.
    static constexpr uint32_t dimensionMask = 0x7fff;
    static constexpr uint32_t hashBitsMask = 0x7fff8000;
    static constexpr uint32_t internedBit = 0x80000000;
    static constexpr uint32_t maxDimension = dimensionMask;

    // Next body in the same intern bucket while interned, or on the same free list while free.
    MatrixBody* next;
    // While interned: the link that points to this body (the bucket slot or the previous body's next).
    MatrixBody** back;
    // Bits 0-14 the dimension, bits 15-30 a copy of the same bits of the hash (while interned),
    // bit 31 set while the body is in the intern table.
    uint32_t info;
    // Number of handles holding the body.
    uint32_t refcount;

    uint32_t getDimension() const noexcept { return info & dimensionMask; }
    bool isInterned() const noexcept { return (info & internedBit) != 0; }

    // The dim * dim bounds follow the header, row by row.
    RawBound* matrix() noexcept { return reinterpret_cast<RawBound*>(this + 1); }
    const RawBound* matrix() const noexcept { return reinterpret_cast<const RawBound*>(this + 1); }

    // Called when the count has reached zero: leaves the intern table if needed and goes back to
    // the free list of its dimension.
    static void destroy(MatrixBody* body);
};

static_assert(sizeof(MatrixBody) % alignof(RawBound) == 0);

// A body of the given dimension with undefined contents, info and count: the caller sets info to
// the dimension and the count to 1.
MatrixBody* allocateMatrix(uint32_t dim);

// Puts a dead body on the free list of its dimension.
void releaseMatrix(MatrixBody* body);

// Copies the dim * dim bounds of one body into another of the same dimension.
void copyMatrix(RawBound* destination, const RawBound* source, uint32_t dim);

}  // namespace dbm

#endif
