// Sharing, comparison, union, intersection and constraints of DBM handles.
#include "foundation/dbm/matrix_handle.h"

#include <algorithm>

#include "foundation/base/int_arrays.h"
#include "foundation/dbm/intern_table.h"
#include "foundation/dbm/matrix_pool.h"
#include "foundation/dbm/tightening_inline.h"

namespace dbm {

namespace {

size_t entryCount(uint32_t dim) {
    return size_t{dim} * dim;
}

// Index policy of constrainShared for constraints that already name matrix indices.
struct SameIndex {
    uint32_t operator()(uint32_t clock) const noexcept { return clock; }
};

// Index policy that translates clocks through a borrowed table, which must have an entry for each
// clock the constraints name.
struct MappedIndex {
    const uint32_t* table;
    uint32_t operator()(uint32_t clock) const noexcept { return table[clock]; }
};

}  // namespace

matrix_t::matrix_t(const RawBound* source, uint32_t dim) {
    MatrixBody* fresh = newBody(dim);
    copyMatrix(fresh->matrix(), source, dim);
    word = reinterpret_cast<uintptr_t>(fresh);
}

// Gives a matrix that no other handle sees, copying the body only when it has other holders. The
// handle must be non-empty. A pointer obtained from getMatrix before the call may afterwards refer
// to the body left behind.
RawBound* matrix_t::makeWritable() {
    MatrixBody* held = body();
    if (held->refcount < 2) {
        // An interned body is found by the hash of its entries, so it has to leave the table
        // before those entries change.
        if (held->isInterned()) internTable().unlink(held);
        return held->matrix();
    }
    uint32_t dim = held->getDimension();
    MatrixBody* copy = newBody(dim);
    copyMatrix(copy->matrix(), held->matrix(), dim);
    // The old body keeps its other holders and its place in the intern table.
    --held->refcount;
    word = reinterpret_cast<uintptr_t>(copy);
    return copy->matrix();
}

// The handle may end up on a different body with equal entries, and its former body may be
// released, so matrix pointers taken earlier must not be used afterwards.
void matrix_t::intern() {
    word = reinterpret_cast<uintptr_t>(internTable().intern(body()));
}

void matrix_t::shareDim1() {
    *this = matrixPool().dim1;
}

void matrix_t::copyFrom(const RawBound* source, uint32_t dim) {
    if (!isEmpty() && body()->getDimension() == dim) {
        // Equal contents keep the present body, and with it any sharing. Otherwise an unshared
        // body of the same dimension is overwritten in place, and only the remaining cases take a
        // new body.
        if (base::equalInts(getMatrix(), source, entryCount(dim))) return;
        if (!isShared()) {
            copyMatrix(makeWritable(), source, dim);
            return;
        }
    }
    MatrixBody* fresh = newBody(dim);
    copyMatrix(fresh->matrix(), source, dim);
    holdNewBody(fresh);
}

void matrix_t::copyTo(RawBound* destination, uint32_t dim) const {
    if (isEmpty()) {
        // Only the first entry is written for an empty DBM. As a bound, -1 is (<=,-1), so the
        // reference clock minus itself would have to be negative, which no valuation meets.
        destination[0] = -1;
    } else {
        copyMatrix(destination, getMatrix(), dim);
    }
}

bool matrix_t::operator==(const matrix_t& other) const {
    if (word == other.word) return true;
    if (isEmpty() || other.isEmpty()) return false;
    uint32_t dim = getDimension();
    return dim == other.getDimension() && base::equalInts(getMatrix(), other.getMatrix(), entryCount(dim));
}

bool matrix_t::operator==(const RawBound* other) const {
    return !isEmpty() && base::equalInts(getMatrix(), other, entryCount(getDimension()));
}

bool matrix_t::operator<=(const matrix_t& other) const {
    if (word == other.word) return true;
    uint32_t dim = getDimension();
    // Dimensions are compared before emptiness, so an empty DBM is not included in one of another
    // dimension.
    if (dim != other.getDimension()) return false;
    if (isEmpty()) return true;
    if (other.isEmpty()) return false;
    return isSubsetEq(getMatrix(), other.getMatrix(), dim);
}

bool matrix_t::operator<(const RawBound* other) const {
    return isEmpty() || dbm::relation(getMatrix(), other, getDimension()) == Subset;
}

bool matrix_t::operator>(const RawBound* other) const {
    return !isEmpty() && dbm::relation(getMatrix(), other, getDimension()) == Superset;
}

Relation matrix_t::relation(const matrix_t& other) const {
    // Must precede the emptiness tests: an empty handle compared with itself would otherwise give
    // Subset instead of Equal.
    if (word == other.word) return Equal;
    uint32_t dim = getDimension();
    if (dim != other.getDimension()) return Different;
    if (isEmpty()) return Subset;
    if (other.isEmpty()) return Superset;
    return dbm::relation(getMatrix(), other.getMatrix(), dim);
}

Relation matrix_t::relation(const RawBound* other, uint32_t dim) const {
    if (dim != getDimension()) return Different;
    if (isEmpty()) return Subset;
    return dbm::relation(getMatrix(), other, dim);
}

// Shared worker of setZero and setInit. An unshared body is refilled in place; a shared one is
// kept if it already holds the zone and is otherwise replaced by a new body. Since a new body
// starts with undefined contents, fill must write every entry.
void matrix_t::becomeZone(void (*fill)(RawBound*, uint32_t), bool (*isFilled)(const RawBound*, uint32_t)) {
    uint32_t dim = getDimension();
    if (isEmpty() && dim == 1) {
        shareDim1();
        return;
    }
    if (!isEmpty()) {
        if (!isShared()) {
            fill(makeWritable(), dim);
            return;
        }
        if (isFilled(getMatrix(), dim)) return;
    }
    MatrixBody* fresh = newBody(dim);
    fill(fresh->matrix(), dim);
    holdNewBody(fresh);
}

void matrix_t::setZero() {
    // With every bound at (<=,0), no clock may exceed another in either direction, so all equal
    // the reference clock.
    becomeZone([](RawBound* dbm, uint32_t dim) { base::fillInts(dbm, entryCount(dim), lessEqualZero); },
               [](const RawBound* dbm, uint32_t dim) {
                   return base::intsDiffer(dbm, entryCount(dim), lessEqualZero) == 0;
               });
}

void matrix_t::setInit() {
    becomeZone(dbm::setInit, isInitZone);
}

// The hull is the larger bound at each position, and the maximum of two closed matrices is closed,
// so no closure follows. A shared body is first scanned and copied only if some bound grows.
matrix_t& matrix_t::operator|=(const RawBound* other) {
    uint32_t dim = getDimension();
    if (isEmpty()) {
        copyFrom(other, dim);
        return *this;
    }
    if (!isShared()) {
        convexUnion(makeWritable(), other, dim);
        return *this;
    }
    // Positions 1 to dim * dim - 2, as the kernel compares them; the copy starts at the first
    // position where the other DBM is larger.
    size_t end = entryCount(dim) - 1;
    const RawBound* current = getMatrix();
    for (size_t p = 1; p < end; ++p) {
        if (other[p] > current[p]) {
            // Positions before p need no update, as the other bound was not larger there. For
            // dimension 2 with current 1, 1, 7, 1 and other 1, 1, 11, 1, the scan passes position
            // 1, copies at position 2 and raises 7 to 11.
            RawBound* united = makeWritable();
            for (; p < end; ++p)
                united[p] = std::max(united[p], other[p]);
            break;
        }
    }
    return *this;
}

matrix_t& matrix_t::operator|=(const matrix_t& other) {
    if (other.isEmpty()) return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    return *this |= other.getMatrix();
}

void matrix_t::openBounds() {
    uint32_t dim = getDimension();
    RawBound* opened = makeWritable();
    // Row 0 holds the lower bounds; clearing the low bit makes them strict at the same value. The
    // point x = 2 has -3 here, for x >= 2, which becomes -4, for x > 2. Its upper bound 5 becomes
    // 6 below, giving 2 < x < 3.
    for (uint32_t j = 1; j < dim; ++j)
        opened[j] &= ~1;
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            RawBound& entry = opened[i * dim + j];
            // (<=,c) is 2c + 1 and (<,c+1) is 2c + 2; infinity is strict and stays.
            if (i != j && isWeak(entry)) entry = static_cast<RawBound>(static_cast<uint32_t>(entry) + 1u);
        }
    }
}

