// Intersection of federations in the accumulated order: the blocks T & o2, ..., T & on, then T & o1.
#include "foundation/dbm/federation_intersection.h"

#include <iterator>

#include "foundation/dbm/federation_lists.h"

namespace dbm {

using detail::dropNode;
using detail::ownBody;
using detail::ScratchList;

namespace {

// intersectEach with the replacement for a shared DBM that includes the argument.
template <class Replace>
void intersectEachWith(FedBody& list, const RawBound* other, Replace replace) {
    bool replaced = false;
    FedNode** link = &list.head;
    while (*link != nullptr) {
        matrix_t& matrix = (*link)->matrix;
        if (matrix.intersectWith(other, list.dim)) {
            // Only the first such DBM keeps the argument: the later ones would be equal to it.
            if (replaced) {
                dropNode(link, list.count);
                continue;
            }
            replace(matrix);
            replaced = true;
        } else if (matrix.isEmpty()) {
            dropNode(link, list.count);
            continue;
        }
        link = &(*link)->next;
    }
}

}  // namespace

void detail::intersectEach(FedBody& list, const RawBound* other) {
    intersectEachWith(list, other, [&](matrix_t& matrix) { matrix = matrix_t(other, list.dim); });
}

void detail::intersectEach(FedBody& list, const matrix_t& other) {
    intersectEachWith(list, other.getMatrix(), [&](matrix_t& matrix) { matrix = other; });
}

fed_t& operator&=(fed_t& federation, const fed_t& other) {
    if (federation.sharesBodyWith(other)) return federation;
    if (other.isEmpty()) {
        federation.setEmpty();
        return federation;
    }
    if (federation.isEmpty()) return federation;
    FedBody& body = ownBody(federation);
    ScratchList accumulated(body.dim);
    FedBody& blocks = accumulated.list();
    for (auto matrix = std::next(other.begin()); matrix != other.end(); ++matrix) {
        ScratchList block(body.dim);
        block.list().head = FedNode::copyList(body.head, nullptr);
        block.list().count = body.count;
        detail::intersectEach(block.list(), *matrix);
        uint32_t start = blocks.count;
        uint32_t blockCount = block.list().count;
        blocks.head = FedNode::concatLists(blocks.head, block.release());
        blocks.count += blockCount;
        detail::mergeReduce(blocks, start, 0);
    }
    detail::intersectEach(body, *other.begin());
    uint32_t start = blocks.count;
    body.head = FedNode::concatLists(blocks.head, body.head);
    body.count += start;
    accumulated.release();
    detail::mergeReduce(body, start, 0);
    return federation;
}

fed_t& operator&=(fed_t& federation, const matrix_t& other) {
    if (other.isEmpty()) {
        federation.setEmpty();
        return federation;
    }
    if (federation.isEmpty()) return federation;
    // Held here: the handle may belong to this federation, whose DBMs the intersection may release.
    matrix_t held = other;
    FedBody& body = ownBody(federation);
    detail::intersectEach(body, held);
    detail::mergeReduce(body, 0, 0);
    return federation;
}

fed_t& operator&=(fed_t& federation, const RawBound* other) {
    if (federation.isEmpty()) return federation;
    FedBody& body = ownBody(federation);
    detail::intersectEach(body, other);
    detail::mergeReduce(body, 0, 0);
    return federation;
}

}  // namespace dbm
