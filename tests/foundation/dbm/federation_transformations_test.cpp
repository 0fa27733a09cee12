// Federation transformations and unions: sharing, list order and the cases the oracle cannot see.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/matrix_pool.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::differenceAtMost;
using fixtures::federationOf;
using fixtures::handlesOf;
using fixtures::interval;
using fixtures::listOf;
using fixtures::makeZone;
using fixtures::reuseFreedBodies;
using fixtures::Zone;

using Zones = std::vector<Zone>;

TEST(FederationTransformations, ConstrainingACopyUnsharesReversedAndCopiesOnlyChangedDBMs) {
    Zone a = interval(0, 1), b = interval(2, 6), c = interval(7, 9);
    fed_t original = federationOf(2, {a, b, c});
    std::vector<matrix_t> before = handlesOf(original);
    fed_t copy = original;

    // The bound x <= 8 cuts only [7, 9]. The other two DBMs already satisfy it, so their matrices
    // stay shared with the original and just one new matrix is needed.
    EXPECT_TRUE(constrain(copy, 1, 0, lessEqual(8)));

    EXPECT_EQ(handlesOf(original), before) << "the first federation keeps its DBMs";
    EXPECT_EQ(listOf(original), (Zones{a, b, c}));
    EXPECT_FALSE(copy.sharesBodyWith(original));
    EXPECT_EQ(listOf(copy), (Zones{interval(7, 8), b, a})) << "reversed by unsharing";
    // The clone is in reverse order, so the tightened DBM, last in the original, is now at index
    // 0.
    std::vector<matrix_t> after = handlesOf(copy);
    EXPECT_FALSE(original.holds(after[0])) << "the tightened DBM is a new one";
    EXPECT_TRUE(original.holds(after[1]));
    EXPECT_TRUE(original.holds(after[2]));
}

TEST(FederationTransformations, ConstraintContradictingEveryDBMLeavesAnEmptyFederationOfTheDimension) {
    fed_t original =
        federationOf(3, {makeZone(3, {atMost(1, 2)}), makeZone(3, {atMost(1, 1), atMost(2, 1)})});
    fed_t copy = original;
    // The bound 0 - x <= -5 means x >= 5, which neither x <= 2 nor x <= 1 allows. DBMs that become
    // empty leave the list, and the result is false once none remain.
    EXPECT_FALSE(constrain(copy, 0, 1, lessEqual(-5)));
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.getDimension(), 3u);
    EXPECT_EQ(original.size(), 2u);
    // A count of one shows that the emptied copy no longer holds any of the original's DBMs.
    for (const matrix_t& matrix : original)
        EXPECT_EQ(matrix.getReferenceCount(), 1u);
}

TEST(FederationTransformations, UpdatesThatChangeNothingDoNotUnshare) {
    fed_t original = federationOf(3, {makeZone(3, {atMost(1, 2)})});
    fed_t copy = original;
    // These three calls set a clock to itself, plus 0 where an offset is given. They have to be
    // recognised before the body is unshared, or the copy would get its own list for nothing.
    update(copy, 1, 1, 0);
    updateClock(copy, 2, 2);
    incrementClock(copy, 1, 0);
    EXPECT_TRUE(copy.sharesBodyWith(original));

    // An offset of 3 is a real change: x1 in [0, 2] moves to [3, 5], and the original keeps its
    // body.
    update(copy, 1, 1, 3);
    EXPECT_FALSE(copy.sharesBodyWith(original));
    EXPECT_EQ(listOf(copy), (Zones{makeZone(3, {atLeast(1, 3), atMost(1, 5)})}));
}

TEST(FederationTransformations, OpeningUpperBoundsLeavesUnboundedClocksUnbounded) {
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 3), atMost(2, 1)})});
    fed_t original = federation;
    // Each finite upper bound v becomes the strict bound v + 1, so <= 3 turns into < 4 and <= 1
    // into < 2. The body is shared with original, which must still show <= 3 afterwards.
    openUpperBounds(federation);
    const matrix_t& opened = *federation.begin();
    EXPECT_EQ(opened(1, 0), lessThan(4));
    EXPECT_EQ(opened(2, 0), lessThan(2));
    EXPECT_EQ(opened(1, 2), lessEqual(3)) << "differences between clocks stay as they were";
    EXPECT_EQ(original.begin()->operator()(1, 0), lessEqual(3));

    fed_t unbounded = federationOf(3, {makeZone(3, {atMost(1, 3)})});
    openUpperBounds(unbounded);
    // An infinite bound must be left out of the addition, since adding one would turn it into some
    // other encoded value.
    EXPECT_EQ(unbounded.begin()->operator()(2, 0), infinity);
}

