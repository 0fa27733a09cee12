// fed_t: a federation, the union of a list of DBMs of one dimension.
//
// A federation is a one-pointer handle to a counted body holding a singly linked list of DBM handles.
// Copying a federation shares the body. A modifying operation first unshares the body, which clones
// only the list nodes (the DBMs stay shared), and then changes each DBM through its copy-on-write
// operations, so a DBM is copied only when it really changes. Cloning reverses the list: an operation
// on a shared body leaves its DBMs in the reverse of their former order. The order is observable
// (printing, the valuation picked, where merging starts); new DBMs are pushed at the head.
//
// Invariants: count is the length of the list, and every DBM in it is non-empty and of dimension dim.
// DBMs may overlap or include one another.
//
// Bodies and nodes come from pools filled a block at a time and never given back during a run.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

struct FedNode {
    // The next node, null at the end of the list.
    FedNode* next;
    // Holds one count of its DBM.
    matrix_t matrix;

    // A node from the pool linked in front of `next`, holding the empty DBM; the caller fills it.
    static FedNode* create(FedNode* next);
    // A node from the pool linked in front of `next`, sharing the DBM.
    static FedNode* create(FedNode* next, const matrix_t& matrix);
    // Releases the node's DBM and returns the node to its pool.
    static void recycle(FedNode* node) noexcept;
    // Prepends to `other` a node sharing each DBM of `list`: the copied nodes come out in reverse order.
    static FedNode* copyList(const FedNode* list, FedNode* other);
    // Releases every node of the list.
    static void releaseList(FedNode* list) noexcept;
    // B appended to the end of A.
    static FedNode* concatLists(FedNode* a, FedNode* b) noexcept;
};

struct FedBody {
    // Number of DBMs (nodes in the list).
    uint32_t count;
    // The first node, null when the federation is empty.
    FedNode* head;
    // Number of fed_t handles sharing the body.
    uint32_t refcount;
    // The dimension of every DBM in the list.
    uint32_t dim;

    // A body from the pool with count 1.
    static FedBody* create(uint32_t dim, uint32_t count, FedNode* head);
    // Releases the nodes and returns the body to its pool; the count has reached zero.
    static void destroy(FedBody* body) noexcept;
    // A new body (count 1) with new nodes sharing the same DBMs, in reverse order.
    static FedBody* clone(const FedBody* body);

    // Joins another list to this one by walking the shorter list to its end, so the DBMs of the
    // shorter list come first (this list's at equal length); the counts are added.
    void concat(uint32_t otherCount, FedNode* otherHead) noexcept;
};

// Counters of the federation pools, for tests and benchmarks.
struct FederationPoolCounters {
    uint64_t bodiesTaken;
    uint64_t nodesTaken;
};
FederationPoolCounters federationPoolCounters();

class fed_t;

namespace detail {
// The body behind a handle, for the federation algorithms that edit lists in place
// (federation_lists.h); they decide themselves whether to unshare first.
inline FedBody& bodyOf(fed_t& federation) noexcept;
inline const FedBody& bodyOf(const fed_t& federation) noexcept;
}  // namespace detail

class fed_t {
  public:
    // Walks the DBMs in list order; the end is the null node.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = matrix_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const matrix_t*;
        using reference = const matrix_t&;

        explicit const_iterator(const FedNode* node = nullptr) noexcept : node(node) {}
        reference operator*() const noexcept { return node->matrix; }
        pointer operator->() const noexcept { return &node->matrix; }
        const_iterator& operator++() noexcept {
            node = node->next;
            return *this;
        }
        const_iterator operator++(int) noexcept {
            const_iterator before = *this;
            node = node->next;
            return before;
        }
        bool operator==(const const_iterator& other) const noexcept { return node == other.node; }
        const FedNode* getNode() const noexcept { return node; }

