// Split extrapolation: split on the difference constraints, extrapolate, restore each fragment's side.
#include "foundation/dbm/split_extrapolation.h"

#include "foundation/dbm/extrapolation.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

namespace {

// Cuts every DBM that has valuations on both sides of the constraint in two: the valuations inside it
// go to a new node right after the DBM, the DBM keeps those outside. The new fragments are skipped: a
// DBM cut by this constraint is not cut by it again.
void splitAlong(FedBody& list, const ClockConstraint& constraint) {
    RawBound negation = negateBound(constraint.value);
    for (FedNode* node = list.head; node != nullptr; node = node->next) {
        matrix_t& matrix = node->matrix;
        if (matrix.isEmpty()) continue;
        bool inside = matrix(constraint.i, constraint.j) <= constraint.value;
        bool outside = matrix(constraint.j, constraint.i) <= negation;
        if (inside || outside) continue;
        FedNode* fragment = FedNode::create(node->next, matrix);
        node->next = fragment;
        ++list.count;
        fragment->matrix.constrain(constraint.i, constraint.j, constraint.value);
        matrix.constrain(constraint.j, constraint.i, negation);
        node = fragment;
    }
}

}  // namespace

void splitExtrapolate(fed_t& federation, const ClockConstraint* first, const ClockConstraint* last,
                      const int32_t* maxBounds) {
    FedBody& body = detail::ownBody(federation);
    uint32_t dim = body.dim;
    for (const ClockConstraint* constraint = first; constraint != last; ++constraint) {
        splitAlong(body, *constraint);
    }
    const uint32_t count = static_cast<uint32_t>(last - first);
    ScratchBuffer<ClockConstraint, 64> sides(count);
    FedNode** link = &body.head;
    while (*link != nullptr) {
        FedNode* node = *link;
        for (uint32_t k = 0; k < count; ++k)
            sides[k] = constraintSide(node, first[k]);
        if (!node->matrix.isEmpty()) {
            extrapolateMaxBounds(node->matrix.makeWritable(), dim, maxBounds);
            // The extrapolated DBM contains the DBM before, which lies on every recorded side, so
            // cutting it back never empties it; the sides go back in reverse order.
            for (uint32_t k = count; k > 0; --k) {
                const ClockConstraint& side = sides[k - 1];
                if (!node->matrix.constrain(side.i, side.j, side.value)) break;
            }
        }
        if (node->matrix.isEmpty()) {
            detail::dropNode(link, body.count);
        } else {
            link = &node->next;
        }
    }
    detail::mergeReduce(body, 0, 0);
}

}  // namespace dbm
