// Queries on federations. None of them changes the federation; they visit the DBMs in list order.
#include <climits>
#include <cstdint>

#include "foundation/base/int_arrays.h"
#include "foundation/base/murmur_hash.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

namespace {

// Widening before the multiplication keeps the product from wrapping in 32 bits: a dimension of
// 65536 would otherwise give 0 entries.
size_t entryCount(uint32_t dim) {
    return size_t{dim} * dim;
}

// Relation of a federation's DBMs to one DBM: Subset when every DBM is inside it, Superset when some
// DBM includes it.
Relation relationToOne(const fed_t& federation, const RawBound* other, uint32_t dim) {
    // With one DBM on each side the plain DBM relation is already the answer.
    if (federation.size() == 1) return dbm::relation(federation.begin()->getMatrix(), other, dim);
    // Subset is ANDed, so one DBM sticking out clears it; Superset is ORed, so one including DBM
    // sets it. For the pair results Equal and Subset, both bits survive and the answer is Equal;
    // for Subset and Superset only Superset remains. With no DBM the loop would leave Subset, so
    // callers settle emptiness first.
    uint32_t subset = Subset;
    uint32_t superset = 0;
    for (const matrix_t& matrix : federation) {
        uint32_t each = dbm::relation(matrix.getMatrix(), other, dim);
        subset &= each;
        superset |= each & Superset;
    }
    return static_cast<Relation>(subset | superset);
}

}  // namespace

Relation fed_t::relation(const fed_t& other) const {
    // Federations sharing a body are equal without looking at any DBM.
    if (body == other.body) return Equal;
    uint32_t dim = body->dim;
    if (dim != other.body->dim) return Different;
    if (isEmpty()) return other.isEmpty() ? Equal : Subset;
    uint32_t otherCount = other.size();
    if (otherCount == 0) return Superset;
    if (otherCount == 1) return relationToOne(*this, other.begin()->getMatrix(), dim);

    // One array of flags for both sides: bit 1 at index i marks this side's DBM i as inside some DBM of
    // the other side, bit 0 at index j the other side's DBM j as inside some DBM of this side.
    uint32_t count = size();
    // Both sides index the same array, so it needs the length of the longer list.
    uint32_t flagCount = count > otherCount ? count : otherCount;
    ScratchBuffer<uint32_t, 64> flags(flagCount);
    for (uint32_t k = 0; k < flagCount; ++k)
        flags[k] = 0;
    uint32_t i = 0;
    for (const matrix_t& mine : *this) {
        uint32_t j = 0;
        for (const matrix_t& theirs : other) {
            // A pair whose both sides are already covered adds nothing.
            if (!((flags[j] & Superset) && (flags[i] & Subset))) {
                uint32_t pair = dbm::relation(mine.getMatrix(), theirs.getMatrix(), dim);
                // The pair result is split: its Subset bit goes to this side's DBM, its Superset
                // bit to the other's, and Equal marks both. Take {A, B} against {A, C} with B
                // inside C and no other inclusions: indices 0 and 1 get Subset, but only index 0
                // gets Superset, so the result is Subset.
                flags[i] |= pair & Subset;
                flags[j] |= pair & Superset;
            }
            ++j;
        }
        ++i;
    }
    // Both inclusions are assumed and a single unmarked DBM refutes one. If both fall, no bit is
    // left, even when a DBM is covered by several DBMs jointly.
    uint32_t result = Subset | Superset;
    for (uint32_t k = 0; k < count; ++k) {
        if (!(flags[k] & Subset)) result &= ~uint32_t{Subset};
    }
    for (uint32_t k = 0; k < otherCount; ++k) {
        if (!(flags[k] & Superset)) result &= ~uint32_t{Superset};
    }
    return static_cast<Relation>(result);
}

Relation fed_t::relation(const RawBound* matrix, uint32_t dim) const {
    if (dim != body->dim) return Different;
    // The raw matrix is taken as non-empty, so an empty federation is reported as Subset and never
    // as Equal.
    if (isEmpty()) return Subset;
    return relationToOne(*this, matrix, dim);
}

Relation fed_t::relation(const matrix_t& matrix) const {
    // An empty handle is settled here, before its entries are read.
    if (matrix.getDimension() != body->dim) return Different;
    if (isEmpty()) return matrix.isEmpty() ? Equal : Subset;
    if (matrix.isEmpty()) return Superset;
    return relationToOne(*this, matrix.getMatrix(), body->dim);
}