TEST(FederationTransformations, OpeningTheLargestBoundGivesInfinity) {
    // One more than the largest bound value cannot be stored as a finite bound. The clock becomes
    // unbounded instead, which leaves a zone without constraints.
    fed_t federation = federationOf(2, {makeZone(2, {atMost(1, maxBoundValue)})});
    openUpperBounds(federation);
    EXPECT_EQ(listOf(federation), (Zones{makeZone(2, {})}));
}

TEST(FederationTransformations, BeyondMaxBoundsTakesTheStrongestLowerBounds) {
    fed_t federation = federationOf(
        3, {makeZone(3, {atLeast(1, 5), atLeast(2, 2)}), makeZone(3, {atLeast(1, 6), atLeast(2, 1)})});
    // The array is indexed by clock, with an unused slot for the reference. Clock 1 has lower
    // bounds 5 and 6, both above its maximum 3, so 6 wins; clock 2 has no maximum, so the stronger
    // of its lower bounds 2 and 1 is used.
    const int32_t maxBounds[] = {0, 3, noBound};
    matrix_t beyond = beyondMaxBounds(federation, maxBounds, nullptr);
    Zone expected = {lessEqualZero, lessEqual(-6), lessEqual(-2), infinity,     lessEqualZero,
                     infinity,      infinity,      infinity,      lessEqualZero};
    EXPECT_TRUE(beyond == expected.data());

    fed_t empty(3);
    // With no DBMs only the maxima count. The maximum -2 would give x > -2, which is weaker than
    // the x >= 0 that holds for any clock, so the entry must not rise above <= 0.
    const int32_t negative[] = {0, -2, 4};
    matrix_t region = beyondMaxBounds(empty, negative, nullptr);
    EXPECT_EQ(region(0, 1), lessEqualZero) << "a negative bound gives x >= 0, a valid lower bound";
    EXPECT_EQ(region(0, 2), lessThan(-4));
}

TEST(FederationTransformations, BeyondMaxBoundsKeepsAStoppedClockWithinItsWeakestBounds) {
    fed_t federation = federationOf(3, {makeZone(3, {atLeast(1, 1), atMost(1, 2), atLeast(2, 2)}),
                                        makeZone(3, {atLeast(1, 3), atMost(1, 4), atLeast(2, 1)})});
    // The maximum 3 of clock 1 plays no part while that clock is stopped: its range spans [1, 2]
    // and [3, 4], from 1 to 4. Clock 2 runs, and its maximum 5 is stronger than the lower bounds 2
    // and 1.
    const int32_t maxBounds[] = {0, 3, 5};
    const uint32_t firstStopped = 1u << 1;
    matrix_t beyond = beyondMaxBounds(federation, maxBounds, &firstStopped);
    // 1 <= x1 <= 4 and x2 > 5, closed: x1 - x2 < -1.
    Zone expected = {lessEqualZero, lessEqual(-1), lessThan(-5), lessEqual(4), lessEqualZero,
                     lessThan(-1),  infinity,      infinity,     lessEqualZero};
    EXPECT_TRUE(beyond == expected.data());
}

TEST(FederationTransformations, ResizingToTheReferenceClockAloneGivesTheSharedDimensionOneDBM) {
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2)})});
    // Bit i of a mask says that clock i is present, so this change drops clocks 1 and 2.
    const uint32_t before = 0b111, after = 0b001;
    // The table has one entry for each bit of the mask word. The 99 makes sure that entry 0 is
    // really written and was not zero from the start.
    uint32_t table[32] = {99};
    resize(federation, &before, &after, 1, table);
    EXPECT_EQ(federation.getDimension(), 1u);
    ASSERT_EQ(federation.size(), 1u);
    // Dimension 1 uses the pool's shared matrix, as a federation set to the initial zone does, so
    // no matrix of its own is made.
    EXPECT_TRUE(federation.begin()->isSameHandle(matrixPool().dim1));
    EXPECT_EQ(table[0], 0u);
}