// Forces all clocks but k to equal the reference clock by cutting every positive bound between
// them down to (<=,0). Bounds in row or column k are left to the final closure, which tightens
// them as a consequence.
bool matrix_t::constrainOthersToZero(uint32_t k) {
    if (isEmpty()) return false;
    uint32_t dim = getDimension();
    RawBound* zeroed = makeWritable();
    detail::Tightening tightening(dim);
    for (uint32_t i = 0; i < dim; ++i) {
        if (i == k) continue;
        for (uint32_t j = 0; j < dim; ++j) {
            if (j == i || j == k || zeroed[i * dim + j] <= lessEqualZero) continue;
            zeroed[i * dim + j] = lessEqualZero;
            // A negative opposite bound contradicts the new (<=,0). A clock with x >= 2 has -3 in
            // row 0, so cutting its upper bound to 1 empties the DBM without running a closure.
            if (zeroed[j * dim + i] < lessEqualZero) {
                setEmpty();
                return false;
            }
            tightening.record(i, j);
        }
    }
    if (!tightening.close(zeroed)) {
        setEmpty();
        return false;
    }
    return true;
}

// Returns true only when the other DBM is strictly included in a shared one; nothing is changed
// then and the caller must take over the other DBM itself. On false the work is finished, and this
// handle holds the intersection or is empty.
bool matrix_t::intersectWith(const RawBound* other, uint32_t dim) {
    if (isShared()) {
        // Decided on the shared body: a copy is made only for a real, non-empty intersection.
        Relation relationToOther = dbm::relation(getMatrix(), other, dim);
        if (relationToOther == Superset) return true;
        if (relationToOther & Subset) return false;
        if (!dbm::intersects(getMatrix(), other, dim)) {
            setEmpty();
            return false;
        }
    }
    if (!intersect(makeWritable(), other, dim)) setEmpty();
    return false;
}

