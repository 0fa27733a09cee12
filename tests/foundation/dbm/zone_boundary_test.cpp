// Upper and lower boundary facets of federations.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "federation_points.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/zone_boundary.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::federationOf;
using fixtures::makeZone;
using fixtures::Zone;

// Checks upperBoundary and lowerBoundary first on small hand-written intervals and edge cases,
// then on random federations against the point oracle. Side picks the direction for both
// boundaryOf, which calls the kernel, and expectedBoundary, which decides each grid point from the
// input matrices alone. The two answers are compared as point sets, so the kernel may split its
// boundary into matrices differently from the oracle's view.
enum class Side { Upper, Lower };

fed_t boundaryOf(const fed_t& federation, Side side) {
    return side == Side::Upper ? upperBoundary(federation) : lowerBoundary(federation);
}

// The points where some clock sits on a non-strict bound of a DBM holding the point, and that lie in
// no DBM with its bounds on that side made strict.
oracle::PointSet expectedBoundary(const std::vector<oracle::Matrix>& zones, uint32_t dim, Side side) {
    // Widened to 64 bits so that scaling a very large bound value cannot overflow.
    auto value = [](RawBound bound) { return int64_t{oracle::pointScale} * boundValue(bound); };
    return oracle::PointSet(dim, [&](const oracle::Point& point) {
        bool onFacet = false;
        for (const oracle::Matrix& zone : zones) {
            if (!oracle::contains(zone, dim, point)) continue;
            for (uint32_t k = 1; k < dim; ++k) {
                RawBound bound = side == Side::Upper ? zone[k * dim] : zone[k];
                // Lower bounds are stored negated, as 0 - x_k: x >= 2 has the value -2, scaled to
                // -8, so its facet lies at coordinate 8.
                int64_t facet = side == Side::Upper ? value(bound) : -value(bound);
                onFacet = onFacet || (isWeak(bound) && point[k] == facet);
            }
        }
        if (!onFacet) return false;
        for (const oracle::Matrix& zone : zones) {
            bool interior = oracle::contains(zone, dim, point);
            for (uint32_t k = 1; k < dim && interior; ++k) {
                RawBound bound = side == Side::Upper ? zone[k * dim] : zone[k];
                if (side == Side::Upper) {
                    // An unbounded clock is always inside on the upper side. Only single-clock
                    // bounds are taken as strict here; differences between clocks keep their
                    // strictness through contains.
                    interior = bound == infinity || point[k] < value(bound);
                } else {
                    interior = point[k] > -value(bound);
                }
            }
            // One DBM holding the point in its interior is enough to drop it. With x <= 5 and 5 <=
            // x <= 7, coordinate 20 is a facet of the first, but 20 < 28 places it inside the
            // second, so only 28 remains.
            if (interior) return false;
        }
        return true;
    });
}

TEST(ZoneBoundary, Examples) {
    struct Case {
        const char* what;
        std::vector<Zone> zones;
        std::vector<Zone> upper;
    };
    const std::vector<Case> cases = {
        {"closed interval", {makeZone(2, {atMost(1, 5)})}, {makeZone(2, {atLeast(1, 5), atMost(1, 5)})}},
        {"strict upper bound", {makeZone(2, {below(1, 5)})}, {}},
        {"facet inside the next interval",
         {makeZone(2, {atMost(1, 5)}), makeZone(2, {atLeast(1, 5), atMost(1, 7)})},
         {makeZone(2, {atLeast(1, 7), atMost(1, 7)})}},
    };
    for (const Case& c : cases) {
        fed_t boundary = upperBoundary(federationOf(2, c.zones));
        // The size must match before the loop, which advances through c.upper in step with the
        // boundary and would otherwise run past its end. Matrices are matched in order.
        ASSERT_EQ(boundary.size(), c.upper.size()) << c.what << "\n" << points::describe(boundary);
        auto expected = c.upper.begin();
        for (const matrix_t& matrix : boundary)
            EXPECT_TRUE(matrix == (expected++)->data()) << c.what;
    }
    fed_t lower = lowerBoundary(fed_t(makeZone(2, {atLeast(1, 2), atMost(1, 5)}).data(), 2));
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_TRUE(*lower.begin() == makeZone(2, {atLeast(1, 2), atMost(1, 2)}).data());
}

TEST(ZoneBoundary, EmptyAndDimensionOne) {
    fed_t empty(3);
    EXPECT_TRUE(upperBoundary(empty).sharesBodyWith(empty));
    EXPECT_TRUE(lowerBoundary(empty).sharesBodyWith(empty));

    fed_t single(makeZone(1, {}).data(), 1);
    fed_t upper = upperBoundary(single);
    // Without clocks there is no upper facet, so the result is empty but keeps its dimension,
    // while the lower boundary is the federation itself. expectedBoundary never finds a facet in
    // dimension 1, so it cannot stand in for this case.
    EXPECT_TRUE(upper.isEmpty());
    EXPECT_EQ(upper.getDimension(), 1u);
    EXPECT_TRUE(lowerBoundary(single).sharesBodyWith(single));
}

TEST(ZoneBoundary, MatchesTheOracle) {
    std::mt19937 random(4119);
    for (uint32_t dim : {2u, 3u}) {
        for (uint32_t trial = 0; trial < 40; ++trial) {
            // Trials cycle through one, two and three zones, so facets covered by a neighbour
            // occur as well as lone ones.
            std::vector<oracle::Matrix> zones = points::randomZones(dim, 1 + trial % 3, random);
            fed_t federation = federationOf(dim, zones);
            for (Side side : {Side::Upper, Side::Lower}) {
                fed_t boundary = boundaryOf(federation, side);
                oracle::PointSet expected = expectedBoundary(zones, dim, side);
                oracle::PointSet result = points::pointsOf(boundary);
                EXPECT_TRUE(result == expected)
                    << (side == Side::Upper ? "upper" : "lower") << " of\n"
                    << points::describe(federation) << expected.firstDifference(result);
            }
        }
    }
}

}  // namespace
}  // namespace dbm
