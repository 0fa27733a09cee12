// Subtraction and the exact relations built on it: where the pieces go, and the trivial cases.
#include <gtest/gtest.h>

#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_subtraction.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::above;
using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::federationOf;
using fixtures::interval;
using fixtures::listOf;
using fixtures::makeZone;
using fixtures::Zone;

using Zones = std::vector<Zone>;

// Pins down what subtraction leaves behind, down to the order of the resulting list, and then
// checks the relations and removals that reason about unions. Most inputs are intervals of a
// single clock, so the expected pieces can be worked out by hand. List order matters in these
// comparisons: DBMs are relinked at the front, and split pieces are joined with the earlier
// results by list length. Shared bodies and operands taken from the federation itself are covered
// too, since subtraction changes the list it walks.
TEST(FederationSubtraction, SubtractingADisjointDBMKeepsEveryDBMInReverseOrder) {
    Zone a = interval(0, 1), b = interval(3, 4), c = interval(6, 7);
    Zone disjoint = interval(9, 10);

    fed_t own = federationOf(2, {a, b, c});
    own -= disjoint.data();
    EXPECT_EQ(listOf(own), (Zones{c, b, a})) << "relinked one by one in front of the result";

    fed_t original = federationOf(2, {a, b, c});
    fed_t shared = original;
    // Two reversals cancel out here: unsharing gives c, b, a, and relinking one by one turns that
    // back into a, b, c. The original keeps its own list.
    shared -= disjoint.data();
    EXPECT_EQ(listOf(shared), (Zones{a, b, c})) << "unsharing reversed the list first";
    EXPECT_EQ(listOf(original), (Zones{a, b, c}));
}

TEST(FederationSubtraction, SplitPiecesComeNewestFirst) {
    // x <= 5 cuts deeper than x >= 3 and is cut first: the piece x > 5 is made first, and the rest
    // of D, 0 <= x < 3, is the last piece and heads the list.
    fed_t federation = federationOf(2, {interval(0, 10)});
    // The cut at 5 takes off a stretch of length 5, the cut at 3 one of length 3. After the first
    // piece, 5 < x <= 10, the rest is 0 <= x <= 5, from which the second cut takes x < 3; what
    // then remains is the subtrahend and is dropped.
    federation -= interval(3, 5).data();
    EXPECT_EQ(listOf(federation),
              (Zones{makeZone(2, {below(1, 3)}), makeZone(2, {above(1, 5), atMost(1, 10)})}));
}

TEST(FederationSubtraction, AnUnboundedCutIsTakenFirst) {
    // Both cuts of C leave D unbounded; the first one in the minimal graph, x <= 5, is taken first.
    fed_t federation = federationOf(3, {makeZone(3, {})});
    // The piece y > 3 also carries x <= 5, because x > 5 was already split off by the first cut.
    // This keeps the pieces disjoint.
    federation -= makeZone(3, {atMost(1, 5), atMost(2, 3)}).data();
    EXPECT_EQ(listOf(federation),
              (Zones{makeZone(3, {atMost(1, 5), above(2, 3)}), makeZone(3, {above(1, 5)})}));
}

TEST(FederationSubtraction, PiecesOfASplitGoAfterTheEarlierResultsWhenNotShorter) {
    // The disjoint DBM is relinked first; the split of (0,10) gives two pieces, so the one-DBM
    // result list is the shorter and stays in front.
    fed_t federation = federationOf(2, {interval(20, 21), interval(0, 10)});
    federation -= interval(3, 5).data();
    EXPECT_EQ(listOf(federation), (Zones{interval(20, 21), makeZone(2, {below(1, 3)}),
                                         makeZone(2, {above(1, 5), atMost(1, 10)})}));
}

TEST(FederationSubtraction, SubtractingAllNonNegativeValuationsEmptiesTheFederation) {
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2)}), makeZone(3, {atLeast(2, 4)})});
    // With no constraints given, makeZone yields the zone of all non-negative valuations, which
    // includes both DBMs. The dimension must outlive the last DBM.
    federation -= makeZone(3, {}).data();
    EXPECT_TRUE(federation.isEmpty());
    EXPECT_EQ(federation.getDimension(), 3u);
}

TEST(FederationSubtraction, SubtractingAnIncludingDBMRemovesTheIncludedOne) {
    fed_t federation = federationOf(2, {interval(1, 2), interval(6, 8)});
    federation -= matrix_t(interval(0, 4).data(), 2);
    EXPECT_EQ(listOf(federation), (Zones{interval(6, 8)}));
}

TEST(FederationSubtraction, TrivialCases) {
    fed_t federation = federationOf(2, {interval(1, 2), interval(4, 5)});
    fed_t copy = federation;
    copy -= fed_t(2);
    EXPECT_TRUE(copy.sharesBodyWith(federation)) << "subtracting nothing does not unshare";
    copy -= matrix_t(2);
    EXPECT_TRUE(copy.sharesBodyWith(federation));

    // Both sides still share one body at this point, so the subtraction has to empty `copy`
    // without touching the list it is reading; `federation` must keep its two DBMs.
    copy -= federation;
    EXPECT_TRUE(copy.isEmpty()) << "a federation minus itself";
    EXPECT_EQ(federation.size(), 2u);

    fed_t single = federationOf(1, {Zone{lessEqualZero}});
    single -= Zone{lessEqualZero}.data();
    EXPECT_TRUE(single.isEmpty());
    EXPECT_EQ(single.getDimension(), 1u);

    fed_t self = federationOf(2, {interval(1, 5), interval(7, 8)});
    // The subtrahend is the very DBM that the subtraction removes, so its bounds must stay
    // readable until the other DBMs have been handled. The handles returned next are kept in a
    // variable so that they still exist when the list is checked.
    self -= *self.begin();
    std::vector<matrix_t> reused = fixtures::reuseFreedBodies();
    EXPECT_EQ(listOf(self), (Zones{interval(7, 8)})) << "a DBM of the federation itself";
}

