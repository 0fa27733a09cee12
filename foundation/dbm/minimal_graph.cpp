// The minimal constraint graph of a closed DBM.
//
// Clocks whose differences are fixed (the two opposite entries cancel) form zero-cycle classes; each
// class is kept as a cycle through its members in increasing order, and between classes only the
// edges of their representatives (smallest members) that no path through a third representative
// implies are kept. The result is canonical: equal closed DBMs have equal graphs.
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/minimal_graph_inline.h"

namespace dbm {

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
    clearWords(bitMatrix, bitMatrixWords(dim));
    detail::ClockClasses classes(dbm, dim);
    const uint32_t* representatives = classes.representatives();
    const uint32_t classCount = classes.count();
    uint32_t count = 0;
    for (uint32_t a = 0; a < classCount; ++a) {
        uint32_t p = representatives[a];
        const RawBound* rowP = dbm + p * dim;
        for (uint32_t b = 0; b < classCount; ++b) {
            uint32_t q = representatives[b];
            RawBound direct = rowP[q];
            if (p == q || direct == infinity) continue;
            bool redundant = false;
            for (uint32_t c = 0; c < classCount && !redundant; ++c) {
                uint32_t r = representatives[c];
                if (r == p || r == q) continue;
                RawBound toR = rowP[r];
                RawBound fromR = dbm[r * dim + q];
                redundant = toR != infinity && fromR != infinity && addBounds(toR, fromR) <= direct;
            }
            if (!redundant) {
                setBit(bitMatrix, p * dim + q);
                ++count;
            }
        }
    }
    for (uint32_t a = 0; a < classCount; ++a) {
        uint32_t head = representatives[a];
        uint32_t previous = head;
        for (uint32_t member = classes.next(head); member != detail::endOfClass; member = classes.next(member)) {
            count += detail::setBitCounting(bitMatrix, previous * dim + member);
            previous = member;
        }
        if (previous != head) count += detail::setBitCounting(bitMatrix, previous * dim + head);
    }
    return count;
}

uint32_t dropTrivialLowerBounds(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix, uint32_t count) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        if (dbm[i] > 0 && testBit(bitMatrix, i)) {
            clearBit(bitMatrix, i);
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
