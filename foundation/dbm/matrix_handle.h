// matrix_t: the one-word handle of a DBM, with copy-on-write operations.
//
// An odd word is the empty DBM of dimension word >> 1 (no body exists); an even word is the address
// of a counted MatrixBody. Copying a handle shares the body. Every modifying operation makes the body
// writable first: a body held by this handle alone leaves the intern table and changes in place, a
// shared body is replaced by a private copy. Where the change may be nothing, a shared body is
// tested first and copied only when an entry really changes, and the tests that decide emptiness run
// on the shared body before any copy: a constraint that empties a zone never costs a copy.
//
// Empty results leave an empty handle of the same dimension; operations that report emptiness
// return false. Operations documented "non-empty only" must not be called on an empty handle.
#ifndef KALVEX_FOUNDATION_DBM_MATRIX_HANDLE_H
#define KALVEX_FOUNDATION_DBM_MATRIX_HANDLE_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/matrix_body.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

class fed_t;

class matrix_t {
  public:
    // The empty DBM of a dimension.
    explicit matrix_t(uint32_t dim = 1) noexcept : word(emptyWord(dim)) {}
    // A new body holding a copy of the raw DBM.
    matrix_t(const RawBound* source, uint32_t dim);

    matrix_t(const matrix_t& other) noexcept : word(other.word) { addReference(); }
    // The moved-from handle becomes the empty DBM of dimension 1.
    matrix_t(matrix_t&& other) noexcept : word(std::exchange(other.word, neutralWord)) {}
    ~matrix_t() { dropReference(); }

    // The new reference is taken before the old one is dropped (self-assignment is safe).
    matrix_t& operator=(const matrix_t& other) noexcept {
        other.addReference();
        dropReference();
        word = other.word;
        return *this;
    }
    matrix_t& operator=(matrix_t&& other) noexcept {
        if (this != &other) {
            dropReference();
            word = std::exchange(other.word, neutralWord);
        }
        return *this;
    }

    bool isEmpty() const noexcept { return (word & 1) != 0; }
    uint32_t getDimension() const noexcept {
        return isEmpty() ? static_cast<uint32_t>(word >> 1) : body()->getDimension();
    }
    // The dim * dim bounds, row by row; non-empty only.
    const RawBound* getMatrix() const noexcept { return body()->matrix(); }
    RawBound operator()(uint32_t i, uint32_t j) const noexcept {
        return body()->matrix()[i * getDimension() + j];
    }
    // Number of handles sharing the body; 0 for the empty DBM.
    uint32_t getReferenceCount() const noexcept { return isEmpty() ? 0 : body()->refcount; }
    bool isInterned() const noexcept { return !isEmpty() && body()->isInterned(); }
    // True when both handles hold the very same word (same body, or the same empty DBM).
    bool isSameHandle(const matrix_t& other) const noexcept { return word == other.word; }

    // Drops the body; the handle becomes the empty DBM of its dimension.
    void setEmpty() noexcept {
        uintptr_t empty = emptyWord(getDimension());
        dropReference();
        word = empty;
    }
    // The entries of a body this handle alone holds, out of the intern table; a shared body is
    // copied first. Non-empty only.
    RawBound* makeWritable();
    // Shares an equal interned body, or enters this body in the intern table. Non-empty only.
    void intern();

    // Becomes a copy of the raw DBM (kept as it is when already equal).
    void copyFrom(const RawBound* source, uint32_t dim);
    // Writes the dim * dim bounds; the empty DBM writes -1 into the first entry.
    void copyTo(RawBound* destination, uint32_t dim) const;

    bool operator==(const matrix_t& other) const;
    // Entrywise equality with a raw DBM of the same dimension; false for the empty DBM.
    bool operator==(const RawBound* other) const;
    // Inclusion; the empty DBM is included in any DBM of its dimension.
    bool operator<=(const matrix_t& other) const;
    bool operator<(const RawBound* other) const;
    bool operator>(const RawBound* other) const;
    Relation relation(const matrix_t& other) const;
    Relation relation(const RawBound* other, uint32_t dim) const;

    // Every entry (<=,0): the zone where all clocks are 0.
    void setZero();
    // All non-negative valuations.
    void setInit();

    // Convex union (entrywise maximum).
    matrix_t& operator|=(const RawBound* other);
    matrix_t& operator|=(const matrix_t& other);
    matrix_t& operator|=(const fed_t& federation);

    // Non-empty only: lower bounds become strict, other non-strict bounds (<=,c) become (<,c+1).
    void openBounds();
    // Bounds between clocks other than k above (<=,0) become (<=,0); false (empty handle) when the
    // result is empty.
    bool constrainOthersToZero(uint32_t k);

    // Non-empty only. Intersects with the raw DBM. True means this DBM includes the argument and was
    // left unchanged: the caller is to use the argument instead. False otherwise (the handle holds
    // the intersection, possibly empty).
    bool intersectWith(const RawBound* other, uint32_t dim);
    matrix_t& operator&=(const matrix_t& other);
    matrix_t& operator&=(const RawBound* other);

