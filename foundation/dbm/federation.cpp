// Representation of federations: pools, nodes, bodies, construction and assignment.
#include "foundation/dbm/federation.h"

#include <new>

#include "foundation/base/int_arrays.h"
#include "foundation/dbm/block_pool.h"

namespace dbm {

namespace {

// Storage layer of fed_t: list nodes and counted bodies are built by placement new in memory taken
// from two pools, and go back after an explicit destructor call. A body with one handle is
// rewritten in place. A shared body is left untouched: the replacement is built first, and only
// then does the handle give up its count and switch over. A throw while building therefore leaves
// the handle as it was.
constexpr uint32_t bodiesPerBlock = 200;
constexpr uint32_t nodesPerBlock = 600;

// Never destroyed, like the matrix pool: a federation released by a late static destructor still
// finds its pool.
BlockPool& bodyPool() {
    static BlockPool& pool = *new BlockPool(bodiesPerBlock, sizeof(FedBody));
    return pool;
}

BlockPool& nodePool() {
    static BlockPool& pool = *new BlockPool(nodesPerBlock, sizeof(FedNode));
    return pool;
}

}  // namespace

FederationPoolCounters federationPoolCounters() {
    return {bodyPool().getTaken(), nodePool().getTaken()};
}

FedNode* FedNode::create(FedNode* next) {
    return new (nodePool().take()) FedNode{next, matrix_t()};
}

FedNode* FedNode::create(FedNode* next, const matrix_t& matrix) {
    return new (nodePool().take()) FedNode{next, matrix};
}

void FedNode::recycle(FedNode* node) noexcept {
    node->~FedNode();
    nodePool().give(node);
}

// Each copy is linked in front of the previous one: a list A, B with `other` = X comes out as B,
// A, X.
FedNode* FedNode::copyList(const FedNode* list, FedNode* other) {
    FedNode* head = other;
    try {
        for (; list != nullptr; list = list->next)
            head = create(head, list->matrix);
    } catch (...) {
        // Only the nodes added here are given back; the walk stops at `other`, which still belongs
        // to the caller.
        while (head != other) {
            FedNode* next = head->next;
            recycle(head);
            head = next;
        }
        throw;
    }
    return head;
}

void FedNode::releaseList(FedNode* list) noexcept {
    while (list != nullptr) {
        // Read before the recycling, after which the node belongs to the pool again.
        FedNode* next = list->next;
        recycle(list);
        list = next;
    }
}

FedNode* FedNode::concatLists(FedNode* a, FedNode* b) noexcept {
    if (a == nullptr) return b;
    FedNode* last = a;
    while (last->next != nullptr)
        last = last->next;
    last->next = b;
    return a;
}

FedBody* FedBody::create(uint32_t dim, uint32_t count, FedNode* head) {
    return new (bodyPool().take()) FedBody{count, head, 1, dim};
}

void FedBody::destroy(FedBody* body) noexcept {
    // The body holds its list through a raw pointer, so its destructor would not release the
    // nodes.
    FedNode::releaseList(body->head);
    body->~FedBody();
    bodyPool().give(body);
}

FedBody* FedBody::clone(const FedBody* body) {
    // The count is ahead of the still null head until the copy succeeds; on failure copyList has
    // already returned its own nodes, and destroy finds no list to release.
    FedBody* copy = create(body->dim, body->count, nullptr);
    try {
        copy->head = FedNode::copyList(body->head, nullptr);
    } catch (...) {
        destroy(copy);
        throw;
    }
    return copy;
}

void FedBody::concat(uint32_t otherCount, FedNode* otherHead) noexcept {
    // The old count must be compared before it is updated below. With 2 nodes here and 5 in the
    // other list, 2 nodes are walked and the other list follows them. Its nodes then belong to
    // this body.
    head =
        count <= otherCount ? FedNode::concatLists(head, otherHead) : FedNode::concatLists(otherHead, head);
    count += otherCount;
}

namespace {

// A body holding the DBM alone; the node is given back if the body cannot be had.
FedBody* bodyHolding(const matrix_t& matrix) {
    FedNode* node = FedNode::create(nullptr, matrix);
    try {
        return FedBody::create(matrix.getDimension(), 1, node);
    } catch (...) {
        FedNode::recycle(node);
        throw;
    }
}

}  // namespace

fed_t::fed_t(uint32_t dim) : body(FedBody::create(dim, 0, nullptr)) {}

fed_t::fed_t(const matrix_t& matrix)
    : body(matrix.isEmpty() ? FedBody::create(matrix.getDimension(), 0, nullptr) : bodyHolding(matrix)) {}

// No emptiness test is made here, unlike in the constructor from a handle: the caller must pass a
// non-empty DBM to keep the list invariant.
fed_t::fed_t(const RawBound* matrix, uint32_t dim) : body(bodyHolding(matrix_t(matrix, dim))) {}

fed_t& fed_t::operator=(const matrix_t& matrix) {
    if (matrix.isEmpty()) {
        setDimension(matrix.getDimension());
    } else if (body->refcount == 1) {
        // The new node shares the DBM before the old ones go: it may be one of them.
        FedNode* node = FedNode::create(nullptr, matrix);
        FedNode::releaseList(body->head);
        body->head = node;
        body->count = 1;
        body->dim = matrix.getDimension();
    } else {
        FedBody* own = bodyHolding(matrix);
        // Cannot reach zero, since this branch runs only for a body with other handles.
        --body->refcount;
        body = own;
    }
    return *this;
}

void fed_t::pushNode(FedNode* node) {
    // Must come first: it may replace the body, and the head read below has to be that of the
    // handle's own list.
    unshare();
    node->next = body->head;
    body->head = node;
    ++body->count;
}

void fed_t::setEmpty() {
    // An already empty federation keeps its body, even a shared one, so nothing is allocated.
    if (body->count != 0) setDimension(body->dim);
}

void fed_t::setDimension(uint32_t dim) {
    if (body->refcount == 1) {
        FedNode::releaseList(body->head);
        body->head = nullptr;
        body->count = 0;
        body->dim = dim;
    } else {
        FedBody* own = FedBody::create(dim, 0, nullptr);
        --body->refcount;
        body = own;
    }
}

void fed_t::setInit() {
    uint32_t dim = body->dim;
    if (body->count == 1 && isInitZone(body->head->matrix.getMatrix(), dim)) return;
    matrix_t init(dim);
    init.setInit();
    *this = init;
}

void fed_t::setZero() {
    uint32_t dim = body->dim;
    // A lone DBM with every entry equal to lessEqualZero is already the zero zone, and the body
    // stays shared. Widening dim to size_t keeps the product from wrapping at 32 bits.
    if (body->count == 1 &&
        base::intsDiffer(body->head->matrix.getMatrix(), size_t{dim} * dim, lessEqualZero) == 0) {
        return;
    }
    matrix_t zero(dim);
    zero.setZero();
    *this = zero;
}

void fed_t::intern() {
    for (FedNode* node = body->head; node != nullptr; node = node->next)
        node->matrix.intern();
}

}  // namespace dbm