      private:
        const FedNode* node;
    };

    // The empty federation of a dimension.
    explicit fed_t(uint32_t dim = 1);
    // The DBM alone (the empty federation of its dimension for the empty DBM).
    explicit fed_t(const matrix_t& matrix);
    // A new DBM copied from the raw DBM.
    fed_t(const RawBound* matrix, uint32_t dim);

    fed_t(const fed_t& other) noexcept : body(other.body) { ++body->refcount; }
    ~fed_t() {
        if (--body->refcount == 0) FedBody::destroy(body);
    }
    // The other body gains its count before this one loses it: self-assignment is safe.
    fed_t& operator=(const fed_t& other) noexcept {
        ++other.body->refcount;
        if (--body->refcount == 0) FedBody::destroy(body);
        body = other.body;
        return *this;
    }
    // The federation holding only the DBM; the empty DBM gives the empty federation of its dimension.
    fed_t& operator=(const matrix_t& matrix);

    uint32_t size() const noexcept { return body->count; }
    bool isEmpty() const noexcept { return body->count == 0; }
    uint32_t getDimension() const noexcept { return body->dim; }
    const_iterator begin() const noexcept { return const_iterator(body->head); }
    const_iterator end() const noexcept { return const_iterator(); }
    // True when both handles share one body.
    bool sharesBodyWith(const fed_t& other) const noexcept { return body == other.body; }
    uint32_t getReferenceCount() const noexcept { return body->refcount; }

    // Gives this handle a body of its own (cloning the list, reversed) when the body is shared.
    void unshare() {
        if (body->refcount != 1) {
            FedBody* own = FedBody::clone(body);
            --body->refcount;
            body = own;
        }
    }

    // Pushes a node taken by the caller from the node pool (its DBM set, non-empty, of this
    // dimension) at the head of the list, unsharing first.
    void pushNode(FedNode* node);

    // No DBM left; the dimension stays.
    void setEmpty();
    // No DBM left, and the given dimension.
    void setDimension(uint32_t dim);
    // The zone of all non-negative valuations.
    void setInit();
    // The zone where every clock is 0.
    void setZero();
    // Interns every DBM (the zones do not change, so the body is not unshared).
    void intern();

    // DBM by DBM, hence approximate: a DBM covered only by several DBMs of the other side counts as
    // not included.
    Relation relation(const fed_t& other) const;
    Relation relation(const RawBound* matrix, uint32_t dim) const;
    Relation relation(const matrix_t& matrix) const;
    // Every DBM inside the given one (entrywise).
    bool isIncludedIn(const RawBound* matrix, uint32_t dim) const;
    bool isIncludedIn(const matrix_t& matrix) const;
    // Some DBM includes the given one (entrywise).
    bool someDBMIncludes(const matrix_t& matrix) const;
    bool someDBMIncludes(const RawBound* matrix, uint32_t dim) const;
    bool intersects(const fed_t& other) const;
    bool intersects(const RawBound* matrix, uint32_t dim) const;
    bool intersects(const matrix_t& matrix) const;
    // Some DBM has a valuation with x_i - x_j within the bound.
    bool satisfies(uint32_t i, uint32_t j, RawBound bound) const;
    // Some DBM has no upper bound on any clock.
    bool isUnbounded() const;
    // Some DBM has a valuation that time may move for ever while the clocks in `stopped` (a bit string)
    // stand still (letsTimeDiverge); null stops none.
    bool letsTimeDiverge(const uint32_t* stopped) const;
    bool contains(const int32_t* valuation, uint32_t dim) const;
    bool contains(const double* valuation, uint32_t dim) const;
    bool containsZero() const;
    bool hasDBMWithNoClockFixed() const;
    // Some DBM with D[i][j] above the bound.
    bool exceedsBound(uint32_t i, uint32_t j, RawBound bound) const;
    // The weakest upper bound of clock i over the DBMs (D[i][0]); INT_MIN when empty.
    RawBound getSupremum(uint32_t clock) const;
    // The weakest lower-bound entry of clock i over the DBMs (D[0][i]); INT_MIN when empty.
    RawBound getInfimum(uint32_t clock) const;
    int32_t maxUpperMinusBound(uint32_t clock) const;
    // Some DBM equal to the given one; for the empty DBM, whether the dimensions agree.
    bool hasDBM(const matrix_t& matrix) const;
    bool hasDBM(const RawBound* matrix, uint32_t dim) const;
    // Some node holds this very handle word.
    bool holds(const matrix_t& matrix) const;
    bool hasEmptyDBM() const;
    // The first entry of each DBM, in list order.
    void getBounds(const RawBound** matrices) const;
    // Some DBM whose every upper bound is above the given DBM's.
    bool someDBMAboveUpperBounds(const RawBound* matrix, uint32_t dim) const;
    // Independent of the order of the DBMs.
    uint32_t hash(uint32_t seed = 0) const;

    // A valuation of the first DBM; throws std::out_of_range for the empty federation.
    double* getValuation(double* valuation, bool* freeClocks = nullptr) const;
    // The least delay after which the valuation lies in the federation; bound and strict are written
    // when both are given, stopped is an optional bit string of clocks that do not advance.
    bool getMinDelay(const double* valuation, uint32_t dim, double* delay, double* bound, bool* strict,
                     const uint32_t* stopped) const;
    // The earliest delay at which the valuation enters the federation, and the latest delay up to
    // which it stays inside, following DBMs that continue one another.
    bool getDelays(const double* valuation, uint32_t dim, double* minDelay, double* maxDelay,
                   double* minBound, bool* minStrict, double* maxBound, bool* maxStrict,
                   const uint32_t* stopped) const;
    bool getMaxPastDelay(const double* valuation, uint32_t dim, double* delay, double limit) const;

  private:
    friend FedBody& detail::bodyOf(fed_t& federation) noexcept;
    friend const FedBody& detail::bodyOf(const fed_t& federation) noexcept;

    FedBody* body;
};

inline FedBody& detail::bodyOf(fed_t& federation) noexcept {
    return *federation.body;
}
inline const FedBody& detail::bodyOf(const fed_t& federation) noexcept {
    return *federation.body;
}

}  // namespace dbm

#endif
