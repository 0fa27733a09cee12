// Initialisation, comparison, intersection tests, point and shape tests on bare DBMs.
#include <cstdint>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"

namespace dbm {

namespace {
constexpr double realPointTolerance = 1e-14;
}  // namespace

const char* relationName(uint32_t relation) noexcept {
    switch (relation) {
        case Different:
            return "Different";
        case Superset:
            return "Superset";
        case Subset:
            return "Subset";
        case Equal:
            return "Equal";
        default:
            return "Error";
    }
}

void setInit(RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t j = 0; j < dim; ++j)
        dbm[j] = lessEqualZero;
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound* row = dbm + i * dim;
        for (uint32_t j = 0; j < dim; ++j)
            row[j] = infinity;
        row[i] = lessEqualZero;
    }
}

bool intersects(const RawBound* a, const RawBound* b, uint32_t dim) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            RawBound aIJ = a[i * dim + j];
            RawBound bIJ = b[i * dim + j];
            if (aIJ != infinity && b[j * dim + i] <= negateBound(aIJ)) return false;
            if (bIJ != infinity && a[j * dim + i] <= negateBound(bIJ)) return false;
        }
    }
    return true;
}

// Entries (0,0) and (dim-1, dim-1) are left out: they are (<=,0) in every non-empty DBM, and leaving
// them out lets the comparison run over one contiguous range. The loops work a row at a time without
// branching per entry and stop once the answer cannot change.
Relation relation(const RawBound* a, const RawBound* b, uint32_t dim) noexcept {
    if (dim <= 1 || a == b) return Equal;
    const uint32_t end = dim * dim - 1;
    uint32_t aLarger = 0;
    uint32_t aSmaller = 0;
    for (uint32_t start = 1; start < end; start += dim) {
        uint32_t stop = start + dim < end ? start + dim : end;
        for (uint32_t p = start; p < stop; ++p) {
            aLarger |= static_cast<uint32_t>(a[p] > b[p]);
            aSmaller |= static_cast<uint32_t>(a[p] < b[p]);
        }
        if ((aLarger & aSmaller) != 0) return Different;
    }
    return static_cast<Relation>((aLarger != 0 ? 0u : Subset) | (aSmaller != 0 ? 0u : Superset));
}

bool isSubsetEq(const RawBound* a, const RawBound* b, uint32_t dim) noexcept {
    if (dim <= 1 || a == b) return true;
    const uint32_t end = dim * dim - 1;
    for (uint32_t start = 1; start < end; start += dim) {
        uint32_t stop = start + dim < end ? start + dim : end;
        uint32_t aLarger = 0;
        for (uint32_t p = start; p < stop; ++p)
            aLarger |= static_cast<uint32_t>(a[p] > b[p]);
        if (aLarger != 0) return false;
    }
    return true;
}

void convexUnion(RawBound* dbm, const RawBound* other, uint32_t dim) noexcept {
    if (dim < 2) return;
    const uint32_t end = dim * dim - 1;
    for (uint32_t p = 1; p < end; ++p)
        dbm[p] = other[p] > dbm[p] ? other[p] : dbm[p];
}

bool containsPoint(const int32_t* valuation, const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            RawBound bound = dbm[i * dim + j];
            // The non-strict bound of the point's difference, in 64 bits so that no valuation overflows.
            int64_t pointBound = 2 * (static_cast<int64_t>(valuation[i]) - valuation[j]) + 1;
            if (bound != infinity && bound < pointBound) return false;
        }
    }
    return true;
}

bool containsRealPoint(const double* valuation, const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            RawBound bound = dbm[i * dim + j];
            if (bound == infinity) continue;
            double value = boundValue(bound);
            if (isStrict(bound)) {
                double slack = value + valuation[j];
                slack -= valuation[i];
                if (slack <= realPointTolerance) return false;
            } else {
                double excess = valuation[j] + value;
                excess = valuation[i] - excess;
                if (excess >= realPointTolerance) return false;
            }
        }
    }
    return true;
}

bool containsZero(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        if (dbm[i] <= 0) return false;
    }
    return true;
}

bool isInitZone(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t j = 1; j < dim; ++j) {
        if (dbm[j] != lessEqualZero) return false;
    }
    // Below row 0 it is the shape that freeing every upper bound leaves.
    return isFreeAllUpper(dbm, dim);
}

bool hasNoUpperBounds(const RawBound* dbm, uint32_t dim) noexcept {
    for (uint32_t i = 1; i < dim; ++i) {
        if (dbm[i * dim] != infinity) return false;
    }
    return true;
}

bool letsTimeDiverge(const RawBound* dbm, uint32_t dim, const uint32_t* stopped) noexcept {
    // Time moves a valuation along the running clocks: a DBM holds such a ray exactly when no
    // constraint bounds a running clock from above against the reference clock or a stopped one.
    for (uint32_t i = 1; i < dim; ++i) {
        if (base::testBit(stopped, i)) continue;
        if (dbm[i * dim] != infinity) return false;
        for (uint32_t j = 1; j < dim; ++j)
            if (base::testBit(stopped, j) && dbm[i * dim + j] != infinity) return false;
    }
    return true;
}

}  // namespace dbm
