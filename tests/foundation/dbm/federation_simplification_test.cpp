// The simplifications that shrink a federation in place: the union never changes, every federation
// sharing the body sees the new list, and the shapes they are meant to catch do shrink.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "federation_points.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_simplification.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::federationOf;
using fixtures::makeZone;
using fixtures::Zone;
using points::pointsOf;

// Runs the in-place simplifications through one table of named functions, so that the general
// tests apply the same checks to all of them. Random federations are compared with their point
// sets from before the call, while small hand-made ones pin down the exact list that must come
// out. The result is often read through a second federation that shares the body, which shows that
// the shared list itself was changed and not a private copy.
struct Simplification {
    const char* name;
    std::function<void(fed_t&)> apply;
};

const std::vector<Simplification>& simplifications() {
    static const std::vector<Simplification> all = {
        {"reduceByComplement", reduceByComplement},
        {"mergeHullGroups", mergeHullGroups},
        {"mergeByClusters", mergeByClusters},
    };
    return all;
}

// Collects matrix addresses in list order, not contents. Equal results before and after a call
// therefore mean that the same matrices are still there in the same order; a rebuilt matrix with
// equal bounds would not pass.
std::vector<const RawBound*> handlesOf(const fed_t& federation) {
    std::vector<const RawBound*> handles;
    for (const matrix_t& matrix : federation)
        handles.push_back(matrix.getMatrix());
    return handles;
}

// Random zones, the fragments of one zone, or the fragments of two zones.
std::vector<oracle::Matrix> sampleFederation(uint32_t dim, uint32_t trial, std::mt19937& random) {
    // The remainder of the trial number picks the shape: 0 gives five independent zones, 1 the
    // fragments of zones[0], up to eight, and 2 adds up to four fragments of zones[1]. Two zones
    // are drawn even for remainder 1, where the second goes unused.
    std::vector<oracle::Matrix> zones = points::randomZones(dim, trial % 3 == 0 ? 5 : 2, random);
    if (trial % 3 == 0) return zones;
    std::vector<oracle::Matrix> fragments = points::cutIntoFragments(zones[0], dim, 3, random);
    if (trial % 3 == 2) {
        for (const oracle::Matrix& fragment : points::cutIntoFragments(zones[1], dim, 2, random))
            fragments.push_back(fragment);
    }
    return fragments;
}

TEST(FederationSimplification, UnionNeverChangesAndSharersSeeTheNewList) {
    std::mt19937 random(118);
    for (uint32_t dim : {2u, 3u, 4u}) {
        // Both counts are multiples of three, so the three shapes of sampleFederation come equally
        // often: ten times each in dimension 4, twenty times in the others.
        uint32_t trials = dim == 4 ? 30 : 60;
        for (uint32_t trial = 0; trial < trials; ++trial) {
            std::vector<oracle::Matrix> zones = sampleFederation(dim, trial, random);
            oracle::PointSet original = pointsOf(federationOf(dim, zones));
            for (const Simplification& simplification : simplifications()) {
                // Built anew for each simplification, because the call changes the list in place
                // and the next one must start from the same zones.
                fed_t federation = federationOf(dim, zones);
                fed_t sharer = federation;
                simplification.apply(federation);
                // The input is rebuilt for the message, since `federation` already holds the
                // simplified list here.
                SCOPED_TRACE(std::string(simplification.name) + " of\n" +
                             points::describe(federationOf(dim, zones)));
                // Fatal on failure, because the checks below read the result through `sharer` and
                // would otherwise look at a list that was never simplified.
                ASSERT_TRUE(sharer.sharesBodyWith(federation));
                EXPECT_LE(federation.size(), zones.size());
                oracle::PointSet result = pointsOf(sharer);
                EXPECT_TRUE(result == original) << original.firstDifference(result) << "\ngave\n"
                                                << points::describe(sharer);
                for (const matrix_t& matrix : sharer) {
                    EXPECT_TRUE(checkValid(matrix.getMatrix(), dim)) << points::describe(sharer);
                }
            }
        }
    }
}