    // Non-empty only. Each adds constraints and re-closes; false (empty handle) when empty.
    bool constrain(uint32_t i, uint32_t j, RawBound bound);
    bool constrainToValue(uint32_t clock, int32_t value);
    bool constrainAll(const ClockConstraint* constraints, uint32_t n);
    bool constrainAllIndexed(const uint32_t* indexTable, const ClockConstraint* constraints, uint32_t n);

    bool intersects(const matrix_t& other) const;
    bool intersects(const fed_t& federation) const;
    bool intersects(const RawBound* other, uint32_t dim) const;

    // Non-empty only: delay, past and their forms with stopped clocks (a bit string).
    void up();
    void upStop(const uint32_t* stopped);
    void down();
    void downStop(const uint32_t* stopped);

    // Non-empty only: removing constraints.
    void freeClock(uint32_t clock);
    void freeLower(uint32_t clock);
    void freeUpper(uint32_t clock);
    void freeAllUpper();
    void freeAllLower();

    // Non-empty only (update also accepts the empty DBM): resets and assignments.
    void updateValue(uint32_t clock, int32_t value);
    void updateClock(uint32_t target, uint32_t source);
    void assignClockPlus(uint32_t target, uint32_t source, int32_t value);
    void update(uint32_t target, uint32_t source, int32_t value);

    // Non-empty only: strengthening; false (empty handle) when empty.
    bool strictLowerBounds();
    bool strictUpperBounds();

    // Non-empty only: weakening.
    void weakenColumn(uint32_t clock);
    void weakenRow(uint32_t clock);
    void weakenAll();

    bool contains(const int32_t* valuation, uint32_t dim) const;
    bool contains(const double* valuation, uint32_t dim) const;
    bool containsZero() const;
    // False when some clock has a single possible value (or the DBM is empty).
    bool noClockFixed() const;
    bool exceedsBound(uint32_t i, uint32_t j, RawBound bound) const;
    // The largest value(D[i][0]) - value(D[i][k]) over clocks with an upper bound; 0x3fffffff when no
    // clock has one, 0xc0000001 for the empty DBM.
    int32_t maxUpperMinusBound(uint32_t clock) const;

    // Non-empty only: exchanges two clocks.
    void swapClocks(uint32_t x, uint32_t y);

    // Moves the DBM to another set of clocks given as bit strings of n words; the table receives the
    // new index of every clock of the new set.
    void resize(const uint32_t* oldClocks, const uint32_t* newClocks, uint32_t n, uint32_t* table);
    // Moves the DBM to newDim clocks; map[i] is the old index of new clock i, or -1 for a new clock.
    void copyMapped(const int32_t* map, uint32_t newDim);

    // Chooses values for the clocks flagged free (their flags are cleared) within the bounds implied
    // by the others; true when the completed valuation lies in the DBM.
    bool completeValuation(double* valuation, bool* freeClocks) const;
    // A valuation inside the DBM, choosing every clock whose flag is set (all clocks without flags).
    // Throws std::out_of_range for the empty DBM and when no valuation is found.
    double* getValuation(double* valuation, bool* freeClocks = nullptr) const;

    // Delays of a real valuation (dim doubles, entry 0 the reference value). bound and strict are
    // written only when both are given; stopped is an optional bit string of clocks that do not
    // advance.
    bool getMinDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                     const uint32_t* stopped) const;
    bool getMaxDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                     const uint32_t* stopped) const;
    bool getMaxPastDelay(const double* valuation, uint32_t dim, double* delay, double limit) const;

  private:
    friend struct MatrixPool;

    static constexpr uintptr_t neutralWord = 3;

    // Takes over the count of a live body.
    explicit matrix_t(MatrixBody* held) noexcept : word(reinterpret_cast<uintptr_t>(held)) {}

    static constexpr uintptr_t emptyWord(uint32_t dim) noexcept { return (uintptr_t{dim} << 1) | 1; }

    MatrixBody* body() const noexcept {
        assert(!isEmpty());
        return reinterpret_cast<MatrixBody*>(word);
    }
    bool isShared() const noexcept { return body()->refcount > 1; }
    void addReference() const noexcept {
        if (!isEmpty()) ++body()->refcount;
    }
    void dropReference() noexcept {
        if (!isEmpty() && --body()->refcount == 0) MatrixBody::destroy(body());
    }
    // Drops the present body and holds the new one (count already 1).
    void holdNewBody(MatrixBody* fresh) noexcept {
        dropReference();
        word = reinterpret_cast<uintptr_t>(fresh);
    }
    // Holds the shared dimension-1 DBM.
    void shareDim1();
    // setZero and setInit: the zone that `fill` writes, tested with `isFilled` before a shared body
    // is copied.
    void becomeZone(void (*fill)(RawBound*, uint32_t), bool (*isFilled)(const RawBound*, uint32_t));

    uintptr_t word;
};

// A new body of a dimension (count 1, not interned, contents undefined).
MatrixBody* newBody(uint32_t dim);

}  // namespace dbm

#endif
