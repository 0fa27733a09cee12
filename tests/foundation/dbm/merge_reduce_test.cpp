// Merge-reduction: which pairs merge, which DBM of a redundant pair goes, and where comparing starts.
#include <gtest/gtest.h>

#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/merge_reduce.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::above;
using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::differenceAtMost;
using fixtures::federationOf;
using fixtures::handlesOf;
using fixtures::interval;
using fixtures::listOf;
using fixtures::makeZone;
using fixtures::Zone;

using Zones = std::vector<Zone>;

TEST(MergeReduce, MergeTable) {
    struct Case {
        const char* name;
        Zone earlier, later;
        size_t expectedCount;
    } cases[] = {
        {"x < 5 and x >= 5 meet at 5", makeZone(2, {below(1, 5)}), makeZone(2, {atLeast(1, 5)}), 1},
        {"x <= 5 and x > 5 meet at 5", makeZone(2, {atMost(1, 5)}), makeZone(2, {above(1, 5)}), 1},
        {"x < 5 and x > 5 leave 5 out", makeZone(2, {below(1, 5)}), makeZone(2, {above(1, 5)}), 2},
        {"x <= 5 and x >= 6 leave a gap", makeZone(2, {atMost(1, 5)}), makeZone(2, {atLeast(1, 6)}), 2},
    };
    for (const Case& pair : cases) {
        for (uint32_t level = 0; level <= 2; ++level) {
            fed_t federation = federationOf(2, {pair.earlier, pair.later});
            mergeReduce(federation, 0, level);
            EXPECT_EQ(federation.size(), pair.expectedCount) << pair.name << ", level " << level;
        }
    }
    fed_t merged = federationOf(2, {makeZone(2, {below(1, 5)}), makeZone(2, {atLeast(1, 5)})});
    mergeReduce(merged, 0, 0);
    EXPECT_EQ(listOf(merged), (Zones{makeZone(2, {})}));
}

TEST(MergeReduce, OfTwoEqualDBMsTheLaterGoes) {
    Zone zone = interval(1, 3);
    fed_t federation = federationOf(2, {zone, interval(6, 7), zone});
    std::vector<matrix_t> handles = handlesOf(federation);
    mergeReduce(federation, 0, 0);
    EXPECT_EQ(handlesOf(federation), (std::vector<matrix_t>{handles[0], handles[1]}));
}

TEST(MergeReduce, IncludedDBMsGoWhicheverComesFirst) {
    fed_t laterInside = federationOf(2, {interval(0, 5), interval(1, 2)});
    mergeReduce(laterInside, 0, 0);
    EXPECT_EQ(listOf(laterInside), (Zones{interval(0, 5)}));
    fed_t earlierInside = federationOf(2, {interval(1, 2), interval(0, 5)});
    mergeReduce(earlierInside, 0, 0);
    EXPECT_EQ(listOf(earlierInside), (Zones{interval(0, 5)}));
}

TEST(MergeReduce, ComparesOnlyPairsWhoseLaterDBMLiesAfterTheStart) {
    Zone left = makeZone(2, {below(1, 5)}), right = makeZone(2, {atLeast(1, 5)});
    fed_t fromTheEnd = federationOf(2, {left, right});
    mergeReduce(fromTheEnd, 2, 0);
    EXPECT_EQ(fromTheEnd.size(), 2u) << "start equal to the number of DBMs";
    fed_t fromTheFirst = federationOf(2, {left, right});
    mergeReduce(fromTheFirst, 1, 0);
    EXPECT_EQ(fromTheFirst.size(), 1u);

    Zones separated = {interval(0, 1), interval(3, 4), interval(6, 7)};
    fed_t apart = federationOf(2, {separated[0], separated[1], separated[2]});
    mergeReduce(apart, 0, 2);
    EXPECT_EQ(listOf(apart), separated);
}

TEST(MergeReduce, ReducesTheBodyInPlaceForEveryHolder) {
    fed_t federation = federationOf(2, {makeZone(2, {below(1, 5)}), makeZone(2, {atLeast(1, 5)})});
    fed_t copy = federation;
    mergeReduce(copy, 0, 0);
    EXPECT_TRUE(copy.sharesBodyWith(federation));
    EXPECT_EQ(federation.size(), 1u);
}

TEST(MergeReduce, OneAgreeingColumnInDimensionFourIsACandidateOnlyAboveStrictLevelZero) {
    // The unit cube of x, y, z cut along x - y: the halves agree only on z, and their hull is the cube.
    Zone cube = makeZone(4, {atMost(1, 1), atMost(2, 1), atMost(3, 1)});
    Zone lower = cube, upper = cube;
    ASSERT_TRUE(constrain(lower.data(), 4, 1, 2, lessEqual(0)));
    ASSERT_TRUE(constrain(upper.data(), 4, 2, 1, lessThan(0)));
    auto mergedCount = [&](uint32_t level) {
        fed_t federation = federationOf(4, {lower, upper});
        mergeReduce(federation, 0, level);
        return federation.size();
    };
    EXPECT_EQ(mergedCount(0), 2u);
    EXPECT_EQ(mergedCount(1), 1u);
    EXPECT_EQ(mergedCount(2), 1u);
    ASSERT_TRUE(strictMergeCandidates());
    setStrictMergeCandidates(false);
    EXPECT_EQ(mergedCount(0), 1u);
    setStrictMergeCandidates(true);

    fed_t federation = federationOf(4, {lower, upper});
    mergeReduce(federation, 0, 1);
    EXPECT_EQ(listOf(federation), (Zones{cube}));
}

TEST(MergeReduce, HigherLevelsMayUseTheRestOfTheFederation) {
    // Within the square [0,4] x [0,4]: A is x <= y, C is y <= 2. Their hull is the square, which
    // adds the triangle 2 < y < x: one box N covers it (level 1 sees that by inclusion), two boxes
    // N1 and N2 cover it only together (level 2 sees that by subtraction).
    Zone square = makeZone(3, {atMost(1, 4), atMost(2, 4)});
    Zone a = makeZone(3, {atMost(1, 4), atMost(2, 4), differenceAtMost(1, 2, 0)});
    Zone c = makeZone(3, {atMost(1, 4), atMost(2, 2)});
    Zone n = makeZone(3, {atLeast(1, 2), atMost(1, 4), atLeast(2, 2), atMost(2, 4)});
    Zone n1 = makeZone(3, {atLeast(1, 2), atMost(1, 3), atLeast(2, 2), atMost(2, 4)});
    Zone n2 = makeZone(3, {atLeast(1, 3), atMost(1, 4), atLeast(2, 2), atMost(2, 4)});
    auto oneBox = [&](uint32_t level) {
        fed_t federation = federationOf(3, {a, c, n});
        mergeReduce(federation, 0, level);
        return listOf(federation);
    };
    auto twoBoxes = [&](uint32_t level) {
        fed_t federation = federationOf(3, {a, c, n1, n2});
        mergeReduce(federation, 0, level);
        return listOf(federation);
    };
    EXPECT_EQ(oneBox(0).size(), 3u);
    EXPECT_EQ(oneBox(1), (Zones{square}));
    EXPECT_EQ(oneBox(2), (Zones{square}));
    EXPECT_EQ(twoBoxes(0).size(), 3u) << "only N1 and N2 merge";
    EXPECT_EQ(twoBoxes(1).size(), 3u);
    EXPECT_EQ(twoBoxes(2), (Zones{square}));
}

}  // namespace
}  // namespace dbm
