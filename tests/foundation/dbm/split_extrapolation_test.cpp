// Split extrapolation: max-bounds extrapolation that keeps each DBM on its side of every difference
// constraint.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "federation_points.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/extrapolation.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/merge_reduce.h"
#include "foundation/dbm/split_extrapolation.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atMost;
using fixtures::below;
using fixtures::differenceAtMost;
using fixtures::federationOf;
using fixtures::makeZone;
using fixtures::Zone;

std::vector<int32_t> randomMaxBounds(uint32_t dim, std::mt19937& random) {
    std::vector<int32_t> bounds(dim, 0);
    std::uniform_int_distribution<int32_t> value(-1, oracle::constantLimit(dim));
    for (uint32_t clock = 1; clock < dim; ++clock) {
        int32_t bound = value(random);
        bounds[clock] = bound < 0 ? noBound : bound;
    }
    return bounds;
}

std::vector<ClockConstraint> randomDifferences(uint32_t dim, uint32_t count, std::mt19937& random) {
    std::vector<ClockConstraint> constraints;
    std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
    while (constraints.size() < count) {
        uint32_t i = clock(random);
        uint32_t j = clock(random);
        if (i != j) constraints.push_back({i, j, oracle::randomBound(random, oracle::constantLimit(dim))});
    }
    return constraints;
}

// Each zone cut into the cells of the constraints it meets, each cell extrapolated and cut back to
// the cell, as the definitions read.
oracle::PointSet expectedPoints(const std::vector<oracle::Matrix>& zones, uint32_t dim,
                                const std::vector<ClockConstraint>& constraints,
                                const std::vector<int32_t>& maxBounds) {
    std::vector<std::pair<oracle::Matrix, uint32_t>> extrapolatedCells;
    uint32_t cells = 1u << constraints.size();
    for (const oracle::Matrix& zone : zones) {
        for (uint32_t cell = 0; cell < cells; ++cell) {
            oracle::Matrix fragment = zone;
            for (size_t k = 0; k < constraints.size(); ++k) {
                const ClockConstraint& c = constraints[k];
                if ((cell >> k) & 1) {
                    fragment[c.i * dim + c.j] = std::min(fragment[c.i * dim + c.j], c.value);
                } else {
                    fragment[c.j * dim + c.i] = std::min(fragment[c.j * dim + c.i], negateBound(c.value));
                }
            }
            if (!oracle::referenceClose(fragment, dim)) continue;
            extrapolatedCells.emplace_back(oracle::referenceExtrapolateMax(fragment, dim, maxBounds), cell);
        }
    }
    return oracle::PointSet(dim, [&](const oracle::Point& point) {
        for (const auto& [extrapolated, cell] : extrapolatedCells) {
            if (!oracle::contains(extrapolated, dim, point)) continue;
            bool inCell = true;
            for (size_t k = 0; k < constraints.size() && inCell; ++k) {
                const ClockConstraint& c = constraints[k];
                bool inside = oracle::satisfies(point, c.i, c.j, c.value);
                inCell = inside == (((cell >> k) & 1) != 0);
            }
            if (inCell) return true;
        }
        return false;
    });
}

TEST(SplitExtrapolation, WithoutConstraintsIsMaxBoundsExtrapolationThenMerge) {
    std::mt19937 random(2118);
    for (uint32_t dim : {2u, 3u, 4u}) {
        for (uint32_t trial = 0; trial < 30; ++trial) {
            std::vector<oracle::Matrix> zones = points::randomZones(dim, 1 + trial % 4, random);
            std::vector<int32_t> maxBounds = randomMaxBounds(dim, random);
            fed_t split = federationOf(dim, zones);
            fed_t plain = federationOf(dim, zones);
            splitExtrapolate(split, nullptr, nullptr, maxBounds.data());
            extrapolateMaxBounds(plain, maxBounds.data());
            mergeReduce(plain, 0, 0);
            ASSERT_EQ(split.size(), plain.size()) << points::describe(federationOf(dim, zones));
            for (auto s = split.begin(), p = plain.begin(); s != split.end(); ++s, ++p)
                EXPECT_TRUE(*s == *p);
        }
    }
}

TEST(SplitExtrapolation, ExtrapolatesEachCellOfTheConstraintsWithinTheCell) {
    std::mt19937 random(3118);
    for (uint32_t dim : {3u, 4u}) {
        for (uint32_t trial = 0; trial < (dim == 4 ? 25u : 60u); ++trial) {
            std::vector<oracle::Matrix> zones = points::randomZones(dim, 1 + trial % 3, random);
            std::vector<ClockConstraint> constraints = randomDifferences(dim, 1 + trial % 2, random);
            std::vector<int32_t> maxBounds = randomMaxBounds(dim, random);
            fed_t federation = federationOf(dim, zones);
            fed_t sharer = federation;
            splitExtrapolate(federation, constraints.data(), constraints.data() + constraints.size(),
                             maxBounds.data());
            SCOPED_TRACE(points::describe(sharer) + "extrapolated to\n" + points::describe(federation));
            EXPECT_EQ(sharer.size(), zones.size()) << "the shared body is left alone";
            for (const matrix_t& matrix : federation)
                EXPECT_TRUE(checkValid(matrix.getMatrix(), dim));
            oracle::PointSet expected = expectedPoints(zones, dim, constraints, maxBounds);
            oracle::PointSet result = points::pointsOf(federation);
            EXPECT_TRUE(result == expected) << expected.firstDifference(result);
        }
    }
}

TEST(SplitExtrapolation, AStraddlingDBMBecomesTwoThatKeepTheirSides) {
    // 0 <= x1 <= 4, 0 <= x2 <= 2 with maximal constants 1: plain extrapolation forgets x1 - x2.
    const uint32_t dim = 3;
    Zone zone = makeZone(dim, {atMost(1, 4), atMost(2, 2)});
    const int32_t maxBounds[] = {0, 1, 1};
    Zone plain = zone;
    extrapolateMaxBounds(plain.data(), dim, maxBounds);
    ASSERT_EQ(plain[1 * dim + 2], infinity);

    const ClockConstraint difference = differenceAtMost(1, 2, 3);
    fed_t federation(zone.data(), dim);
    splitExtrapolate(federation, &difference, &difference + 1, maxBounds);
    ASSERT_EQ(federation.size(), 2u) << points::describe(federation);
    auto dbm = federation.begin();
    EXPECT_TRUE(*dbm == makeZone(dim, {{2, 1, lessThan(-3)}, below(2, 1)}).data())
        << points::describe(federation);
    ++dbm;
    EXPECT_TRUE(*dbm == makeZone(dim, {differenceAtMost(1, 2, 3)}).data()) << points::describe(federation);
}

}  // namespace
}  // namespace dbm