TEST(FederationSimplification, ReduceByComplementGivesBackAZoneFromItsFragments) {
    std::mt19937 random(1118);
    for (uint32_t dim : {2u, 3u, 4u}) {
        for (uint32_t trial = 0; trial < 30; ++trial) {
            oracle::Matrix zone = points::randomZones(dim, 1, random)[0];
            std::vector<oracle::Matrix> fragments = points::cutIntoFragments(zone, dim, 3, random);
            // Random cuts can miss the zone or be skipped, which leaves a single fragment and
            // nothing to join.
            if (fragments.size() < 2) continue;
            fed_t federation = federationOf(dim, fragments);
            reduceByComplement(federation);
            ASSERT_EQ(federation.size(), 1u) << points::describe(federationOf(dim, fragments));
            // The sampled zone is closed, and a closed matrix is the unique form of its zone, so
            // comparing bounds is enough to compare the sets.
            EXPECT_TRUE(*federation.begin() == zone.data()) << oracle::describe(zone, dim);
        }
    }
}

TEST(FederationSimplification, OneDBMIsLeftAlone) {
    Zone zone = makeZone(3, {atMost(1, 4)});
    for (const Simplification& simplification : simplifications()) {
        fed_t federation(zone.data(), 3);
        std::vector<const RawBound*> before = handlesOf(federation);
        simplification.apply(federation);
        EXPECT_EQ(handlesOf(federation), before) << simplification.name;
    }
}

TEST(FederationSimplification, ReduceByComplementTurnsAConvexUnionIntoTheHull) {
    // {x <= 3, y <= 2} and {2 <= x <= 7, y <= 2}: the complement of the hull is empty.
    Zone left = makeZone(3, {atMost(1, 3), atMost(2, 2)});
    Zone right = makeZone(3, {atLeast(1, 2), atMost(1, 7), atMost(2, 2)});
    fed_t federation = federationOf(3, {left, right});
    fed_t sharer = federation;
    reduceByComplement(federation);
    ASSERT_EQ(sharer.size(), 1u);
    EXPECT_TRUE(sharer.sharesBodyWith(federation));
    EXPECT_TRUE(*sharer.begin() == makeZone(3, {atMost(1, 7), atMost(2, 2)}).data());
}

TEST(FederationSimplification, ReduceByComplementKeepsTheListWhenNothingShorterIsFound) {
    // Two boxes at opposite corners of their hull: no shorter cover exists.
    Zone low = makeZone(3, {atMost(1, 1), atMost(2, 1)});
    // The hull also holds points such as x = 3, y = 3 that lie in neither box, so replacing the
    // two by their hull would change the union.
    Zone high = makeZone(3, {atLeast(1, 5), atMost(1, 6), atLeast(2, 5), atMost(2, 6)});
    fed_t federation = federationOf(3, {low, high});
    std::vector<const RawBound*> before = handlesOf(federation);
    reduceByComplement(federation);
    EXPECT_EQ(handlesOf(federation), before);
}

TEST(FederationSimplification, MergeHullGroupsJoinsAChainOfOverlappingDBMs) {
    // x in [0,3], [2,5], [4,7] with y <= 1: one DBM x <= 7, y <= 1.
    Zone first = makeZone(3, {atMost(1, 3), atMost(2, 1)});
    // This is the link of the chain: first and third leave a gap between 3 and 4, so their hull
    // alone would add points. With second in the group, the hull x <= 7 is covered.
    Zone second = makeZone(3, {atLeast(1, 2), atMost(1, 5), atMost(2, 1)});
    Zone third = makeZone(3, {atLeast(1, 4), atMost(1, 7), atMost(2, 1)});
    fed_t federation = federationOf(3, {first, second, third});
    mergeHullGroups(federation);
    ASSERT_EQ(federation.size(), 1u);
    EXPECT_TRUE(*federation.begin() == makeZone(3, {atMost(1, 7), atMost(2, 1)}).data());
}

TEST(FederationSimplification, MergeByClustersKeepsApartDBMsInJoinOrder) {
    // Four intervals of x that do not touch: each is a cluster of its own, and the clusters are
    // joined shorter list first.
    std::vector<Zone> intervals;
    for (int32_t start : {0, 3, 6, 9})
        intervals.push_back(makeZone(2, {atLeast(1, start), atMost(1, start + 1)}));
    fed_t federation = federationOf(2, intervals);
    mergeByClusters(federation);
    ASSERT_EQ(federation.size(), 4u);
    // Indices into `intervals`, not start values. Intervals 0 and 1 tie at one DBM each and keep
    // their order; 2 and then 3 are each shorter than the list joined so far and go in front,
    // which gives 3, 2, 0, 1. The size check above keeps the index within these four entries.
    const int expected[] = {3, 2, 0, 1};
    int position = 0;
    for (const matrix_t& matrix : federation) {
        EXPECT_TRUE(matrix == intervals[expected[position]].data()) << "position " << position;
        ++position;
    }
}

}  // namespace
}  // namespace dbm