TEST(FederationTransformations, ResizingKeepsTheConstraintsOfKeptClocks) {
    // Clocks 0, 1, 2 become 0, 2, 3 (clock 1 goes, clock 3 is new).
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2), atLeast(2, 4)})});
    const uint32_t before = 0b0111, after = 0b1101;
    uint32_t table[32] = {};
    resize(federation, &before, &after, 1, table);
    // The table leads from a clock number to its index in the new matrix. Clock 2 moves to index
    // 1, so its x >= 4 must follow it there, and the new clock 3 gets index 2 without any
    // constraint.
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[3], 2u);
    EXPECT_EQ(listOf(federation), (Zones{makeZone(3, {atLeast(1, 4)})}));

    // There is no matrix to convert here, so the dimension follows from the mask alone: 0b1101 has
    // three bits set.
    fed_t empty(3);
    resize(empty, &before, &after, 1, table);
    EXPECT_EQ(empty.getDimension(), 3u);
}

TEST(FederationUnion, UnionTableKeepsTheLargerDBMAndPrefersTheIncomingEqualOne) {
    Zone five = interval(0, 5), three = interval(0, 3);

    fed_t fiveOrThree = federationOf(2, {five});
    // The incoming [0, 3] lies inside [0, 5] and is dropped. In the next case the incoming DBM is
    // the larger one, so the DBM already in the list has to go.
    fiveOrThree |= federationOf(2, {three});
    EXPECT_EQ(listOf(fiveOrThree), (Zones{five}));

    fed_t threeOrFive = federationOf(2, {three});
    threeOrFive |= federationOf(2, {five});
    EXPECT_EQ(listOf(threeOrFive), (Zones{five}));

    fed_t threeOrThree = federationOf(2, {three});
    // The second federation has a name here so that its handle can still be compared after the
    // union; the bounds alone could not tell the two equal DBMs apart.
    fed_t other = federationOf(2, {three});
    threeOrThree |= other;
    ASSERT_EQ(threeOrThree.size(), 1u);
    EXPECT_TRUE(other.holds(*threeOrThree.begin())) << "the other federation's DBM replaces the equal one";
}

TEST(FederationUnion, UnionPushesAtTheHead) {
    Zone a = interval(0, 1), b = interval(3, 4), c = interval(6, 7);
    fed_t federation = federationOf(2, {a});
    // The incoming DBMs are taken in their own order and each is pushed at the head, so b goes in
    // front of a and then c in front of b.
    federation |= federationOf(2, {b, c});
    EXPECT_EQ(listOf(federation), (Zones{c, b, a}));
    federation |= matrix_t(interval(9, 9).data(), 2);
    // A raw pointer carries no dimension, so the array must have that of the federation. The
    // temporary zone ends with this statement, so its bounds have to be copied during the call.
    federation |= interval(11, 12).data();
    EXPECT_EQ(listOf(federation), (Zones{interval(11, 12), interval(9, 9), c, b, a}));
}

TEST(FederationUnion, JoiningListsPutsTheShorterListFirst) {
    Zone a = interval(0, 1), b = interval(3, 4), c = interval(6, 7), d = interval(9, 9);
    struct Case {
        fed_t target, source;
        // The pointer lets one loop run the three ways of joining. With moveFrom a source of one
        // DBM goes in front of three, while on a tie the target stays in front.
        void (*join)(fed_t&, fed_t&);
        Zones expected;
    } cases[] = {
        {federationOf(2, {a, b, c}), federationOf(2, {d}), moveFrom, {d, a, b, c}},
        {federationOf(2, {a}), federationOf(2, {b, c}), moveFrom, {a, b, c}},
        {federationOf(2, {a, b}), federationOf(2, {c, d}), moveFrom, {a, b, c, d}},
        {federationOf(2, {a}), federationOf(2, {b, c}), appendFrom, {a, b, c}},
        {federationOf(2, {a, b}), federationOf(2, {c}), prependFrom, {c, a, b}},
    };
    // Joining changes both federations of the row, so the loop needs a reference that is not
    // const.
    for (Case& joining : cases) {
        joining.join(joining.target, joining.source);
        EXPECT_EQ(listOf(joining.target), joining.expected);
        // The nodes move over to the target and are not copied. The source stays usable as an
        // empty federation of its old dimension.
        EXPECT_TRUE(joining.source.isEmpty());
        EXPECT_EQ(joining.source.getDimension(), 2u);
    }
}

