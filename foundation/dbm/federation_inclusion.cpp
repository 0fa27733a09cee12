// Exact inclusion by subtraction, and the list operations that rest on it.
#include "foundation/dbm/federation_inclusion.h"

#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"

namespace dbm {

using detail::bodyOf;
using detail::dropNode;
using detail::ownBody;
using detail::prependNode;
using detail::ScratchList;

// Decides inclusion between unions of zones exactly, trying cheap entrywise tests first and
// subtracting only when they do not settle the question. The subtraction starts from the DBMs in
// doubt and takes away those of the other side one by one; inclusion holds when nothing is left.
// For example, x in [0,10] lies in neither [0,5] nor [5,10], but subtracting the first leaves
// (5,10] and the second removes that. The relations and removeCovered build on this test, while
// downExcept uses the subtraction to cut zones out before applying down.
bool detail::includedInList(const matrix_t& matrix, const FedBody& list) {
    if (matrix.isEmpty()) return true;
    if (list.count == 0) return false;
    uint32_t dim = list.dim;
    for (const FedNode* node = list.head; node != nullptr; node = node->next) {
        if (isSubsetEq(matrix.getMatrix(), node->matrix.getMatrix(), dim)) return true;
    }
    // Against a single DBM the entrywise test above is already exact, so its failure is final.
    if (list.count == 1) return false;
    ScratchList rest(dim);
    prependNode(rest.list(), FedNode::create(nullptr, matrix));
    for (const FedNode* node = list.head; node != nullptr && !rest.isEmpty(); node = node->next) {
        subtract(rest.list(), node->matrix.getMatrix());
    }
    return rest.isEmpty();
}

bool isIncludedIn(const matrix_t& matrix, const fed_t& federation) {
    return detail::includedInList(matrix, bodyOf(federation));
}

// Both sides must have the same dimension, because the subtraction reads the DBMs of `other` with
// the dimension of `federation`; exactRelation checks this before calling.
bool isIncludedIn(const fed_t& federation, const fed_t& other) {
    if (federation.isEmpty() || federation.sharesBodyWith(other)) return true;
    if (other.isEmpty()) return false;
    if (federation.size() == 1) return isIncludedIn(*federation.begin(), other);
    // One DBM of the other side holding the whole federation is enough. Only the first is tried,
    // so a miss proves nothing unless it is also the last, which the next line checks.
    if (federation.relation(*other.begin()) & Subset) return true;
    if (other.size() == 1) return false;
    // Only the DBMs that no single DBM of the other holds are left to the subtraction, which is
    // often none of them.
    uint32_t dim = federation.getDimension();
    ScratchList rest(dim);
    for (const matrix_t& matrix : federation)
        if (!other.someDBMIncludes(matrix.getMatrix(), dim))
            prependNode(rest.list(), FedNode::create(nullptr, matrix));
    for (const FedNode* node = bodyOf(other).head; node != nullptr && !rest.isEmpty(); node = node->next)
        detail::subtract(rest.list(), node->matrix.getMatrix());
    return rest.isEmpty();
}

bool containsRaw(const fed_t& federation, const RawBound* matrix, uint32_t dim) {
    if (federation.isEmpty()) return false;
    // With dim below 2 there is no clock besides the reference, so a non-empty federation already
    // contains the DBM.
    if (dim < 2 || federation.someDBMIncludes(matrix, dim)) return true;
    if (federation.size() == 1) return false;
    // The raw DBM is copied into a federation of its own, so the subtraction does not touch the
    // caller's matrix. It must be non-empty, as this constructor does not test for that.
    fed_t rest(matrix, dim);
    rest -= federation;
    return rest.isEmpty();
}

Relation exactRelation(const fed_t& federation, const fed_t& other) {
    if (federation.sharesBodyWith(other)) return Equal;
    if (federation.getDimension() != other.getDimension()) return Different;
    // Each direction contributes its own bit, so mutual inclusion gives Subset | Superset and
    // neither gives Different.
    return static_cast<Relation>((isIncludedIn(federation, other) ? Subset : Different) |
                                 (isIncludedIn(other, federation) ? Superset : Different));
}

Relation exactRelation(const fed_t& federation, const matrix_t& matrix) {
    if (federation.getDimension() != matrix.getDimension()) return Different;
    // The Subset side needs no subtraction: a union lies inside one DBM exactly when each of its
    // DBMs does. Only the Superset side can depend on several DBMs together.
    return static_cast<Relation>((federation.isIncludedIn(matrix) ? Subset : Different) |
                                 (isIncludedIn(matrix, federation) ? Superset : Different));
}

Relation exactRelation(const fed_t& federation, const RawBound* matrix, uint32_t dim) {
    if (federation.getDimension() != dim) return Different;
    return static_cast<Relation>((federation.isIncludedIn(matrix, dim) ? Subset : Different) |
                                 (containsRaw(federation, matrix, dim) ? Superset : Different));
}

// Works on the body without unsharing it: the union stays the same, so other handles see the same
// set in a shorter list. With [0,5], [3,8], [5,10] the first is kept, the second is dropped
// because the other two cover it together, and the third is kept.
void removeCovered(fed_t& federation) {
    FedBody& body = bodyOf(federation);
    if (body.count < 2) return;
    uint32_t dim = body.dim;
    FedNode** link = &body.head;
    while (*link != nullptr) {
        FedNode* tested = *link;
        *link = tested->next;
        // The count must match the shortened list, because includedInList decides by it. Unlinking
        // before the test keeps a DBM from covering itself, and of several equal ones the last
        // copy survives.
        --body.count;
        // At least one other DBM is left: the scan stops once fewer than two remain.
        bool coversAll = true;
        for (const FedNode* node = body.head; node != nullptr && coversAll; node = node->next) {
            coversAll = isSubsetEq(node->matrix.getMatrix(), tested->matrix.getMatrix(), dim);
        }
        // The reverse case: the tested DBM holds all the others, so it becomes the whole list and
        // no subtraction is needed.
        if (coversAll) {
            FedNode::releaseList(body.head);
            tested->next = nullptr;
            body.head = tested;
            body.count = 1;
            return;
        }
        if (detail::includedInList(tested->matrix, body)) {
            FedNode::recycle(tested);
            if (body.count < 2) return;
            // The link already leads to the successor of the recycled node, so it must not
            // advance.
            continue;
        }
        tested->next = *link;
        *link = tested;
        ++body.count;
        link = &tested->next;
    }
}

// Weaker than removeCovered: a DBM goes only if a single DBM of `other` includes it, and one
// covered by several together stays.
void removeIncludedInSome(fed_t& federation, const fed_t& other) {
    // With a shared body every DBM includes itself, so the result is empty without a scan.
    if (federation.sharesBodyWith(other)) {
        federation.setEmpty();
        return;
    }
    if (other.isEmpty() || federation.isEmpty() || federation.getDimension() != other.getDimension()) return;
    FedBody& body = ownBody(federation);
    FedNode** link = &body.head;
    while (*link != nullptr) {
        if (other.someDBMIncludes((*link)->matrix)) {
            dropNode(link, body.count);
        } else {
            // Only a kept node advances the link; after a drop the loop tests whatever the link
            // then holds.
            link = &(*link)->next;
        }
    }
}

void downExcept(fed_t& federation, const RawBound* zone) {
    if (federation.isEmpty()) return;
    uint32_t dim = federation.getDimension();
    // The subtraction has to precede down. With x in [0,10] and the zone [5,10], it leaves [0,5),
    // and down then works from those points only.
    if (dim >= 2 && !federation.someDBMAboveUpperBounds(zone, dim))
        detail::subtract(ownBody(federation), zone);
    down(federation);
}

void downExcept(fed_t& federation, const matrix_t& zone) {
    if (zone.isEmpty()) {
        down(federation);
        return;
    }
    // Held here: the handle may belong to this federation, whose DBMs the subtraction releases.
    matrix_t held = zone;
    downExcept(federation, held.getMatrix());
}

void downExcept(fed_t& federation, const fed_t& zones) {
    if (federation.isEmpty()) return;
    // Held here: `zones` may be this very federation, whose list the subtraction rewrites.
    fed_t subtrahends = zones;
    uint32_t dim = federation.getDimension();
    for (const matrix_t& zone : subtrahends) {
        // Tested anew for each zone, since earlier subtractions may have removed the DBM that was
        // above the bounds.
        if (dim < 2 || federation.someDBMAboveUpperBounds(zone.getMatrix(), dim)) continue;
        detail::subtract(ownBody(federation), zone.getMatrix());
        if (federation.isEmpty()) return;
    }
    down(federation);
}

}  // namespace dbm
