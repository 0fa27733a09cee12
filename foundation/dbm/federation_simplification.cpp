// Simplification of federations by hull complements, hull groups and clusters of touching DBMs.
#include "foundation/dbm/federation_simplification.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/merge_reduce.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

using detail::bodyOf;
using detail::dropNode;
using detail::separates;

namespace {

// Joins the source's nodes after the target's last one; the source is left empty. Links into the
// target stay valid.
void appendList(FedBody& target, FedBody& source) noexcept {
    target.head = FedNode::concatLists(target.head, source.head);
    target.count += source.count;
    source.head = nullptr;
    source.count = 0;
}

// Unlinks the node a link points to and pushes it at the front of another list.
void moveToFront(FedNode** link, FedBody& from, FedBody& to) noexcept {
    FedNode* node = *link;
    *link = node->next;
    --from.count;
    node->next = to.head;
    to.head = node;
    ++to.count;
}

enum class HullComparison { Separated, HullInside, DBMInside, PairEqual, EntryEqual, Unrelated };

// The cheap comparison of the growing hull with a later DBM, pair by pair, column by column: whether
// one lies inside the other, and whether they share both bounds of some pair of clocks or at least
// one bound. Below dimension 2 the hull counts as inside the DBM.
HullComparison compareWithHull(const RawBound* hull, const RawBound* other, uint32_t dim) {
    bool hullInside = true;
    bool otherInside = true;
    bool pairEqual = dim == 2;
    bool entryEqual = dim == 2;
    for (uint32_t j = 1; j < dim; ++j) {
        for (uint32_t i = 0; i < j; ++i) {
            RawBound hij = hull[i * dim + j], hji = hull[j * dim + i];
            RawBound oij = other[i * dim + j], oji = other[j * dim + i];
            if (separates(hij, oji) || separates(hji, oij)) return HullComparison::Separated;
            hullInside = hullInside && hij <= oij && hji <= oji;
            otherInside = otherInside && oij <= hij && oji <= hji;
            pairEqual = pairEqual || (hij == oij && hji == oji);
            entryEqual = entryEqual || hij == oij || hji == oji;
        }
    }
    if (hullInside) return HullComparison::HullInside;
    if (otherInside) return HullComparison::DBMInside;
    if (pairEqual) return HullComparison::PairEqual;
    if (entryEqual) return HullComparison::EntryEqual;
    return HullComparison::Unrelated;
}

// The convex union of two DBMs when it holds no valuation outside them; the empty DBM otherwise.
matrix_t exactPairHull(const matrix_t& first, const matrix_t& second) {
    matrix_t hull = first;
    hull |= second;
    fed_t outside(hull);
    outside -= first;
    outside -= second;
    if (!outside.isEmpty()) hull.setEmpty();
    return hull;
}

// The passes of mergeHullGroups. A pass grows a hull H around the DBM X behind the link L from the
// later DBMs that share bounds with it, moving them into a group S, and then replaces X and S by H,
// or by a shorter exact cover of X and S, or keeps the shortest of them.
class HullGrouping {
  public:
    explicit HullGrouping(FedBody& list) : list(list), dim(list.dim) {}

    void run() {
        FedNode** link = &list.head;
        while (*link != nullptr) {
            if (pass(link) == PassEnd::MoveOn) link = &(*link)->next;
        }
    }

  private:
    // Every pass either moves the link on or lowers the number of DBMs, so the passes end.
    enum class PassEnd { MoveOn, Again };

    PassEnd pass(FedNode** link) {
        FedNode* x = *link;
        matrix_t hull = x->matrix;
        fed_t group(dim);
        FedBody& groupList = bodyOf(group);
        FedNode** laterLink = &x->next;
        while (*laterLink != nullptr) {
            FedNode* y = *laterLink;
            switch (compareWithHull(hull.getMatrix(), y->matrix.getMatrix(), dim)) {
                case HullComparison::Separated:
                case HullComparison::Unrelated:
                    laterLink = &y->next;
                    break;
                case HullComparison::HullInside:
                    dropNode(link, list.count);
                    appendList(list, groupList);
                    return PassEnd::Again;
                case HullComparison::DBMInside:
                    // Only a DBM inside X itself may go: one that is only inside the grown hull may
                    // hold valuations outside X and the group, and joins the group instead.
                    if (isSubsetEq(y->matrix.getMatrix(), x->matrix.getMatrix(), dim)) {
                        dropNode(laterLink, list.count);
                    } else {
                        absorb(laterLink, hull, groupList);
                    }
                    break;
                case HullComparison::PairEqual: {
                    matrix_t pairHull = exactPairHull(x->matrix, y->matrix);
                    if (!pairHull.isEmpty()) {
                        x->matrix = std::move(pairHull);
                        dropNode(laterLink, list.count);
                        appendList(list, groupList);
                        return PassEnd::Again;
                    }
                    absorb(laterLink, hull, groupList);
                    break;
                }
                case HullComparison::EntryEqual:
                    absorb(laterLink, hull, groupList);
                    break;
            }
        }
        if (groupList.count == 0) return PassEnd::MoveOn;
        return settleGroup(link, hull, group);
    }

