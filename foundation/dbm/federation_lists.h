// Internal to the zone library: the list editing that the federation algorithms share.
//
// The transformations, intersection, subtraction and merge-reduction of federations rewrite the node
// list of a body: they drop nodes behind a link, prepend pieces and hand whole lists from one body
// to another. Lists under construction are (count, list) pairs with their dimension, kept in a
// ScratchList that releases what it still holds when an exception passes.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_LISTS_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_LISTS_H

#include <cstdint>
#include <utility>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm::detail {

// The body of a federation that is about to change: unshared first (which reverses a shared list).
inline FedBody& ownBody(fed_t& federation) {
    federation.unshare();
    return bodyOf(federation);
}

// Removes the node a link points to: its DBM is released, the node returns to the pool, the count
// drops and the link then points to the following node.
inline void dropNode(FedNode** link, uint32_t& count) noexcept {
    FedNode* node = *link;
    *link = node->next;
    FedNode::recycle(node);
    --count;
}

inline void prependNode(FedBody& list, FedNode* node) noexcept {
    node->next = list.head;
    list.head = node;
    ++list.count;
}

// Prepends a node holding a new DBM copied from the raw bounds; returns the new DBM's entries, which
// the caller may cut in place (the body is fresh and held by this node alone).
RawBound* prependCopy(FedBody& list, const RawBound* source);

// Moves every node of `source` to the (empty) `target`.
inline void moveList(FedBody& target, FedBody& source) noexcept {
    target.head = source.head;
    target.count = source.count;
    source.head = nullptr;
    source.count = 0;
}

// The modification protocol for operations applied DBM by DBM: trivial for an empty federation,
// otherwise the body is unshared, each DBM goes through its copy-on-write operation and a DBM that
// became empty leaves the list in the same pass. Returns whether any DBM is left.
template <class Operation>
bool applyToEach(fed_t& federation, Operation operation) {
    if (federation.isEmpty()) return false;
    FedBody& body = ownBody(federation);
    FedNode** link = &body.head;
    while (*link != nullptr) {
        matrix_t& matrix = (*link)->matrix;
        operation(matrix);
        if (matrix.isEmpty()) {
            dropNode(link, body.count);
        } else {
            link = &(*link)->next;
        }
    }
    return body.count != 0;
}

// Whether a bound of one zone and the opposite bound of another leave no valuation between the
// zones. The sum is non-strict as soon as one of the bounds is (strictness bits ANDed): x < 5 and
// x >= 5 meet, x < 5 and x > 5 do not.
inline bool separates(RawBound bound, RawBound opposite) noexcept {
    return bound != infinity && opposite != infinity &&
           int64_t{bound} + opposite - (bound & opposite & 1) <= 0;
}

// A list under construction, with its dimension; its nodes are released with it unless they were
// moved elsewhere.
class ScratchList {
  public:
    explicit ScratchList(uint32_t dim) noexcept : list_{0, nullptr, 1, dim} {}
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    ~ScratchList() { FedNode::releaseList(list_.head); }

    FedBody& list() noexcept { return list_; }
    bool isEmpty() const noexcept { return list_.count == 0; }
    // Gives up the nodes to the caller, who has taken the count already.
    FedNode* release() noexcept {
        list_.count = 0;
        return std::exchange(list_.head, nullptr);
    }

  private:
    FedBody list_;
};

// Algorithms on lists shared between the federation operations.

// Removes every DBM included in or equal to `matrix` from the list, scanning it to the end; false when
// some DBM strictly includes it.
bool removeIncludedIn(FedBody& list, const RawBound* matrix) noexcept;

// The first half of a union that takes another list: for each DBM X of `kept` in order and each DBM Y
// of `incoming` in order, Y is dropped when X strictly includes it, and X is dropped (going on with
// the next X) when Y includes it.
void removeMutualInclusions(FedBody& kept, FedBody& incoming) noexcept;

// Subtracts a closed, non-empty DBM of the list's dimension from every DBM of the list, splitting
// those it cuts; the union of the list becomes the old union minus the DBM.
void subtract(FedBody& list, const RawBound* subtrahend);

// Whether the DBM lies inside the union of the list (exact).
bool includedInList(const matrix_t& matrix, const FedBody& list);

// Merge-reduction of a list in place.
void mergeReduce(FedBody& list, uint32_t start, uint32_t level);

// Intersects every DBM of an owned list with one DBM. A shared DBM strictly including the argument
// is left unchanged by the intersection: the first such DBM is replaced by the argument (a new copy
// of the raw bounds, or a handle sharing the argument's DBM), later ones are dropped as equal to it.
// Empty results are dropped.
void intersectEach(FedBody& list, const RawBound* other);
void intersectEach(FedBody& list, const matrix_t& other);

}  // namespace dbm::detail

#endif
