// Upper and lower boundary facets of federations.
#include "foundation/dbm/zone_boundary.h"

#include <cstdint>

#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/merge_reduce.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

namespace {

enum class Side { Upper, Lower };

// Each DBM's facets, where a clock equals one of its non-strict bounds on that side, minus the
// interior of every DBM (its bounds on that side made strict).
fed_t boundary(const fed_t& federation, Side side) {
    uint32_t dim = federation.getDimension();
    fed_t facets(dim);
    for (const matrix_t& matrix : federation) {
        fed_t own(dim);
        for (uint32_t k = 1; k < dim; ++k) {
            // x_k <= c becomes x_k >= c with the complement 2 - (<=,c) = (<=,-c), and the other way.
            RawBound bound = side == Side::Upper ? matrix(k, 0) : matrix(0, k);
            if (!isWeak(bound)) continue;
            matrix_t facet = matrix;
            bool kept =
                side == Side::Upper ? facet.constrain(0, k, 2 - bound) : facet.constrain(k, 0, 2 - bound);
            if (kept) own.pushNode(FedNode::create(nullptr, facet));
        }
        uint32_t reducedSize = facets.size();
        appendFrom(facets, own);
        mergeReduce(facets, reducedSize, 0);
    }
    if (federation.size() < 2) return facets;
    for (const matrix_t& matrix : federation) {
        if (facets.isEmpty()) break;
        matrix_t interior = matrix;
        bool open = side == Side::Upper ? interior.strictUpperBounds() : interior.strictLowerBounds();
        if (open) facets -= interior;
    }
    return facets;
}

}  // namespace

fed_t upperBoundary(const fed_t& federation) {
    if (federation.isEmpty()) return federation;
    if (federation.getDimension() <= 1) return fed_t(federation.getDimension());
    return boundary(federation, Side::Upper);
}

fed_t lowerBoundary(const fed_t& federation) {
    if (federation.isEmpty() || federation.getDimension() <= 1) return federation;
    return boundary(federation, Side::Lower);
}

}  // namespace dbm
