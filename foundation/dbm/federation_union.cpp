// Union, convex hull and list maintenance of federations.
#include "foundation/dbm/federation_union.h"

#include <algorithm>
#include <utility>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation_lists.h"

namespace dbm {

using detail::applyToEach;
using detail::bodyOf;
using detail::dropNode;
using detail::ownBody;
using detail::prependNode;

// Walks the list through the link that points at the current node, so a drop needs no previous
// node and leaves the link on the next one. Subset is tested as a bit, which also matches Equal,
// while a strict Superset only clears the result. The scan goes on after that, because a list
// joined without inclusion tests may still hold DBMs to drop.
bool detail::removeIncludedIn(FedBody& list, const RawBound* matrix) noexcept {
    bool noneIncludes = true;
    FedNode** link = &list.head;
    while (*link != nullptr) {
        Relation relationToMatrix = relation((*link)->matrix.getMatrix(), matrix, list.dim);
        if (relationToMatrix & Subset) {
            dropNode(link, list.count);
        } else {
            if (relationToMatrix == Superset) noneIncludes = false;
            link = &(*link)->next;
        }
    }
    return noneIncludes;
}

bool removeIncludedIn(fed_t& federation, const RawBound* matrix) {
    // With no DBM in the list none can strictly include the argument, so the answer tells the
    // caller to add it.
    if (federation.isEmpty()) return true;
    return detail::removeIncludedIn(ownBody(federation), matrix);
}

bool removeIncludedIn(fed_t& federation, const matrix_t& matrix) {
    // The false result keeps a caller that adds on true from putting an empty DBM in the list.
    if (matrix.isEmpty()) return false;
    // Held here: the handle may belong to this federation, whose DBMs the scan releases.
    matrix_t held = matrix;
    return removeIncludedIn(federation, held.getMatrix());
}

fed_t& operator|=(fed_t& federation, const fed_t& other) {
    if (federation.sharesBodyWith(other) || other.isEmpty()) return federation;
    if (federation.isEmpty()) {
        federation = other;
        return federation;
    }
    FedBody& body = ownBody(federation);
    // Each DBM is compared with the list as it stands after the earlier ones were added, so
    // inclusions inside the other federation are resolved too. Adding A then B to a list holding
    // only X, with no inclusions, gives B, A, X.
    for (const matrix_t& matrix : other) {
        if (detail::removeIncludedIn(body, matrix.getMatrix()))
            prependNode(body, FedNode::create(nullptr, matrix));
    }
    return federation;
}

fed_t& operator|=(fed_t& federation, const matrix_t& matrix) {
    if (federation.isEmpty()) {
        federation = matrix;
    } else if (!matrix.isEmpty()) {
        // Held here: the handle may belong to this federation, whose DBMs the scan releases.
        matrix_t held = matrix;
        FedBody& body = ownBody(federation);
        if (detail::removeIncludedIn(body, held.getMatrix()))
            prependNode(body, FedNode::create(nullptr, held));
    }
    return federation;
}

fed_t& operator|=(fed_t& federation, const RawBound* matrix) {
    if (federation.isEmpty()) {
        assign(federation, matrix);
    } else {
        FedBody& body = ownBody(federation);
        if (detail::removeIncludedIn(body, matrix)) detail::prependCopy(body, matrix);
    }
    return federation;
}

void assign(fed_t& federation, const RawBound* matrix) {
    uint32_t dim = federation.getDimension();
    // A body held by other federations must keep its list, so this handle moves to a new
    // federation instead of being edited.
    if (federation.getReferenceCount() != 1) {
        federation = fed_t(matrix, dim);
        return;
    }
    FedBody& body = bodyOf(federation);
    // The copy is made before the old DBMs go: the raw bounds may be one of them.
    matrix_t copy(matrix, dim);
    // A single node is reused and only its matrix is replaced, which saves a node allocation.
    if (body.count == 1) {
        body.head->matrix = std::move(copy);
    } else {
        FedNode* node = FedNode::create(nullptr, copy);
        federation.setEmpty();
        prependNode(body, node);
    }
}

// Compares each kept DBM with the incoming ones. An incoming DBM goes only when strictly included,
// and a kept one goes when included or equal, so of two equal DBMs exactly the incoming one
// survives. Inclusions within one list are not looked for.
void detail::removeMutualInclusions(FedBody& kept, FedBody& incoming) noexcept {
    FedNode** keptLink = &kept.head;
    while (*keptLink != nullptr && incoming.head != nullptr) {
        const matrix_t& keptMatrix = (*keptLink)->matrix;
        bool keptDropped = false;
        FedNode** incomingLink = &incoming.head;
        while (*incomingLink != nullptr) {
            Relation keptToIncoming = keptMatrix.relation((*incomingLink)->matrix);
            if (keptToIncoming == Superset) {
                dropNode(incomingLink, incoming.count);
            } else if (keptToIncoming & Subset) {
                // This releases the node that keptMatrix refers to, so the inner loop must stop
                // here. The link already points at the next kept node, which is why the outer loop
                // advances only when nothing was dropped.
                dropNode(keptLink, kept.count);
                keptDropped = true;
                break;
            } else {
                incomingLink = &(*incomingLink)->next;
            }
        }
        if (!keptDropped) keptLink = &(*keptLink)->next;
    }
}

namespace {

enum class Placement { After, Before, ShorterFirst };

void joinFrom(fed_t& federation, fed_t& other, Placement placement) {
    if (&federation == &other || other.isEmpty()) return;
    FedBody& body = ownBody(federation);
    // Both lists are owned before any node is relinked, since the nodes change hands and no third
    // federation may still be using them.
    FedBody& taken = ownBody(other);
    switch (placement) {
        case Placement::After:
            body.head = FedNode::concatLists(body.head, taken.head);
            body.count += taken.count;
            break;
        case Placement::Before:
            body.head = FedNode::concatLists(taken.head, body.head);
            body.count += taken.count;
            break;
        case Placement::ShorterFirst:
            body.concat(taken.count, taken.head);
            break;
    }
    // The nodes now hang in the first list; clearing the head and count keeps them from belonging
    // to two federations.
    taken.head = nullptr;
    taken.count = 0;
}

}  // namespace

void appendFrom(fed_t& federation, fed_t& other) {
    joinFrom(federation, other, Placement::After);
}

void prependFrom(fed_t& federation, fed_t& other) {
    joinFrom(federation, other, Placement::Before);
}

void moveFrom(fed_t& federation, fed_t& other) {
    joinFrom(federation, other, Placement::ShorterFirst);
}

void unionFrom(fed_t& federation, fed_t& other) {
    if (&federation == &other || other.isEmpty()) return;
    FedBody& body = ownBody(federation);
    // Inclusions must go before the join, because moveFrom links the lists without comparing
    // anything. Even if every incoming DBM is dropped here, moveFrom accepts the empty list.
    detail::removeMutualInclusions(body, ownBody(other));
    moveFrom(federation, other);
}

void convexHull(fed_t& federation) {
    // Zero or one DBM is already its own hull; returning before ownBody avoids taking a private
    // list for nothing.
    if (federation.size() < 2) return;
    FedBody& body = ownBody(federation);
    // The reference stays valid through the loop because only nodes after the head are dropped.
    // Each following DBM is merged into the head first and released afterwards.
    matrix_t& hull = body.head->matrix;
    while (body.head->next != nullptr) {
        hull |= body.head->next->matrix;
        dropNode(&body.head->next, body.count);
    }
}

void convexUnion(fed_t& federation, const RawBound* matrix) {
    // Afterwards the list has at most one node, so the hull with the argument is either an
    // assignment or one union on the head matrix.
    convexHull(federation);
    if (federation.isEmpty()) {
        assign(federation, matrix);
    } else {
        ownBody(federation).head->matrix |= matrix;
    }
}

void convexUnion(fed_t& federation, const matrix_t& matrix) {
    // Held here: the handle may belong to this federation, whose DBMs the hull releases.
    matrix_t held = matrix;
    convexHull(federation);
    if (held.isEmpty()) return;
    if (federation.isEmpty()) {
        federation = held;
    } else {
        ownBody(federation).head->matrix |= held;
    }
}

void convexUnion(fed_t& federation, const fed_t& other) {
    convexHull(federation);
    if (other.isEmpty()) return;
    auto matrix = other.begin();
    // The hull of the other federation grows in a local handle; the first union that enlarges it
    // writes to a separate body, so the DBMs of the other federation stay unchanged.
    matrix_t hull = *matrix;
    for (++matrix; matrix != other.end(); ++matrix)
        hull |= *matrix;
    convexUnion(federation, hull);
}

namespace {

// Keeps the DBMs for which the predicate accepts the result of hasNoUpperBounds. They are added by
// union, so included ones vanish and the order is reversed: A, B, C without inclusions come out as
// C, B, A.
template <class Keep>
fed_t partOf(const fed_t& federation, Keep keep) {
    uint32_t dim = federation.getDimension();
    fed_t part(dim);
    for (const matrix_t& matrix : federation) {
        if (keep(hasNoUpperBounds(matrix.getMatrix(), dim))) part |= matrix;
    }
    return part;
}

}  // namespace

fed_t boundedPart(const fed_t& federation) {
    return partOf(federation, [](bool unbounded) { return !unbounded; });
}

fed_t unboundedPart(const fed_t& federation) {
    return partOf(federation, [](bool unbounded) { return unbounded; });
}

// Compares each pair once, the earlier DBM against those behind it. Testing the Superset bit first
// also catches Equal, so the later of two equal DBMs goes. Dropping the earlier one loses nothing
// it had already absorbed, since inclusion is transitive.
void removeIncludedDBMs(fed_t& federation) {
    FedBody& body = bodyOf(federation);
    uint32_t dim = body.dim;
    FedNode** earlierLink = &body.head;
    while (*earlierLink != nullptr) {
        FedNode* earlier = *earlierLink;
        bool earlierDropped = false;
        FedNode** laterLink = &earlier->next;
        while (*laterLink != nullptr) {
            Relation earlierToLater =
                relation(earlier->matrix.getMatrix(), (*laterLink)->matrix.getMatrix(), dim);
            if (earlierToLater & Superset) {
                dropNode(laterLink, body.count);
            } else if (earlierToLater == Subset) {
                dropNode(earlierLink, body.count);
                earlierDropped = true;
                break;
            } else {
                laterLink = &(*laterLink)->next;
            }
        }
        if (!earlierDropped) earlierLink = &earlier->next;
    }
}

// The match is by handle identity, not by content, so an equal matrix in another body is not
// removed.
bool removeDBM(fed_t& federation, const matrix_t& matrix) {
    if (federation.isEmpty()) return false;
    FedBody& body = ownBody(federation);
    for (FedNode** link = &body.head; *link != nullptr; link = &(*link)->next) {
        if ((*link)->matrix.isSameHandle(matrix)) {
            dropNode(link, body.count);
            return true;
        }
    }
    return false;
}

void removeEmptyDBMs(fed_t& federation) {
    // The callback changes nothing; the work is done by applyToEach, which drops the DBMs found
    // empty after the call.
    applyToEach(federation, [](matrix_t&) {});
}

int32_t constrainOthersToZero(fed_t& federation, uint32_t k) {
    uint32_t dim = federation.getDimension();
    int32_t largestUpper = 0;
    applyToEach(federation, [&](matrix_t& matrix) {
        // Only a DBM that stays non-empty is read, and after its closure, so entry (k, 0) is the
        // tight upper bound of clock k.
        if (matrix.constrainOthersToZero(k))
            largestUpper = std::max(largestUpper, boundValue(matrix.getMatrix()[k * dim]));
    });
    return largestUpper;
}

// The array must have room for as many pointers as the federation has DBMs. The nodes keep their
// old next links, which setNodes overwrites.
uint32_t takeNodes(fed_t& federation, FedNode** nodes) {
    if (federation.isEmpty()) return 0;
    FedBody& body = ownBody(federation);
    uint32_t n = 0;
    for (FedNode* node = body.head; node != nullptr; node = node->next)
        nodes[n++] = node;
    body.head = nullptr;
    body.count = 0;
    return n;
}

void setNodes(fed_t& federation, FedNode* const* nodes, uint32_t n) {
    // The old list is released first, so the given nodes must already have been taken out of this
    // federation.
    federation.setEmpty();
    FedBody& body = ownBody(federation);
    FedNode* head = nullptr;
    // Links from the back so that the head ends up as the first array element: for n = 3, node 2
    // gets a null next, node 1 points to 2 and node 0 to 1. With n = 0 the list stays empty.
    for (uint32_t k = n; k > 0; --k) {
        nodes[k - 1]->next = head;
        head = nodes[k - 1];
    }
    body.head = head;
    body.count = n;
}

}  // namespace dbm
