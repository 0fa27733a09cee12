// Merge-reduction: removal of included DBMs and merging of pairs whose hull adds nothing.
#include "foundation/dbm/merge_reduce.h"

#include <utility>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation_lists.h"

namespace dbm {

using detail::dropNode;
using detail::ScratchList;
using detail::separates;

namespace {

bool strictCandidates = true;

enum class PairVerdict { Separated, LaterInside, EarlierInside, MergeCandidate, Kept };

// The pair test of an earlier DBM A and a later DBM B, pair by pair, column by column; it stops at
// the first separating pair, before any hull is computed. Below dimension 2 the later DBM counts as
// inside the earlier.
PairVerdict comparePair(const RawBound* a, const RawBound* b, uint32_t dim, uint32_t requiredAgreement) {
    bool laterInside = true;
    bool earlierInside = true;
    uint32_t agreeing = dim == 2 ? 1 : 0;
    for (uint32_t j = 1; j < dim; ++j) {
        bool columnAgrees = false;
        for (uint32_t i = 0; i < j; ++i) {
            RawBound aij = a[i * dim + j], aji = a[j * dim + i];
            RawBound bij = b[i * dim + j], bji = b[j * dim + i];
            if (separates(aij, bji) || separates(aji, bij)) return PairVerdict::Separated;
            laterInside = laterInside && bij <= aij && bji <= aji;
            earlierInside = earlierInside && aij <= bij && aji <= bji;
            columnAgrees = columnAgrees || (aij == bij && aji == bji);
        }
        if (columnAgrees) ++agreeing;
    }
    if (laterInside) return PairVerdict::LaterInside;
    if (earlierInside) return PairVerdict::EarlierInside;
    return agreeing >= requiredAgreement ? PairVerdict::MergeCandidate : PairVerdict::Kept;
}

// Whether the hull of `earlier` and `later` adds no valuation outside what the level may use; on
// success the hull is left in `hull`.
bool hullAddsNothing(const FedBody& list, const FedNode* earlier, const FedNode* later, uint32_t level,
                     matrix_t& hull) {
    uint32_t dim = list.dim;
    hull = later->matrix;
    hull |= earlier->matrix;
    ScratchList remainder(dim);
    detail::prependNode(remainder.list(), FedNode::create(nullptr, hull));
    detail::subtract(remainder.list(), later->matrix.getMatrix());
    bool insideEarlier = true;
    for (const FedNode* piece = remainder.list().head; piece != nullptr && insideEarlier;
         piece = piece->next) {
        insideEarlier = isSubsetEq(piece->matrix.getMatrix(), earlier->matrix.getMatrix(), dim);
    }
    if (insideEarlier) return true;
    if (level == 0) {
        hull.setEmpty();
        return false;
    }
    detail::subtract(remainder.list(), earlier->matrix.getMatrix());
    for (const FedNode* other = list.head; other != nullptr && !remainder.isEmpty(); other = other->next) {
        if (other == earlier || other == later || other->matrix.isEmpty()) continue;
        if (level == 1) {
            detail::removeIncludedIn(remainder.list(), other->matrix.getMatrix());
        } else {
            detail::subtract(remainder.list(), other->matrix.getMatrix());
        }
    }
    if (!remainder.isEmpty()) hull.setEmpty();
    return remainder.isEmpty();
}

}  // namespace

void setStrictMergeCandidates(bool strict) noexcept {
    strictCandidates = strict;
}

bool strictMergeCandidates() noexcept {
    return strictCandidates;
}

void detail::mergeReduce(FedBody& list, uint32_t start, uint32_t level) {
    if (list.count < 2 || (start > 0 && list.count <= start)) return;
    uint32_t dim = list.dim;
    uint32_t requiredAgreement = level == 0 && strictCandidates && dim >= 2 ? dim - 2 : 1;
    // The later DBM starts at position start + 1, and never before position 2.
    FedNode** laterLink = &list.head->next;
    for (uint32_t position = 2; position <= start; ++position)
        laterLink = &(*laterLink)->next;
    matrix_t hull(dim);
    while (*laterLink != nullptr) {
        FedNode* later = *laterLink;
        bool laterDropped = false;
        FedNode** earlierLink = &list.head;
        while (*earlierLink != later) {
            FedNode* earlier = *earlierLink;
            PairVerdict verdict =
                comparePair(earlier->matrix.getMatrix(), later->matrix.getMatrix(), dim, requiredAgreement);
            if (verdict == PairVerdict::LaterInside) {
                dropNode(laterLink, list.count);
                laterDropped = true;
                break;
            }
            bool dropEarlier = verdict == PairVerdict::EarlierInside;
            if (verdict == PairVerdict::MergeCandidate &&
                hullAddsNothing(list, earlier, later, level, hull)) {
                later->matrix = std::move(hull);
                dropEarlier = true;
            }
            if (!dropEarlier) {
                earlierLink = &earlier->next;
                continue;
            }
            if (laterLink == &earlier->next) laterLink = earlierLink;
            dropNode(earlierLink, list.count);
            // After a merge the new hull is compared with every earlier DBM again.
            if (verdict == PairVerdict::MergeCandidate) earlierLink = &list.head;
        }
        if (!laterDropped) laterLink = &later->next;
    }
}

void mergeReduce(fed_t& federation, uint32_t start, uint32_t level) {
    detail::mergeReduce(detail::bodyOf(federation), start, level);
}

}  // namespace dbm