TEST(FederationUnion, UnionFromDropsIncludedDBMsOnBothSides) {
    fed_t federation = federationOf(2, {interval(0, 3), interval(6, 8)});
    fed_t other = federationOf(2, {interval(0, 5), interval(7, 8)});
    // Each side has one DBM left after the inclusions are removed. That is a tie, so the receiving
    // federation's (6, 8) comes first.
    unionFrom(federation, other);
    // (0,3) goes inside (0,5); (7,8) goes inside (6,8); the lists are then joined.
    EXPECT_EQ(listOf(federation), (Zones{interval(6, 8), interval(0, 5)}));
    EXPECT_TRUE(other.isEmpty());
}

TEST(FederationUnion, AHandleOfTheFederationItselfMayBeTheArgument) {
    // The only holder of each DBM is its node: the operations must not lose the argument when they
    // release that node.
    fed_t united = federationOf(2, {interval(0, 3), interval(5, 6)});
    // The argument refers to the handle inside the first node, and the incoming DBM equals the one
    // stored there, so the replacement touches the very handle being read.
    united |= *united.begin();
    std::vector<matrix_t> reused = reuseFreedBodies();
    EXPECT_EQ(listOf(united), (Zones{interval(0, 3), interval(5, 6)}));

    fed_t hull = federationOf(2, {interval(5, 6), interval(0, 3)});
    // The argument sits in the second node, which goes away when the list shrinks to the single
    // hull [0, 6].
    convexUnion(hull, *std::next(hull.begin()));
    reused = reuseFreedBodies();
    EXPECT_EQ(listOf(hull), (Zones{interval(0, 6)}));

    fed_t pruned = federationOf(2, {interval(0, 3), interval(1, 2), interval(0, 3)});
    // The first node is both the argument and a match. It has to go, yet its bounds are still
    // needed to judge the two DBMs behind it.
    EXPECT_TRUE(removeIncludedIn(pruned, *pruned.begin()));
    EXPECT_TRUE(pruned.isEmpty());
}

TEST(FederationUnion, ConvexHullOfOneDBMChangesNothing) {
    fed_t federation = federationOf(2, {interval(1, 2)});
    fed_t copy = federation;
    // A single DBM is its own hull, so the body must not be unshared for it. With several DBMs the
    // hull also fills the gaps: [4, 5] and [1, 2] give [1, 5].
    convexHull(copy);
    EXPECT_TRUE(copy.sharesBodyWith(federation));

    fed_t several = federationOf(2, {interval(4, 5), interval(1, 2)});
    convexHull(several);
    EXPECT_EQ(listOf(several), (Zones{interval(1, 5)}));
}

TEST(FederationUnion, AssignmentReplacesEveryDBMByOneCopy) {
    Zone zone = interval(2, 3);
    fed_t single = federationOf(2, {interval(0, 1)});
    fed_t shared = single;
    assign(shared, zone.data());
    EXPECT_FALSE(shared.sharesBodyWith(single));
    EXPECT_EQ(listOf(shared), (Zones{zone}));
    EXPECT_EQ(listOf(single), (Zones{interval(0, 1)}));

    fed_t several = federationOf(2, {interval(0, 1), interval(5, 6)});
    // The pointer leads into the first DBM of the same federation, so the bounds must be read
    // before that DBM is released or overwritten.
    assign(several, several.begin()->getMatrix());
    EXPECT_EQ(listOf(several), (Zones{interval(0, 1)})) << "the raw bounds may belong to the federation";
}