// Testing DBM by DBM is exact in this direction: a union lies inside one zone exactly when each of
// its parts does. An empty federation gives true.
bool fed_t::isIncludedIn(const RawBound* matrix, uint32_t dim) const {
    for (const matrix_t& mine : *this) {
        if (!isSubsetEq(mine.getMatrix(), matrix, dim)) return false;
    }
    return true;
}

bool fed_t::isIncludedIn(const matrix_t& matrix) const {
    if (isEmpty()) return true;
    if (matrix.isEmpty()) return false;
    return isIncludedIn(matrix.getMatrix(), body->dim);
}

// The empty zone counts as included even when the federation has no DBM.
bool fed_t::someDBMIncludes(const matrix_t& matrix) const {
    if (matrix.isEmpty()) return true;
    return someDBMIncludes(matrix.getMatrix(), body->dim);
}

// One DBM must include the whole argument; false does not rule out that several cover it together.
bool fed_t::someDBMIncludes(const RawBound* matrix, uint32_t dim) const {
    for (const matrix_t& mine : *this) {
        if (isSubsetEq(matrix, mine.getMatrix(), dim)) return true;
    }
    return false;
}

bool fed_t::intersects(const fed_t& other) const {
    if (body == other.body) return !isEmpty();
    for (const matrix_t& theirs : other) {
        if (intersects(theirs.getMatrix(), body->dim)) return true;
    }
    return false;
}

bool fed_t::intersects(const RawBound* matrix, uint32_t dim) const {
    for (const matrix_t& mine : *this) {
        if (dbm::intersects(mine.getMatrix(), matrix, dim)) return true;
    }
    return false;
}

bool fed_t::intersects(const matrix_t& matrix) const {
    return !matrix.isEmpty() && intersects(matrix.getMatrix(), body->dim);
}

bool fed_t::satisfies(uint32_t i, uint32_t j, RawBound bound) const {
    uint32_t dim = body->dim;
    for (const matrix_t& mine : *this) {
        const RawBound* zone = mine.getMatrix();
        // Either the zone's own bound is at least as tight, so all its valuations satisfy the
        // constraint, or the negated constraint must be strictly tighter than the opposite bound.
        // For xi - xj <= 5 the negation is < -5: a zone with xi - xj >= 5 holds <= -5, which is
        // weaker, so they meet; one with xi - xj > 5 holds < -5, so they do not.
        if (bound >= zone[i * dim + j] || negateBound(bound) < zone[j * dim + i]) return true;
    }
    return false;
}

bool fed_t::isUnbounded() const {
    for (const matrix_t& mine : *this) {
        if (hasNoUpperBounds(mine.getMatrix(), body->dim)) return true;
    }
    return false;
}

bool fed_t::letsTimeDiverge(const uint32_t* stopped) const {
    // Without an array of stopped clocks the question reduces to unboundedness.
    if (stopped == nullptr) return isUnbounded();
    for (const matrix_t& mine : *this) {
        if (dbm::letsTimeDiverge(mine.getMatrix(), body->dim, stopped)) return true;
    }
    return false;
}

bool fed_t::contains(const int32_t* valuation, uint32_t dim) const {
    for (const matrix_t& mine : *this) {
        if (containsPoint(valuation, mine.getMatrix(), dim)) return true;
    }
    return false;
}

bool fed_t::contains(const double* valuation, uint32_t dim) const {
    for (const matrix_t& mine : *this) {
        if (containsRealPoint(valuation, mine.getMatrix(), dim)) return true;
    }
    return false;
}

bool fed_t::containsZero() const {
    for (const matrix_t& mine : *this) {
        if (dbm::containsZero(mine.getMatrix(), body->dim)) return true;
    }
    return false;
}

bool fed_t::hasDBMWithNoClockFixed() const {
    for (const matrix_t& mine : *this) {
        if (mine.noClockFixed()) return true;
    }
    return false;
}

bool fed_t::exceedsBound(uint32_t i, uint32_t j, RawBound bound) const {
    for (const matrix_t& mine : *this) {
        if (mine(i, j) > bound) return true;
    }
    return false;
}

RawBound fed_t::getSupremum(uint32_t clock) const {
    // This starting value is also what an empty federation returns.
    RawBound supremum = INT_MIN;
    for (const matrix_t& mine : *this) {
        if (mine(clock, 0) > supremum) supremum = mine(clock, 0);
    }
    return supremum;
}