matrix_t& matrix_t::operator&=(const matrix_t& other) {
    if (isEmpty()) return *this;
    if (other.isEmpty()) {
        // When the intersection is the other DBM, taking its handle shares that body instead of
        // computing a copy. The raw overload has no body to share and fills a new one.
        setEmpty();
    } else if (intersectWith(other.getMatrix(), getDimension())) {
        *this = other;
    }
    return *this;
}

matrix_t& matrix_t::operator&=(const RawBound* other) {
    if (isEmpty()) return *this;
    uint32_t dim = getDimension();
    if (intersectWith(other, dim)) {
        MatrixBody* fresh = newBody(dim);
        copyMatrix(fresh->matrix(), other, dim);
        holdNewBody(fresh);
    }
    return *this;
}

// Returns whether the DBM is still non-empty, which it must be on entry. A bound that is no
// tighter returns early, so a shared body is not copied for it.
bool matrix_t::constrain(uint32_t i, uint32_t j, RawBound bound) {
    uint32_t dim = getDimension();
    const RawBound* current = getMatrix();
    if (bound >= current[i * dim + j]) return true;
    // Compares the negated bound with the opposite entry. Adding x <= 2 negates to x > 2, stored
    // as -4 in row 0: with x >= 3 the entry is -5, and -4 >= -5 empties the DBM, while with x >= 2
    // it is -3 and the point 2 remains.
    if (negateBound(bound) >= current[j * dim + i]) {
        setEmpty();
        return false;
    }
    RawBound* constrained = makeWritable();
    constrained[i * dim + j] = bound;
    // The matrix was closed and one bound changed, so closing around that pair is enough. Below
    // dimension 3 there is no third clock to tighten.
    if (dim >= 3) closurePair(constrained, dim, i, j);
    return true;
}

