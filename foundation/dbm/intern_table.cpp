#include "foundation/dbm/intern_table.h"

#include "foundation/base/bucket_array.h"
#include "foundation/base/int_arrays.h"
#include "foundation/base/murmur_hash.h"

namespace dbm {

namespace {

// A body moves to the upper half on doubling when its info word has the bit worth the old size; the
// masks never go below 2^15, so that bit is always one of the stored hash bits.
struct InfoWordOf {
    uint32_t operator()(const MatrixBody* body) const noexcept { return body->info; }
};

}  // namespace

InternTable::InternTable() : buckets(base::newBucketArray<MatrixBody>(size_t{initialMask} + 1)) {}

InternTable::~InternTable() {
    base::deleteBucketArray(buckets);
}

MatrixBody* InternTable::intern(MatrixBody* body) {
    if (body->isInterned()) return body;
    uint32_t dim = body->getDimension();
    size_t entries = size_t{dim} * dim;
    uint32_t hash = base::murmurHash2(body->matrix(), entries * sizeof(RawBound), 0);
    body->info = (body->info & MatrixBody::dimensionMask) | (hash & MatrixBody::hashBitsMask) |
                 MatrixBody::internedBit;

    MatrixBody** bucket = &buckets[hash & mask];
    for (MatrixBody* candidate = *bucket; candidate != nullptr; candidate = candidate->next) {
        if (candidate->info == body->info && base::equalInts(candidate->matrix(), body->matrix(), entries)) {
            ++candidate->refcount;
            // The body was never linked, so leaving the table is only clearing the bit.
            body->info &= ~MatrixBody::internedBit;
            if (--body->refcount == 0) releaseMatrix(body);
            return candidate;
        }
    }

    body->next = *bucket;
    body->back = bucket;
    if (body->next != nullptr) body->next->back = &body->next;
    *bucket = body;
    ++count;
    if (count > (mask >> shift) && mayGrow) {
        base::rehashLinked(buckets, mask, InfoWordOf{});
        mayGrow = mask < maxMask;
    }
    return body;
}

void InternTable::unlink(MatrixBody* body) noexcept {
    *body->back = body->next;
    if (body->next != nullptr) body->next->back = body->back;
    body->info &= ~MatrixBody::internedBit;
    --count;
}

// Never destroyed, like the body pool: bodies released at exit may still have to leave it.
InternTable& internTable() {
    static InternTable& table = *new InternTable;
    return table;
}

}  // namespace dbm
