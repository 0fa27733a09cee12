// Constraining a closed DBM: one constraint, many, a clock to a value, or a whole other DBM.
//
// Each kernel stores only the bounds that are tighter than the present entries and tests each of them
// against its opposite entry, which finds most empty results without closing. The closure afterwards
// is the cheapest that restores closedness: none when nothing changed, the pair closure for one
// changed entry, the closure through the touched clocks for several.
#include <cassert>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/tightening_inline.h"

namespace dbm {

using detail::Tightening;

namespace {

template <typename MapClock>
bool constrainMany(RawBound* dbm, uint32_t dim, const ClockConstraint* constraints, uint32_t n,
                   MapClock mapClock) {
    if (n == 0) return true;
    Tightening tightening(dim);
    for (uint32_t c = 0; c < n; ++c) {
        uint32_t i = mapClock(constraints[c].i);
        uint32_t j = mapClock(constraints[c].j);
        RawBound bound = constraints[c].value;
        assert(i < dim && j < dim && isValidBound(bound));
        if (bound < dbm[i * dim + j]) {
            dbm[i * dim + j] = bound;
            if (negateBound(bound) >= dbm[j * dim + i]) {
                dbm[0] = -1;
                return false;
            }
            tightening.record(i, j);
        }
    }
    return tightening.close(dbm);
}

}  // namespace

bool constrain(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound) noexcept {
    assert(i < dim && j < dim && isValidBound(bound));
    RawBound& entry = dbm[i * dim + j];
    if (bound >= entry) return true;
    entry = bound;
    if (negateBound(bound) >= dbm[j * dim + i]) {
        dbm[0] = -1;
        return false;
    }
    if (dim > 2) closurePair(dbm, dim, i, j);
    return true;
}

bool constrainMarking(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound bound,
                      uint32_t* touched) noexcept {
    assert(i < dim && j < dim && isValidBound(bound));
    RawBound& entry = dbm[i * dim + j];
    if (bound >= entry) return true;
    entry = bound;
    if (negateBound(bound) >= dbm[j * dim + i]) return false;
    base::setBit(touched, i);
    base::setBit(touched, j);
    return true;
}

bool constrainAll(RawBound* dbm, uint32_t dim, const ClockConstraint* constraints, uint32_t n) {
    return constrainMany(dbm, dim, constraints, n, [](uint32_t clock) { return clock; });
}

bool constrainAllIndexed(RawBound* dbm, uint32_t dim, const uint32_t* indexTable,
                         const ClockConstraint* constraints, uint32_t n) {
    return constrainMany(dbm, dim, constraints, n,
                         [indexTable](uint32_t clock) { return indexTable[clock]; });
}

bool constrainToValue(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) noexcept {
    assert(x < dim && isRepresentableValue(value));
    RawBound upper = lessEqual(value);
    RawBound lower = lessEqual(-value);
    RawBound& upperEntry = dbm[x * dim];
    RawBound& lowerEntry = dbm[x];
    bool contradicts;
    if (upper < upperEntry) {
        upperEntry = upper;
        contradicts = lowerEntry <= negateBound(upper);
        if (!contradicts && lower < lowerEntry) {
            lowerEntry = lower;
            contradicts = upperEntry <= negateBound(lower);
        }
    } else {
        if (lower >= lowerEntry) return true;
        lowerEntry = lower;
        contradicts = upperEntry <= negateBound(lower);
    }
    if (contradicts) {
        dbm[0] = -1;
        dbm[x * dim + x] = -1;
        return false;
    }
    // Only the bounds of x changed: every shorter path goes through clock 0 or x.
    return closureThrough(dbm, dim, 0) && closureThrough(dbm, dim, x);
}

bool intersect(RawBound* dbm, const RawBound* other, uint32_t dim) {
    if (dim < 2) return true;
    Tightening tightening(dim);
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        const RawBound* otherRow = other + i * dim;
        for (uint32_t k = 0; k < dim; ++k) {
            RawBound bound = otherRow[k];
            if (bound < row[k]) {
                row[k] = bound;
                if (negateBound(bound) >= dbm[k * dim + i]) {
                    dbm[0] = -1;
                    return false;
                }
                tightening.record(i, k);
            }
        }
    }
    return tightening.close(dbm);
}

bool intersectRelaxed(RawBound* result, const RawBound* a, const RawBound* b, uint32_t dim) {
    Tightening tightening(dim);
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t k = 0; k < dim; ++k) {
            RawBound& entry = result[i * dim + k];
            entry = weakBound(a[i * dim + k]);
            RawBound bound = weakBound(b[i * dim + k]);
            if (bound < entry) {
                entry = bound;
                // Tested against a's opposite entry, not against what result holds there by now.
                if (negateBound(bound) >= weakBound(a[k * dim + i])) {
                    result[0] = -1;
                    return false;
                }
                tightening.record(i, k);
            }
        }
    }
    return tightening.close(result);
}

}  // namespace dbm