    void absorb(FedNode** laterLink, matrix_t& hull, FedBody& groupList) {
        hull |= (*laterLink)->matrix;
        moveToFront(laterLink, list, groupList);
    }

    PassEnd settleGroup(FedNode** link, const matrix_t& hull, fed_t& group) {
        FedNode* x = *link;
        FedBody& groupList = bodyOf(group);
        for (FedNode** laterLink = &x->next; *laterLink != nullptr;) {
            if (isSubsetEq((*laterLink)->matrix.getMatrix(), hull.getMatrix(), dim)) {
                moveToFront(laterLink, list, groupList);
            } else {
                laterLink = &(*laterLink)->next;
            }
        }
        mergeReduce(group, 0, 0);
        fed_t uncovered(hull);
        uncovered -= x->matrix;
        uncovered -= group;
        if (uncovered.isEmpty()) {
            x->matrix = hull;
            return list.count == 1 ? PassEnd::MoveOn : PassEnd::Again;
        }
        mergeReduce(uncovered, 0, 0);
        fed_t cover(hull);
        cover -= uncovered;
        mergeReduce(cover, 0, 0);
        if (cover.size() <= group.size()) {
            dropNode(link, list.count);
            appendList(list, bodyOf(cover));
            return PassEnd::Again;
        }
        detail::prependNode(groupList, FedNode::create(nullptr, x->matrix));
        removeCovered(group);
        if (groupList.head->matrix.isSameHandle(x->matrix)) {
            dropNode(&groupList.head, groupList.count);
            appendList(list, groupList);
            return PassEnd::MoveOn;
        }
        dropNode(link, list.count);
        appendList(list, groupList);
        return PassEnd::Again;
    }

    FedBody& list;
    uint32_t dim;
};

}  // namespace

void reduceByComplement(fed_t& federation) {
    FedBody& body = bodyOf(federation);
    uint64_t n = body.count;
    if (n < 2) return;
    matrix_t hull = body.head->matrix;
    for (const FedNode* node = body.head->next; node != nullptr; node = node->next)
        hull |= node->matrix;
    fed_t complement(hull);
    complement -= federation;
    if (complement.size() > 5 * n) return;
    mergeReduce(complement, 0, 0);
    if (complement.size() > n) return;
    fed_t rebuilt(hull);
    rebuilt -= complement;
    if (rebuilt.size() >= 3 * (n + complement.size())) return;
    mergeReduce(rebuilt, 0, 0);
    if (rebuilt.size() >= n) return;
    // The old list goes to the rebuilt federation and is released with it.
    FedBody& rebuiltBody = bodyOf(rebuilt);
    std::swap(body.head, rebuiltBody.head);
    std::swap(body.count, rebuiltBody.count);
}

void mergeHullGroups(fed_t& federation) {
    FedBody& body = bodyOf(federation);
    if (body.count < 2) return;
    HullGrouping(body).run();
}

void mergeByClusters(fed_t& federation) {
    FedBody& body = bodyOf(federation);
    if (body.count == 2) mergeHullGroups(federation);
    if (body.count <= 2) return;
    uint32_t dim = body.dim;
    std::vector<RawBound> touching(size_t{dim} * dim);
    fed_t result(dim);
    FedBody& resultList = bodyOf(result);
    while (body.head != nullptr) {
        fed_t cluster(dim);
        FedBody& clusterList = bodyOf(cluster);
        moveToFront(&body.head, body, clusterList);
        // Members are appended in discovery order, so the walk over the cluster reaches each of them.
        FedNode* last = clusterList.head;
        for (const FedNode* member = clusterList.head; member != nullptr; member = member->next) {
            for (FedNode** link = &body.head; *link != nullptr;) {
                FedNode* candidate = *link;
                if (!intersectRelaxed(touching.data(), member->matrix.getMatrix(),
                                      candidate->matrix.getMatrix(), dim)) {
                    link = &candidate->next;
                    continue;
                }
                *link = candidate->next;
                --body.count;
                candidate->next = last->next;
                last->next = candidate;
                last = candidate;
                ++clusterList.count;
            }
        }
        mergeHullGroups(cluster);
        reduceByComplement(cluster);
        if (clusterList.count != 0) {
            resultList.concat(clusterList.count, clusterList.head);
            clusterList.head = nullptr;
            clusterList.count = 0;
        }
    }
    detail::moveList(body, resultList);
}

}  // namespace dbm