TEST(FederationUnion, PartsSplitBoundedFromUnboundedDBMs) {
    // The second zone limits only clock 2 and leaves clock 1 open. One clock with an upper bound
    // is enough to end any delay, so the DBM belongs to the bounded part.
    Zone unbounded = makeZone(3, {atLeast(1, 2)}), bounded = makeZone(3, {atMost(2, 4)});
    fed_t federation = federationOf(3, {unbounded, bounded});
    EXPECT_EQ(listOf(boundedPart(federation)), (Zones{bounded}));
    EXPECT_EQ(listOf(unboundedPart(federation)), (Zones{unbounded}));
}

TEST(FederationLists, RemovingIncludedDBMsKeepsTheFirstOfEqualOnes) {
    Zone three = interval(0, 3), five = interval(0, 5), far = interval(7, 8);
    fed_t federation = federationOf(2, {three, five, far, five, three});
    // These handles record the original positions. The two DBMs for [0, 5] have the same bounds,
    // so only the handle at index 1 can show that the first one was kept.
    std::vector<matrix_t> handles = handlesOf(federation);
    removeIncludedDBMs(federation);
    EXPECT_EQ(listOf(federation), (Zones{five, far}));
    EXPECT_TRUE(federation.begin()->isSameHandle(handles[1]));
}

TEST(FederationLists, NodesCanBeTakenAndSetBack) {
    Zone a = interval(0, 1), b = interval(3, 4), c = interval(6, 7);
    fed_t federation = federationOf(2, {a, b, c});
    // The caller supplies a slot for each DBM. Between takeNodes and setNodes the federation is
    // empty and the array is the only way to reach the nodes, so each of them must be handed back.
    FedNode* nodes[3];
    ASSERT_EQ(takeNodes(federation, nodes), 3u);
    EXPECT_TRUE(federation.isEmpty());
    FedNode* reversed[] = {nodes[2], nodes[1], nodes[0]};
    // The new list follows the order of the array, so the links that the nodes had before do not
    // matter.
    setNodes(federation, reversed, 3);
    EXPECT_EQ(listOf(federation), (Zones{c, b, a}));

    // The handle keeps the DBM alive after its node is removed, so the second call can look for it
    // again and return false.
    matrix_t middle = *std::next(federation.begin());
    EXPECT_TRUE(removeDBM(federation, middle));
    EXPECT_FALSE(removeDBM(federation, middle));
    EXPECT_EQ(listOf(federation), (Zones{c, a}));
}

TEST(FederationLists, ConstrainingOthersToZeroReportsTheLargestUpperBound) {
    fed_t federation =
        federationOf(3, {makeZone(3, {atMost(1, 5), atMost(2, 2)}),
                         makeZone(3, {atMost(1, 7), atLeast(2, 1), differenceAtMost(1, 2, 6)})});
    // Clock 2 is forced to 0 and clock 1 is left free. The upper bound 7 belongs to a DBM that
    // becomes empty, so it must not count, and the result is the 5 of the DBM that survives.
    EXPECT_EQ(constrainOthersToZero(federation, 1), 5);
    EXPECT_EQ(listOf(federation), (Zones{makeZone(3, {atMost(1, 5), atMost(2, 0)})}))
        << "the second DBM needs y >= 1 and cannot hold y == 0";
}

TEST(FederationLists, ConstraintSideIsTheSideTheDBMMeets) {
    fed_t federation = federationOf(2, {interval(2, 4)});
    // The node is still owned by the federation, so the pointer may be used only while the list
    // stays unchanged.
    const FedNode* node = federation.begin().getNode();
    // The members i, j and value stand for the bound on the difference of clocks i and j. Here x
    // <= 3 shares [2, 3] with the DBM and comes back as it is.
    ClockConstraint meets = {1, 0, lessEqual(3)};
    ClockConstraint misses = {1, 0, lessEqual(1)};
    ClockConstraint side = constraintSide(node, meets);
    EXPECT_EQ(side.i, 1u);
    EXPECT_EQ(side.value, lessEqual(3));
    // x <= 1 has no point in common with [2, 4], so the opposite side is returned. Negating swaps
    // the clocks and the strictness: x > 1 becomes 0 - x < -1.
    side = constraintSide(node, misses);
    EXPECT_EQ(side.i, 0u);
    EXPECT_EQ(side.j, 1u);
    EXPECT_EQ(side.value, lessThan(-1)) << "x > 1";
}

}  // namespace
}  // namespace dbm
