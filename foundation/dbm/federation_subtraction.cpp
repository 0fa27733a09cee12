// Splitting subtraction driven by the minimal graph of the subtrahend.
#include "foundation/dbm/federation_subtraction.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/federation_lists.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/scratch_buffer.h"

namespace dbm {

using detail::bodyOf;
using detail::ownBody;
using detail::prependNode;
using detail::ScratchList;

RawBound* detail::prependCopy(FedBody& list, const RawBound* source) {
    FedNode* node = FedNode::create(nullptr, matrix_t(source, list.dim));
    prependNode(list, node);
    return node->matrix.makeWritable();
}

namespace {

// Inline room for the bit matrix of 32 clocks and for 256 cutting constraints.
using GraphBits = ScratchBuffer<uint32_t, bitMatrixWords(32)>;
using Candidates = ScratchBuffer<uint32_t, 256>;

// Marks the constraints of the subtrahend's minimal graph, without the lower bounds that only say
// x >= 0 (they cut no DBM). None left: the subtrahend holds every non-negative valuation.
uint32_t markCuttingGraph(const RawBound* subtrahend, uint32_t dim, uint32_t* graph) {
    return dropTrivialLowerBounds(subtrahend, dim, graph, analyseMinimalGraph(subtrahend, dim, graph));
}

// How well cutting D along C's constraint (r, c) does: infinity (the worst) when the cut follows from
// another constraint of C through a third clock, else (C[r][c] | 1) - D[r][c], smaller being a deeper
// cut. Both entries are finite.
int64_t rateCut(const RawBound* d, const RawBound* c, uint32_t dim, uint32_t row, uint32_t column) {
    int64_t cut = c[row * dim + column] | 1;
    for (uint32_t k = 0; k < dim; ++k) {
        if (k == row || k == column) continue;
        RawBound viaColumn = c[k * dim + column];
        RawBound toK = d[row * dim + k];
        if (viaColumn != infinity && toK != infinity && cut - (int64_t{viaColumn | 1} + (toK | 1)) >= 0) {
            return infinity;
        }
        RawBound viaRow = c[row * dim + k];
        RawBound fromK = d[k * dim + column];
        if (viaRow != infinity && fromK != infinity && cut - (int64_t{viaRow | 1} + (fromK | 1)) >= 0) {
            return infinity;
        }
    }
    return cut - d[row * dim + column];
}

// The split of splitInto, which owns the node when an exception passes.
void splitNode(FedBody& pieces, FedNode* node, const RawBound* c, const uint32_t* graph,
               uint32_t graphCount) {
    uint32_t dim = pieces.dim;
    const RawBound* d = node->matrix.getMatrix();
    Candidates candidates(graphCount);
    uint32_t n = 0;
    uint32_t visited = 0;
    for (uint32_t w = 0; visited < graphCount && w < bitMatrixWords(dim); ++w) {
        for (uint32_t bits = graph[w]; bits != 0 && visited < graphCount; bits &= bits - 1, ++visited) {
            uint32_t position = w * 32 + static_cast<uint32_t>(std::countr_zero(bits));
            if (c[position] < d[position]) candidates[n++] = (position / dim) | (position % dim) << 16;
        }
    }
    if (n == 0) {
        FedNode::recycle(node);
        return;
    }
    for (;;) {
        uint32_t chosen = 0;
        int64_t best = std::numeric_limits<int32_t>::max();
        bool infiniteChosen = false;
        for (uint32_t k = 0; k < n;) {
            uint32_t row = candidates[k] & 0xffff;
            uint32_t column = candidates[k] >> 16;
            RawBound cut = c[row * dim + column];
            if (d[column * dim + row] <= negateBound(cut)) {
                prependNode(pieces, node);
                return;
            }
            if (cut >= d[row * dim + column]) {
                // An earlier cut made this constraint redundant; the last candidate takes its
                // slot and is examined next.
                candidates[k] = candidates[--n];
                if (n == 0) {
                    FedNode::recycle(node);
                    return;
                }
                continue;
            }
            if (!infiniteChosen) {
                // A DBM unbounded along a cut is cut there first, whatever the others rate.
                if (d[row * dim + column] == infinity) {
                    chosen = k;
                    infiniteChosen = true;
                } else if (int64_t rating = rateCut(d, c, dim, row, column); rating < best) {
                    best = rating;
                    chosen = k;
                }
            }
            ++k;
        }
        uint32_t row = candidates[chosen] & 0xffff;
        uint32_t column = candidates[chosen] >> 16;
        RawBound cut = c[row * dim + column];
        candidates[chosen] = candidates[--n];
        if (n == 0) {
            setEntryAndClose(node->matrix.makeWritable(), dim, column, row, negateBound(cut));
            prependNode(pieces, node);
            return;
        }
        RawBound* outside = detail::prependCopy(pieces, d);
        setEntryAndClose(outside, dim, column, row, negateBound(cut));
        RawBound* inside = node->matrix.makeWritable();
        setEntryAndClose(inside, dim, row, column, cut);
        d = inside;
    }
}

// Splits the DBM of `node` by C into pieces prepended to `pieces` (newest first); their union is D
// minus C. The node is reused for the last piece or returned to the pool. `graph` marks C's
// minimal graph with `graphCount` constraints; C and D intersect.
void splitInto(FedBody& pieces, FedNode* node, const RawBound* c, const uint32_t* graph,
               uint32_t graphCount) {
    try {
        splitNode(pieces, node, c, graph, graphCount);
    } catch (...) {
        // The node goes into `pieces` only on the way out, after the last step that can throw.
        FedNode::recycle(node);
        throw;
    }
}

// A new federation holding the pieces of the minuend's node split by C, which it intersects.
fed_t splitToFederation(FedNode* minuend, const RawBound* c, uint32_t dim, const uint32_t* graph,
                        uint32_t graphCount) {
    ScratchList pieces(dim);
    splitInto(pieces.list(), minuend, c, graph, graphCount);
    fed_t difference(dim);
    detail::moveList(bodyOf(difference), pieces.list());
    return difference;
}

}  // namespace

void detail::subtract(FedBody& list, const RawBound* subtrahend) {
    uint32_t dim = list.dim;
    if (dim <= 1) {
        FedNode::releaseList(list.head);
        list.head = nullptr;
        list.count = 0;
        return;
    }
    ScratchList result(dim);
    GraphBits graph(bitMatrixWords(dim));
    uint32_t graphCount = 0;
    bool analysed = false;
    while (list.head != nullptr) {
        FedNode* node = list.head;
        if (!intersects(node->matrix.getMatrix(), subtrahend, dim)) {
            list.head = node->next;
            --list.count;
            prependNode(result.list(), node);
            continue;
        }
        if (!analysed) {
            analysed = true;
            graphCount = markCuttingGraph(subtrahend, dim, graph.data());
            if (graphCount == 0) break;
        }
        list.head = node->next;
        --list.count;
        ScratchList pieces(dim);
        splitInto(pieces.list(), node, subtrahend, graph.data(), graphCount);
        removeMutualInclusions(result.list(), pieces.list());
        uint32_t pieceCount = pieces.list().count;
        result.list().concat(pieceCount, pieces.release());
    }
    if (list.head != nullptr) {
        // The subtrahend covers every non-negative valuation: nothing is left at all.
        FedNode::releaseList(list.head);
        list.head = nullptr;
        list.count = 0;
        return;
    }
    uint32_t resultCount = result.list().count;
    list.head = result.release();
    list.count = resultCount;
}

fed_t& operator-=(fed_t& federation, const RawBound* subtrahend) {
    if (federation.isEmpty()) return federation;
    if (federation.getDimension() <= 1) {
        federation.setEmpty();
    } else {
        detail::subtract(ownBody(federation), subtrahend);
    }
    return federation;
}

fed_t& operator-=(fed_t& federation, const matrix_t& subtrahend) {
    if (federation.isEmpty() || subtrahend.isEmpty()) return federation;
    // Held here: the handle may belong to this federation, whose DBMs the subtraction releases.
    matrix_t held = subtrahend;
    return federation -= held.getMatrix();
}

fed_t& operator-=(fed_t& federation, const fed_t& other) {
    if (federation.sharesBodyWith(other)) {
        federation.setEmpty();
        return federation;
    }
    if (other.size() == 1) return federation -= *other.begin();
    if (federation.isEmpty() || other.isEmpty()) return federation;
    if (federation.getDimension() <= 1) {
        federation.setEmpty();
        return federation;
    }
    FedBody& body = ownBody(federation);
    for (const matrix_t& subtrahend : other) {
        detail::subtract(body, subtrahend.getMatrix());
        if (body.count == 0) break;
    }
    return federation;
}

fed_t rawDifference(const RawBound* a, const RawBound* c, uint32_t dim) {
    if (dim < 2) return fed_t(dim);
    if (!intersects(a, c, dim)) return fed_t(a, dim);
    GraphBits graph(bitMatrixWords(dim));
    uint32_t graphCount = markCuttingGraph(c, dim, graph.data());
    if (graphCount == 0) return fed_t(dim);
    return splitToFederation(FedNode::create(nullptr, matrix_t(a, dim)), c, dim, graph.data(), graphCount);
}

fed_t operator-(const matrix_t& minuend, const RawBound* subtrahend) {
    uint32_t dim = minuend.getDimension();
    if (minuend.isEmpty() || dim <= 1) return fed_t(dim);
    if (!intersects(minuend.getMatrix(), subtrahend, dim)) return fed_t(minuend);
    GraphBits graph(bitMatrixWords(dim));
    uint32_t graphCount = markCuttingGraph(subtrahend, dim, graph.data());
    if (graphCount == 0) return fed_t(dim);
    return splitToFederation(FedNode::create(nullptr, minuend), subtrahend, dim, graph.data(), graphCount);
}

fed_t operator-(const matrix_t& minuend, const matrix_t& subtrahend) {
    if (subtrahend.isEmpty()) return fed_t(minuend);
    return minuend - subtrahend.getMatrix();
}

}  // namespace dbm
