// The minimal constraint graph of a closed DBM.
//
// Clocks whose differences are fixed (the two opposite entries cancel) form zero-cycle classes; each
// class is kept as a cycle through its members in increasing order, and between classes only the
// edges of their representatives (smallest members) that no path through a third representative
// implies are kept. The result is canonical: equal closed DBMs have equal graphs.
#include "foundation/base/bit_string.h"
#include "foundation/base/int_arrays.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/minimal_graph_inline.h"
#include "foundation/dbm/scratch_buffer.h"
#include "foundation/dbm/vector_clones.h"

namespace dbm {

namespace {

// implied[b] becomes non-zero when row[b] (the edge from representative a to b) is at least as loose
// as a path through a third representative c. Row by row over c, without branches per entry, so that it
// vectorises: O(classes^2) per row.
KALVEX_VECTOR_CLONES void markImpliedEntries(const RawBound* reduced, const RawBound* __restrict row,
                                             uint32_t a, uint32_t classes,
                                             int32_t* __restrict implied) noexcept {
    for (uint32_t b = 0; b < classes; ++b)
        implied[b] = 0;
    for (uint32_t c = 0; c < classes; ++c) {
        RawBound toC = row[c];
        if (c == a || toC == infinity) continue;
        const RawBound* __restrict rowC = reduced + c * classes;
        // The path a -> c -> c is the edge a -> c itself, not a third representative.
        int32_t keptAtC = implied[c];
        for (uint32_t b = 0; b < classes; ++b) {
            RawBound fromC = rowC[b];
            RawBound throughC = fromC == infinity ? infinity : addBounds(toC, fromC);
            implied[b] |= static_cast<int32_t>(throughC <= row[b]) & static_cast<int32_t>(fromC != infinity);
        }
        implied[c] = keptAtC;
    }
}

}  // namespace

uint32_t analyseMinimalGraph(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix) {
    if (dim <= 1) {
        bitMatrix[0] = 0;
        return 0;
    }
    if (dim == 2) {
        // The lower bound (0, 1) is always kept; dropTrivialLowerBounds removes it when it is x1 >= 0.
        bool bounded = dbm[2] != infinity;
        bitMatrix[0] = bounded ? 0b110u : 0b010u;
        return bounded ? 2 : 1;
    }
    base::fillInts(bitMatrix, bitMatrixWords(dim), 0u);
    detail::ClockClasses classes(dbm, dim);
    const uint32_t* representatives = classes.representatives();
    const uint32_t classCount = classes.count();
    // The representatives' rows and columns, compacted when some clocks share a class, so that the
    // redundancy test runs along contiguous rows.
    const RawBound* reduced = dbm;
    ScratchBuffer<RawBound, 1024> compact(classCount < dim ? static_cast<size_t>(classCount) * classCount
                                                           : 0);
    if (classCount < dim) {
        for (uint32_t a = 0; a < classCount; ++a) {
            const RawBound* row = dbm + representatives[a] * dim;
            for (uint32_t b = 0; b < classCount; ++b)
                compact[a * classCount + b] = row[representatives[b]];
        }
        reduced = compact.data();
    }
    ScratchBuffer<int32_t, 64> implied(classCount);
    uint32_t count = 0;
    for (uint32_t a = 0; a < classCount; ++a) {
        const RawBound* row = reduced + a * classCount;
        markImpliedEntries(reduced, row, a, classCount, implied.data());
        const uint32_t p = representatives[a];
        for (uint32_t b = 0; b < classCount; ++b) {
            if (b == a || row[b] == infinity || implied[b] != 0) continue;
            base::setBit(bitMatrix, p * dim + representatives[b]);
            ++count;
        }
    }
    for (uint32_t a = 0; a < classCount; ++a) {
        uint32_t head = representatives[a];
        uint32_t previous = head;
        for (uint32_t member = classes.next(head); member != detail::endOfClass;
             member = classes.next(member)) {
            count += detail::setBitCounting(bitMatrix, previous * dim + member);
            previous = member;
        }
        if (previous != head) count += detail::setBitCounting(bitMatrix, previous * dim + head);
    }
    return count;
}

uint32_t dropTrivialLowerBounds(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix,
                                uint32_t count) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        if (dbm[i] > 0 && base::testBit(bitMatrix, i)) {
            base::clearBit(bitMatrix, i);
            --count;
        }
    }
    return count;
}

void listGraphPairs(const uint32_t* bitMatrix, uint32_t n, uint32_t* pairs, uint32_t dim) noexcept {
    uint32_t written = 0;
    uint32_t row = 0;
    uint32_t column = 0;
    for (uint32_t w = 0; written < n; ++w) {
        uint32_t bits = bitMatrix[w];
        for (uint32_t bit = 0; bit < 32 && written < n; ++bit) {
            if ((bits >> bit) & 1) pairs[written++] = row | column << 16;
            if (++column == dim) {
                column = 0;
                ++row;
            }
        }
    }
}

}  // namespace dbm