bool matrix_t::constrainToValue(uint32_t clock, int32_t value) {
    uint32_t dim = getDimension();
    const RawBound* current = getMatrix();
    RawBound upper = std::min(current[clock * dim], lessEqual(value));
    // Negating through unsigned arithmetic avoids signed overflow for the smallest int32_t.
    RawBound lower =
        std::min(current[clock], lessEqual(static_cast<int32_t>(0u - static_cast<uint32_t>(value))));
    if (upper == current[clock * dim] && lower == current[clock]) return true;
    // For value 5 and 7 <= x <= 10, upper is 11 and lower stays -13; the negation of upper is -10,
    // and -13 <= -10 means empty. With 2 <= x <= 10, lower becomes -9 and the test passes.
    if (lower <= negateBound(upper)) {
        setEmpty();
        return false;
    }
    RawBound* constrained = makeWritable();
    constrained[clock * dim] = upper;
    constrained[clock] = lower;
    // Both changed bounds lie between the reference clock and this one, so any path that got
    // shorter runs through these two and closing through them suffices.
    if (!closureThrough(constrained, dim, 0) || !closureThrough(constrained, dim, clock)) {
        setEmpty();
        return false;
    }
    return true;
}

namespace {

// Constraints on a shared body: every test runs on the unchanged body, which is copied only when
// some constraint tightens it and none contradicts it.
template <class IndexOf>
bool constrainShared(matrix_t& handle, const ClockConstraint* constraints, uint32_t n, IndexOf indexOf) {
    uint32_t dim = handle.getDimension();
    const RawBound* current = handle.getMatrix();
    uint32_t tightening = 0;
    const ClockConstraint* single = nullptr;
    // Each constraint is tested alone against the unchanged body, so a contradiction that needs
    // several of them is left to the closure at the end. The pointer to the last tightening one is
    // used only when it is the sole one.
    for (uint32_t c = 0; c < n; ++c) {
        uint32_t i = indexOf(constraints[c].i);
        uint32_t j = indexOf(constraints[c].j);
        if (negateBound(constraints[c].value) >= current[j * dim + i]) {
            handle.setEmpty();
            return false;
        }
        if (constraints[c].value < current[i * dim + j]) {
            ++tightening;
            single = &constraints[c];
        }
    }
    if (tightening == 0) return true;
    RawBound* constrained = handle.makeWritable();
    if (tightening == 1) {
        uint32_t i = indexOf(single->i);
        uint32_t j = indexOf(single->j);
        constrained[i * dim + j] = single->value;
        if (dim >= 3) closurePair(constrained, dim, i, j);
        return true;
    }
    detail::Tightening changes(dim);
    for (uint32_t c = 0; c < n; ++c) {
        uint32_t i = indexOf(constraints[c].i);
        uint32_t j = indexOf(constraints[c].j);
        // Tested again because two constraints may hit the same entry: if 7 was written first, a
        // later 11 must not loosen it.
        if (constraints[c].value < constrained[i * dim + j]) {
            constrained[i * dim + j] = constraints[c].value;
            changes.record(i, j);
        }
    }
    if (!changes.close(constrained)) {
        handle.setEmpty();
        return false;
    }
    return true;
}

}  // namespace

bool matrix_t::constrainAll(const ClockConstraint* constraints, uint32_t n) {
    if (isShared()) return constrainShared(*this, constraints, n, SameIndex{});
    if (!dbm::constrainAll(makeWritable(), getDimension(), constraints, n)) {
        setEmpty();
        return false;
    }
    return true;
}

bool matrix_t::constrainAllIndexed(const uint32_t* indexTable, const ClockConstraint* constraints,
                                   uint32_t n) {
    if (isShared()) return constrainShared(*this, constraints, n, MappedIndex{indexTable});
    if (!dbm::constrainAllIndexed(makeWritable(), getDimension(), indexTable, constraints, n)) {
        setEmpty();
        return false;
    }
    return true;
}

bool matrix_t::intersects(const matrix_t& other) const {
    // Both matrices are read with this handle's dimension, so the other one must have the same.
    return !isEmpty() && !other.isEmpty() && dbm::intersects(getMatrix(), other.getMatrix(), getDimension());
}

bool matrix_t::intersects(const RawBound* other, uint32_t dim) const {
    return !isEmpty() && dbm::intersects(getMatrix(), other, dim);
}

}  // namespace dbm