TEST(FederationSubtraction, DifferencesOfSingleDBMs) {
    Zone a = interval(2, 4);
    matrix_t minuend(a.data(), 2);
    fed_t disjoint = minuend - interval(6, 7).data();
    ASSERT_EQ(disjoint.size(), 1u);
    EXPECT_TRUE(disjoint.holds(minuend)) << "a disjoint subtrahend leaves the DBM itself";

    EXPECT_TRUE((minuend - matrix_t(2)).holds(minuend));
    EXPECT_TRUE((minuend - makeZone(2, {}).data()).isEmpty());
    // The cuts rate alike, so the earlier one (x >= 3) is taken first; its piece comes last.
    EXPECT_EQ(listOf(minuend - interval(3, 3).data()),
              (Zones{makeZone(2, {above(1, 3), atMost(1, 4)}), makeZone(2, {atLeast(1, 2), below(1, 3)})}));
    // Only the upper bound cuts here: x >= 0 takes nothing from 2 <= x <= 4, so the single piece
    // is 3 < x <= 4.
    EXPECT_EQ(listOf(rawDifference(a.data(), interval(0, 3).data(), 2)),
              (Zones{makeZone(2, {above(1, 3), atMost(1, 4)})}));
    EXPECT_EQ(rawDifference(Zone{lessEqualZero}.data(), Zone{lessEqualZero}.data(), 1).getDimension(), 1u);
}

TEST(FederationInclusion, ExactRelationSeesAUnionOfSeveralDBMs) {
    fed_t pieces = federationOf(2, {interval(0, 2), interval(2, 4)});
    fed_t whole = federationOf(2, {interval(0, 4)});
    // Neither piece alone includes (0,4), so the comparison by single DBMs stops at Subset
    // although the unions are equal. exactRelation sees the equality.
    EXPECT_EQ(pieces.relation(whole), Subset) << "DBM by DBM";
    EXPECT_EQ(whole.relation(pieces), Superset);
    EXPECT_EQ(exactRelation(pieces, whole), Equal);
    EXPECT_EQ(exactRelation(whole, pieces), Equal);
    EXPECT_TRUE(isIncludedIn(whole, pieces));
    EXPECT_TRUE(isIncludedIn(*whole.begin(), pieces));
    // (1,3) crosses the point 2 where the pieces meet, so it is contained only in their union.
    EXPECT_TRUE(containsRaw(pieces, interval(1, 3).data(), 2));
    EXPECT_EQ(exactRelation(pieces, interval(0, 4).data(), 2), Equal);
    EXPECT_EQ(exactRelation(pieces, matrix_t(interval(1, 3).data(), 2)), Superset);
    EXPECT_EQ(exactRelation(pieces, fed_t(3)), Different) << "dimensions differ";
    EXPECT_EQ(pieces.size(), 2u) << "the tests change nothing";
}

TEST(FederationInclusion, RemovingCoveredDBMsKeepsTheUnion) {
    // (1,3) lies inside (0,2) | (2,4) but in neither alone.
    fed_t federation = federationOf(2, {interval(1, 3), interval(0, 2), interval(2, 4)});
    removeCovered(federation);
    EXPECT_EQ(listOf(federation), (Zones{interval(0, 2), interval(2, 4)}));

    // The covering DBM stands in the middle, so both an earlier and a later one have to be
    // removed.
    fed_t oneCoversAll = federationOf(2, {interval(1, 2), interval(0, 5), interval(3, 4)});
    removeCovered(oneCoversAll);
    EXPECT_EQ(listOf(oneCoversAll), (Zones{interval(0, 5)}));
}

TEST(FederationInclusion, RemovingDBMsInsideSomeDBMOfAnother) {
    fed_t federation = federationOf(2, {interval(0, 3), interval(2, 6), interval(1, 1)});
    removeIncludedInSome(federation, federationOf(2, {interval(0, 4)}));
    EXPECT_EQ(listOf(federation), (Zones{interval(2, 6)}));
    // With the same federation on both sides, each DBM is included in itself, so nothing may
    // remain.
    removeIncludedInSome(federation, federation);
    EXPECT_TRUE(federation.isEmpty());
}

TEST(FederationInclusion, PastExceptAZoneSubtractsOnlyWhenNoDBMGoesAboveIt) {
    fed_t through = federationOf(2, {interval(3, 5)});
    downExcept(through, interval(0, 4).data());
    EXPECT_EQ(listOf(through), (Zones{interval(0, 5)})) << "x <= 5 lies above x <= 4: nothing subtracted";

    fed_t blocked = federationOf(2, {interval(3, 4)});
    // Here x <= 4 does not reach above x <= 6, so the zone is subtracted: 3 <= x <= 4 loses the
    // point 4, and the past of the rest is 0 <= x < 4.
    downExcept(blocked, matrix_t(interval(4, 6).data(), 2));
    EXPECT_EQ(listOf(blocked), (Zones{makeZone(2, {below(1, 4)})}));

    fed_t covered = federationOf(2, {interval(3, 4)});
    downExcept(covered, federationOf(2, {interval(0, 9)}));
    EXPECT_TRUE(covered.isEmpty()) << "emptied before the past";
}

}  // namespace
}  // namespace dbm
