// Intersection of federations: the order of the result, sharing of the argument, trivial cases.
#include <gtest/gtest.h>

#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_intersection.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::federationOf;
using fixtures::interval;
using fixtures::listOf;
using fixtures::makeZone;
using fixtures::Zone;

using Zones = std::vector<Zone>;

// x in [x0, x1] and y in [y0, y1].
Zone box(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    return makeZone(3, {atLeast(1, x0), atMost(1, x1), atLeast(2, y0), atMost(2, y1)});
}

TEST(FederationIntersection, BlocksOfTheLaterDBMsComeBeforeTheBlockOfTheFirst) {
    // The strips leave gaps, 1 < x < 3 between t1 and t2 and likewise in y between o1, o2 and o3,
    // so no union of the six boxes is convex. Merging cannot hide the order being checked.
    Zone t1 = makeZone(3, {atMost(1, 1)}), t2 = makeZone(3, {atLeast(1, 3), atMost(1, 4)});
    Zone o1 = makeZone(3, {atMost(2, 1)}), o2 = makeZone(3, {atLeast(2, 3), atMost(2, 4)}),
         o3 = makeZone(3, {atLeast(2, 6), atMost(2, 7)});
    fed_t federation = federationOf(3, {t1, t2});
    federation &= federationOf(3, {o1, o2, o3});
    // Each later block intersects a copy of the list, which comes out reversed.
    EXPECT_EQ(listOf(federation), (Zones{box(3, 4, 3, 4), box(0, 1, 3, 4), box(3, 4, 6, 7), box(0, 1, 6, 7),
                                         box(0, 1, 0, 1), box(3, 4, 0, 1)}));
}

TEST(FederationIntersection, TheResultIsMergeReduced) {
    fed_t federation = federationOf(2, {interval(0, 1), interval(1, 3)});
    // The pieces are [0, 1] and [1, 2]. They overlap at 1 and their union is convex, so a single
    // DBM must come out.
    federation &= federationOf(2, {interval(0, 2)});
    EXPECT_EQ(listOf(federation), (Zones{interval(0, 2)}));
}

TEST(FederationIntersection, SharedDBMsIncludingTheArgumentGiveWayToIt) {
    fed_t federation = federationOf(2, {interval(0, 5), interval(1, 6)});
    // The second handle keeps the body shared, so the intersection has to leave these two DBMs as
    // they are for holder.
    fed_t holder = federation;
    fed_t other = federationOf(2, {interval(2, 3)});
    federation &= other;
    ASSERT_EQ(federation.size(), 1u) << "only the first DBM that includes the argument keeps it";
    EXPECT_TRUE(other.holds(*federation.begin()));
    EXPECT_EQ(holder.size(), 2u);

    fed_t byRaw = federationOf(2, {interval(0, 5), interval(1, 6)});
    // Raw bounds offer no handle to share, yet the two equal results [2, 3] must still be reduced
    // to one.
    byRaw &= interval(2, 3).data();
    EXPECT_EQ(listOf(byRaw), (Zones{interval(2, 3)}));
}

TEST(FederationIntersection, TrivialCases) {
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2)}), makeZone(3, {atMost(2, 2)})});
    fed_t copy = federation;
    copy &= federation;
    EXPECT_TRUE(copy.sharesBodyWith(federation)) << "with itself: unchanged";

    copy &= fed_t(3);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.getDimension(), 3u);
    EXPECT_EQ(federation.size(), 2u);

    fed_t byHandle = federation;
    byHandle &= matrix_t(3);
    EXPECT_TRUE(byHandle.isEmpty());

    fed_t empty(3);
    empty &= federation;
    EXPECT_TRUE(empty.isEmpty());

    fed_t self = federationOf(2, {interval(0, 4), interval(3, 8)});
    // The argument is a reference into the list being rewritten. The pieces are [0, 4] and [3, 4],
    // and the second lies inside the first.
    self &= *self.begin();
    // These bodies must stay alive until the list is read. Had the argument been released too
    // early, its bounds would now read [40, 50].
    std::vector<matrix_t> reused = fixtures::reuseFreedBodies();
    EXPECT_EQ(listOf(self), (Zones{interval(0, 4)})) << "with one of its own DBMs";
}

}  // namespace
}  // namespace dbm