RawBound fed_t::getInfimum(uint32_t clock) const {
    // Lower bounds are stored negated, as bounds on 0 - x, so the largest entry is the weakest: of
    // x >= 2 and x >= 5, stored as <= -2 and <= -5, the first wins. The result stays in that
    // negated form.
    RawBound weakestLower = INT_MIN;
    for (const matrix_t& mine : *this) {
        if (mine(0, clock) > weakestLower) weakestLower = mine(0, clock);
    }
    return weakestLower;
}

int32_t fed_t::maxUpperMinusBound(uint32_t clock) const {
    constexpr int32_t none = boundValue(infinity);
    int32_t largest = none;
    for (const matrix_t& mine : *this) {
        int32_t each = mine.maxUpperMinusBound(clock);
        // The marker for no value must be tested explicitly, since it would otherwise take part in
        // the comparison as a number. Results none, 3 and 7 give 7; none is returned only when no
        // DBM yields a value.
        if (each != none && (largest == none || each > largest)) largest = each;
    }
    return largest;
}

bool fed_t::hasDBM(const matrix_t& matrix) const {
    // An empty DBM counts as present in any federation of its dimension, whether or not a node
    // holds one.
    if (matrix.isEmpty()) return matrix.getDimension() == body->dim;
    if (matrix.getDimension() != body->dim) return false;
    for (const matrix_t& mine : *this) {
        if (mine == matrix) return true;
    }
    return false;
}

bool fed_t::hasDBM(const RawBound* matrix, uint32_t dim) const {
    if (dim != body->dim) return false;
    for (const matrix_t& mine : *this) {
        if (mine == matrix) return true;
    }
    return false;
}

// Looks for the same handle, not for equal bounds as hasDBM does.
bool fed_t::holds(const matrix_t& matrix) const {
    for (const matrix_t& mine : *this) {
        if (mine.isSameHandle(matrix)) return true;
    }
    return false;
}

bool fed_t::hasEmptyDBM() const {
    for (const matrix_t& mine : *this) {
        if (mine.isEmpty()) return true;
    }
    return false;
}

// The caller's array needs room for size() pointers, filled in list order. They point at the DBMs'
// own entries, so they must not be used after those DBMs change or are released.
void fed_t::getBounds(const RawBound** matrices) const {
    for (const matrix_t& mine : *this)
        *matrices++ = mine.getMatrix();
}

bool fed_t::someDBMAboveUpperBounds(const RawBound* matrix, uint32_t dim) const {
    if (isEmpty()) return false;
    // Below dimension 2 there is no clock to compare, so any DBM qualifies.
    if (dim < 2) return true;
    for (const matrix_t& mine : *this) {
        const RawBound* zone = mine.getMatrix();
        uint32_t i = 1;
        // Upper bounds sit in column 0, at entries 3 and 6 for dimension 3. Each must be strictly
        // greater: x <= 5, y <= 9 against x <= 4, y <= 9 stops at y and does not qualify.
        while (i < dim && zone[i * dim] > matrix[i * dim])
            ++i;
        if (i == dim) return true;
    }
    return false;
}

// Equal lists of DBMs in different orders hash alike, but two different splittings of the same
// union generally do not. The seed enters only the final hash over the sorted values.
uint32_t fed_t::hash(uint32_t seed) const {
    // Hashes of the DBMs sorted, so that the order of the list does not matter.
    uint32_t count = size();
    uint32_t dim = body->dim;
    size_t entries = entryCount(dim);
    ScratchBuffer<uint32_t, 64> hashes(count);
    uint32_t k = 0;
    for (const matrix_t& mine : *this) {
        hashes[k++] =
            base::murmurHash2(mine.getMatrix(), entries * sizeof(RawBound), static_cast<uint32_t>(entries));
    }
    base::sortUnsigned(hashes.data(), count);
    return base::murmurHash2(hashes.data(), size_t{count} * sizeof(uint32_t), seed);
}

// Grows this DBM to the convex union with each DBM in turn, so it may gain valuations found in
// neither operand. An empty federation leaves it unchanged.
matrix_t& matrix_t::operator|=(const fed_t& federation) {
    for (const matrix_t& each : federation)
        *this |= each;
    return *this;
}

bool matrix_t::intersects(const fed_t& federation) const {
    if (isEmpty()) return false;
    return federation.intersects(*this);
}

}  // namespace dbm
