// Federations: representation, sharing and list order, construction, and the queries.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "federation_fixtures.h"
#include "foundation/dbm/federation.h"
#include "support/point_oracle.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::below;
using fixtures::Counters;
using fixtures::federationOf;
using fixtures::interval;
using fixtures::listOf;
using fixtures::makeZone;
using fixtures::Zone;

// Unsharing gives the copy a list of its own in reverse order, so an iterator or a position found
// in a shared federation must not be carried over the first change made to it.
TEST(Federation, CopyingSharesAndUnsharingClonesTheListReversed) {
    Zone a = interval(0, 1), b = interval(2, 3), c = interval(4, 5);
    fed_t original = federationOf(2, {a, b, c});
    // This snapshot is taken after the fixture has built its federation, so only what copying and
    // unsharing take is counted: no body for the copy, then one body and three nodes for the three
    // DBMs.
    FederationPoolCounters before = federationPoolCounters();
    fed_t copy = original;
    EXPECT_TRUE(copy.sharesBodyWith(original));
    EXPECT_EQ(original.getReferenceCount(), 2u);
    EXPECT_EQ(federationPoolCounters().bodiesTaken, before.bodiesTaken) << "a copy is one increment";

    // Matrix bodies have counters of their own. They must not move when the list is cloned,
    // because the new nodes only add holders to the same three DBMs.
    Counters matrices = Counters::now();
    copy.unshare();
    EXPECT_FALSE(copy.sharesBodyWith(original));
    EXPECT_EQ(listOf(original), (std::vector<Zone>{a, b, c}));
    EXPECT_EQ(listOf(copy), (std::vector<Zone>{c, b, a}));
    EXPECT_EQ(federationPoolCounters().bodiesTaken, before.bodiesTaken + 1);
    EXPECT_EQ(federationPoolCounters().nodesTaken, before.nodesTaken + 3);
    EXPECT_EQ(Counters::now().since(matrices).bodiesTaken, 0u) << "the DBMs stay shared";
    for (const matrix_t& matrix : copy) {
        EXPECT_TRUE(original.holds(matrix));
        // The two holders are the node in the original list and the node in the cloned one.
        EXPECT_EQ(matrix.getReferenceCount(), 2u);
    }

    // The copy is now the only holder of its body, so this call has nothing to separate. Were it
    // to clone again, the list would turn back to a, b, c and a second body would be counted.
    copy.unshare();
    EXPECT_EQ(listOf(copy), (std::vector<Zone>{c, b, a})) << "an own body keeps its order";
    EXPECT_EQ(federationPoolCounters().bodiesTaken, before.bodiesTaken + 1);
}

TEST(Federation, EmptyingAndResizingKeepOrSetTheDimension) {
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2)})});
    fed_t copy = federation;
    // The body has two holders here, so emptying must detach the copy instead of clearing the list
    // that the other federation still reads.
    copy.setEmpty();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.getDimension(), 3u);
    EXPECT_EQ(federation.size(), 1u) << "the other holder keeps its DBM";

    fed_t again = copy;
    // Both federations hold one empty body of dimension 3. Emptying it again would change nothing,
    // so the body must stay shared and not be swapped for a new one.
    again.setEmpty();
    EXPECT_TRUE(again.sharesBodyWith(copy)) << "an empty federation is left alone";

    // The dimension belongs to the shared body. Setting it has to detach this federation first, or
    // copy would turn from dimension 3 to 5 as well.
    again.setDimension(5);
    EXPECT_EQ(again.getDimension(), 5u);
    EXPECT_EQ(copy.getDimension(), 3u);

    // The copy left this body when it was emptied, so this is the case of a single holder, which
    // must keep the dimension just as the shared case does.
    federation.setEmpty();
    EXPECT_TRUE(federation.isEmpty());
    EXPECT_EQ(federation.getDimension(), 3u);
}

TEST(Federation, AssigningADbm) {
    Zone a = interval(0, 1), b = interval(2, 3);
    fed_t federation = federationOf(2, {a, b});
    // The handle keeps the second DBM alive while the assignment below drops the list that
    // contained it. Afterwards it has two holders: this handle and the single node left in the
    // federation.
    matrix_t second = *std::next(federation.begin());
    federation = second;
    ASSERT_EQ(federation.size(), 1u);
    EXPECT_TRUE(federation.holds(second));
    EXPECT_EQ(second.getReferenceCount(), 2u);

    fed_t shared = federation;
    // The assignment meets a body with two holders, so it must give shared a new list and leave
    // federation with the DBM it had.
    matrix_t other(a.data(), 2);
    shared = other;
    EXPECT_TRUE(shared.holds(other));
    EXPECT_TRUE(federation.holds(second));

    // A handle made from a dimension alone holds no DBM. Assigning it empties the federation and
    // also takes over the dimension, here from 2 to 4; the constructor below does the same with 6.
    shared = matrix_t(4);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(shared.getDimension(), 4u);
    EXPECT_EQ(fed_t(matrix_t(6)).getDimension(), 6u);
    EXPECT_EQ(listOf(fed_t(b.data(), 2)), std::vector<Zone>{b});
}

TEST(Federation, InitialAndZeroZones) {
    fed_t single(1);
    single.setInit();
    ASSERT_EQ(single.size(), 1u);
    // With the reference clock alone there is just one possible nonempty zone, so the federation
    // holds the pool's shared handle for dimension 1 and not a matrix of its own.
    EXPECT_TRUE(single.holds(matrixPool().dim1));

    fed_t init(3);
    init.setInit();
    // The address of the bounds is kept because equal values alone could not show whether the
    // second setInit left the matrix in place or rebuilt it.
    const RawBound* before = init.begin()->getMatrix();
    fed_t copy = init;
    copy.setInit();
    EXPECT_TRUE(copy.sharesBodyWith(init)) << "already the initial zone";
    EXPECT_EQ(init.begin()->getMatrix(), before);
    EXPECT_EQ(listOf(init), std::vector<Zone>{makeZone(3, {})});

    copy.setZero();
    EXPECT_EQ(listOf(copy), std::vector<Zone>{fixtures::zeroZone(3)});
    // The zero zone follows the same rule as the initial one: a federation that already is that
    // zone is left alone, so its body stays shared.
    fed_t zero = copy;
    zero.setZero();
    EXPECT_TRUE(zero.sharesBodyWith(copy));
}

TEST(Federation, InterningLeavesTheBodyShared) {
    Zone a = interval(1, 2);
    fed_t federation = federationOf(2, {a, a});
    fed_t copy = federation;
    // Interning replaces handles by others with the same bounds, so it may work inside a shared
    // body: the copy sees the change but still describes the same set. The two separate matrices
    // for [1, 2] end up as one handle.
    federation.intern();
    EXPECT_TRUE(copy.sharesBodyWith(federation));
    EXPECT_TRUE(federation.begin()->isSameHandle(*std::next(federation.begin())));
    EXPECT_TRUE(federation.begin()->isInterned());
}

TEST(Federation, RelationIsDbmWiseAndApproximate) {
    fed_t halves = federationOf(2, {interval(0, 2), interval(2, 4)});
    fed_t whole = federationOf(2, {interval(0, 4)});
    // Each DBM is compared with single DBMs of the other side. [0, 2] and [2, 4] both lie in [0,
    // 4], which gives Subset, while [0, 4] lies in neither half. Equal sets may therefore be
    // reported as a strict relation, and callers must not read Subset as proof of a difference.
    EXPECT_EQ(halves.relation(whole), Subset);
    EXPECT_EQ(whole.relation(halves), Superset) << "covered by two DBMs, not by one";

    fed_t swapped = federationOf(2, {interval(2, 4), interval(0, 2)});
    fed_t apart = federationOf(2, {interval(0, 1), interval(5, 6)});
    fed_t empty(2);
    fed_t otherEmpty(2);
    fed_t otherDimension(3);
    struct Case {
        // The members are references, so the first row compares a federation with itself, while
        // the fourth compares two separate empty ones.
        const fed_t& left;
        const fed_t& right;
        Relation expected;
    };
    // Order does not matter, as the swapped halves show. In the third row [0, 1] fits in [0, 2],
    // but [5, 6] fits nowhere and [2, 4] is not covered either, so neither inclusion holds.
    // Different dimensions give Different whatever the sets are.
    const Case cases[] = {
        {halves, halves, Equal},
        {halves, swapped, Equal},
        {halves, apart, Different},
        {empty, otherEmpty, Equal},
        {empty, halves, Subset},
        {halves, empty, Superset},
        {halves, otherDimension, Different},
        {apart, whole, Different},
        {whole, apart, Different},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.relation(c.right), c.expected)
            << listOf(c.left).size() << " " << listOf(c.right).size();
    }

    Zone zone = interval(0, 4);
    matrix_t handle(zone.data(), 2);
    EXPECT_EQ(halves.relation(zone.data(), 2), Subset);
    // The array has only the four entries of a 2 by 2 matrix, so the dimensions must be compared
    // before a bound is read; reading nine entries would run past its end.
    EXPECT_EQ(halves.relation(zone.data(), 3), Different);
    EXPECT_EQ(empty.relation(zone.data(), 2), Subset);
    EXPECT_EQ(halves.relation(handle), Subset);
    // A handle without a DBM counts as the empty set of its dimension: equal to an empty
    // federation, and included in one that has DBMs.
    EXPECT_EQ(empty.relation(matrix_t(2)), Equal);
    EXPECT_EQ(empty.relation(handle), Subset);
    EXPECT_EQ(halves.relation(matrix_t(2)), Superset);
    EXPECT_EQ(halves.relation(matrix_t(3)), Different);
    // One DBM that contains the argument is enough for Superset. [1, 3] lies in [0, 4], and [5, 6]
    // has no say.
    Zone middle = interval(1, 3);
    EXPECT_EQ(federationOf(2, {interval(0, 4), interval(5, 6)}).relation(middle.data(), 2), Superset);
}

TEST(Federation, IntersectionAndInclusion) {
    fed_t halves = federationOf(2, {interval(0, 2), interval(2, 4)});
    fed_t far = federationOf(2, {interval(6, 7)});
    fed_t empty(2);
    EXPECT_TRUE(halves.intersects(halves));
    // Intersecting needs a common point, so an empty federation does not even intersect itself.
    EXPECT_FALSE(empty.intersects(empty));
    EXPECT_FALSE(halves.intersects(far));
    EXPECT_FALSE(halves.intersects(empty));
    // The first DBM of the argument meets neither half, so the search has to go on to the second,
    // where [4, 5] touches [2, 4] in the single point 4.
    EXPECT_TRUE(halves.intersects(federationOf(2, {interval(6, 7), interval(4, 5)})));

    Zone whole = interval(0, 4), inner = interval(1, 2);
    matrix_t wholeHandle(whole.data(), 2);
    // The two queries differ in what they ask of the list. isIncludedIn needs the argument to
    // contain each DBM, while someDBMIncludes needs one DBM that contains the whole argument, so
    // the halves do not include [0, 4] although together they cover it.
    EXPECT_TRUE(halves.isIncludedIn(whole.data(), 2));
    EXPECT_TRUE(halves.isIncludedIn(wholeHandle));
    EXPECT_FALSE(halves.isIncludedIn(matrix_t(2)));
    EXPECT_TRUE(empty.isIncludedIn(matrix_t(2)));
    EXPECT_FALSE(halves.isIncludedIn(inner.data(), 2));
    EXPECT_TRUE(halves.someDBMIncludes(matrix_t(inner.data(), 2)));
    EXPECT_FALSE(halves.someDBMIncludes(wholeHandle));
    EXPECT_TRUE(empty.someDBMIncludes(matrix_t(2)));
    EXPECT_FALSE(empty.someDBMIncludes(wholeHandle));
    EXPECT_TRUE(halves.intersects(matrix_t(inner.data(), 2)));
    EXPECT_FALSE(halves.intersects(matrix_t(2)));
    EXPECT_TRUE(wholeHandle.intersects(halves));
    EXPECT_FALSE(wholeHandle.intersects(far));
}

TEST(Federation, BoundQueries) {
    // Two DBMs over x and y: 1 <= x <= 3 with y <= 2, and 2 < x with y unbounded.
    Zone bounded = makeZone(3, {atLeast(1, 1), atMost(1, 3), atMost(2, 2)});
    Zone open = makeZone(3, {fixtures::above(1, 2)});
    fed_t federation = federationOf(3, {bounded, open});
    fed_t empty(3);

    // The supremum is the largest upper bound over the DBMs, and the second one leaves x
    // unbounded. With the first alone it is x <= 3.
    EXPECT_EQ(federation.getSupremum(1), infinity);
    EXPECT_EQ(federationOf(3, {bounded}).getSupremum(1), lessEqual(3));
    // Lower bounds are stored negated, as 0 - x. The first DBM has <= -1 and the second < -2, so
    // the weakest is the larger entry, which means x >= 1.
    EXPECT_EQ(federation.getInfimum(1), lessEqual(-1)) << "the weakest lower bound";
    // Without a DBM there is no bound to report, and INT_MIN stands for that in both queries.
    EXPECT_EQ(empty.getSupremum(1), INT_MIN);
    EXPECT_EQ(empty.getInfimum(1), INT_MIN);

    // The bound x <= 1 meets the first DBM in just x = 1, and the strict x < 1 misses both. The
    // third check asks for 0 - x <= -4, that is x >= 4, which x <= 3 rules out.
    EXPECT_TRUE(federation.satisfies(1, 0, lessEqual(1)));
    EXPECT_FALSE(federation.satisfies(1, 0, lessThan(1)));
    EXPECT_FALSE(federationOf(3, {bounded}).satisfies(0, 1, lessEqual(-4)));
    EXPECT_TRUE(federation.isUnbounded());
    EXPECT_FALSE(federationOf(3, {bounded}).isUnbounded());
    // The unbounded y of the second DBM goes beyond 5. In the check below the DBM's own bound
    // equals the given one, and an equal bound does not exceed.
    EXPECT_TRUE(federation.exceedsBound(2, 0, lessEqual(5)));
    EXPECT_FALSE(federationOf(3, {bounded}).exceedsBound(2, 0, lessEqual(2)));

    // Slot 0 is the reference clock and stays 0. The points (3, 9) and (2.5, 3) break y <= 2 but
    // satisfy x > 2, so the second DBM alone contains them; (0.5, 0) has too small an x for
    // either.
    int32_t inside[] = {0, 3, 9};
    double between[] = {0, 2.5, 3};
    double outside[] = {0, 0.5, 0};
    EXPECT_TRUE(federation.contains(inside, 3));
    EXPECT_TRUE(federation.contains(between, 3));
    EXPECT_FALSE(federation.contains(outside, 3));
    EXPECT_FALSE(federation.containsZero());
    EXPECT_TRUE(federationOf(3, {open, makeZone(3, {})}).containsZero());

    // Here x is fixed at 2 because its bounds meet, and one fixed clock disqualifies a DBM even
    // though y is free. Adding the bounded zone supplies a DBM where both clocks can vary.
    Zone fixedX = makeZone(3, {atLeast(1, 2), atMost(1, 2)});
    EXPECT_FALSE(federationOf(3, {fixedX}).hasDBMWithNoClockFixed());
    EXPECT_TRUE(federationOf(3, {fixedX, bounded}).hasDBMWithNoClockFixed());
    // Over clocks with an upper bound: value(D[i][0]) - value(D[i][k]).
    EXPECT_EQ(federationOf(3, {bounded}).maxUpperMinusBound(2), 2);
    // No clock has an upper bound here, so there is no difference to form and the infinite value
    // is returned. For the bounded zone above, i = 1 gives 3 - 3 = 0 and i = 2 gives 2 - 0 = 2,
    // hence the maximum 2.
    EXPECT_EQ(federationOf(3, {open}).maxUpperMinusBound(2), boundValue(infinity));

    matrix_t handle = *federation.begin();
    // holds asks for the same handle and hasDBM for the same bounds. A new matrix built from the
    // values of bounded therefore fails the first and passes the second.
    EXPECT_TRUE(federation.holds(handle));
    EXPECT_FALSE(federation.holds(matrix_t(bounded.data(), 3)));
    EXPECT_TRUE(federation.hasDBM(matrix_t(bounded.data(), 3)));
    EXPECT_TRUE(federation.hasDBM(open.data(), 3));
    EXPECT_FALSE(federation.hasDBM(open.data(), 2));
    // A handle with no DBM counts as present whenever the dimension matches, even though the
    // federation has no empty DBM in its list.
    EXPECT_TRUE(federation.hasDBM(matrix_t(3)));
    EXPECT_FALSE(federation.hasDBM(matrix_t(2)));
    EXPECT_FALSE(federation.hasEmptyDBM());

    // The array needs a slot for each DBM, two here. The pointers lead to the DBMs' own bounds, in
    // list order, and are not copies.
    const RawBound* bounds[2] = {};
    federation.getBounds(bounds);
    EXPECT_EQ(bounds[0], handle.getMatrix());

    Zone lowUppers = makeZone(3, {atMost(1, 2), atMost(2, 2)});
    // A single DBM must be above the given bounds on both clocks. The second has no upper bounds
    // and qualifies; the first is above for x, 3 against 2, but only equal for y.
    EXPECT_TRUE(federation.someDBMAboveUpperBounds(lowUppers.data(), 3));
    EXPECT_FALSE(federationOf(3, {bounded}).someDBMAboveUpperBounds(lowUppers.data(), 3))
        << "y <= 2 is not above";
    EXPECT_FALSE(empty.someDBMAboveUpperBounds(lowUppers.data(), 3));
}

TEST(Federation, HashIgnoresTheOrderOfTheDbms) {
    Zone a = interval(0, 1), b = interval(2, 3), c = interval(4, 5);
    EXPECT_EQ(federationOf(2, {a, b, c}).hash(), federationOf(2, {c, a, b}).hash());
    EXPECT_EQ(federationOf(2, {a, b}).hash(7), federationOf(2, {b, a}).hash(7));
    // Different sets may collide in any hash of fixed size. These inequalities hold for the fixed
    // zones used here and are no promise that callers could build on.
    EXPECT_NE(federationOf(2, {a, b}).hash(), federationOf(2, {a, c}).hash());
    EXPECT_NE(federationOf(2, {a, b}).hash(1), federationOf(2, {a, b}).hash(2));
}

TEST(Federation, ListsJoinShorterFirst) {
    auto listOfIntervals = [](const std::vector<int32_t>& starts) {
        FedNode* head = nullptr;
        // Each new node is placed in front of the current head, so walking the starts backwards
        // leaves the list in the order in which they were written.
        for (auto start = std::rbegin(starts); start != std::rend(starts); ++start) {
            head = FedNode::create(head, matrix_t(interval(*start, *start + 1).data(), 2));
        }
        return head;
    };
    auto starts = [](const FedBody* body) {
        std::vector<int32_t> values;
        for (const FedNode* node = body->head; node != nullptr; node = node->next) {
            // The entry (0, 1) bounds 0 - x, so the interval [5, 6] stores -5 there and negating
            // it gives back the start 5.
            values.push_back(-boundValue(node->matrix(0, 1)));
        }
        return values;
    };
    struct Case {
        std::vector<int32_t> receiving;
        std::vector<int32_t> other;
        std::vector<int32_t> joined;
    };
    // The shorter list goes in front whichever side it came from, so {1, 2} joined with {5} gives
    // 5, 1, 2. On a tie the receiving list stays in front, and an empty list on either side leaves
    // the other as it was.
    const Case cases[] = {
        {{1}, {5, 6}, {1, 5, 6}}, {{1, 2}, {5}, {5, 1, 2}}, {{1, 2}, {5, 6}, {1, 2, 5, 6}},
        {{}, {5}, {5}},           {{1}, {}, {1}},
    };
    for (const Case& c : cases) {
        // The body is told the length of its list, so the number passed must match the nodes
        // handed over. The same holds for concat, whose result is checked against the joined
        // length.
        FedBody* body = FedBody::create(2, uint32_t(c.receiving.size()), listOfIntervals(c.receiving));
        body->concat(uint32_t(c.other.size()), listOfIntervals(c.other));
        EXPECT_EQ(starts(body), c.joined);
        EXPECT_EQ(body->count, c.joined.size());
        // No federation holds this body, so the test releases it itself. The nodes passed to
        // concat belong to it by then and must not be freed separately.
        FedBody::destroy(body);
    }
}

TEST(Federation, ValuationComesFromTheFirstDbm) {
    fed_t empty(3);
    std::vector<double> v(3);
    // The exception is caught by hand so that its message can be checked along with its type.
    try {
        empty.getValuation(v.data());
        FAIL() << "no valuation in an empty federation";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No clock valuation for empty federations");
    }
    // The lower bounds of the first DBM, 4 and 6, make the valuation. The second DBM would allow
    // the origin, so zeros in the result would mean that the wrong one was used.
    fed_t federation = federationOf(3, {makeZone(3, {atLeast(1, 4), atLeast(2, 6)}), makeZone(3, {})});
    federation.getValuation(v.data());
    EXPECT_EQ(v, (std::vector<double>{0, 4, 6}));
}

TEST(Federation, DelaysFollowDbmsThatContinueOneAnother) {
    // One clock: [1, 3] and [3, 5] continue one another, [7, 9] is apart; the list is not in time order.
    fed_t federation = federationOf(2, {interval(7, 9), interval(3, 5), interval(1, 3)});
    const double start[] = {0, 0};
    // The starting values differ from the expected results, so an output that was never written
    // shows up in the checks.
    double minDelay = -1, maxDelay = -1, minBound = -1, maxBound = -1;
    bool minStrict = true, maxStrict = true;
    ASSERT_TRUE(federation.getDelays(start, 2, &minDelay, &maxDelay, &minBound, &minStrict, &maxBound,
                                     &maxStrict, nullptr));
    EXPECT_EQ(minDelay, 1);
    // The run enters [1, 3] at 1 and goes on through [3, 5] up to 5. The gap before 7 ends it, so
    // [7, 9] adds nothing. As [3, 5] comes before [1, 3] in the list, extending the end has to
    // return to DBMs already passed.
    EXPECT_EQ(maxDelay, 5);
    EXPECT_EQ(minBound, 1);
    EXPECT_FALSE(minStrict);
    EXPECT_EQ(maxBound, 5);
    EXPECT_FALSE(maxStrict);

    const double late[] = {0, 6};
    // From 6 only [7, 9] lies ahead, giving 7 - 6 = 1 and 9 - 6 = 3. Outputs that the caller does
    // not want may be null.
    ASSERT_TRUE(
        federation.getDelays(late, 2, &minDelay, &maxDelay, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(minDelay, 1);
    EXPECT_EQ(maxDelay, 3);

    const double gone[] = {0, 10};
    EXPECT_FALSE(federation.getDelays(gone, 2, &minDelay, &maxDelay, &minBound, &minStrict, &maxBound,
                                      &maxStrict, nullptr));
    // Failure also writes the maximum: it becomes 0 and does not keep the 3 of the call before.
    EXPECT_EQ(maxDelay, 0);

    // The run starts in the second DBM at 1 and passes at 4 into the first, which never ends. An
    // infinite bound is reported as strict because it is never reached.
    fed_t unbounded = federationOf(2, {makeZone(2, {atLeast(1, 4)}), interval(1, 4)});
    ASSERT_TRUE(unbounded.getDelays(start, 2, &minDelay, &maxDelay, &minBound, &minStrict, &maxBound,
                                    &maxStrict, nullptr));
    EXPECT_EQ(maxDelay, std::numeric_limits<double>::infinity());
    EXPECT_EQ(maxBound, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(maxStrict);

    // A strict upper bound is left just before it is reached.
    fed_t open = federationOf(2, {makeZone(2, {atLeast(1, 1), below(1, 2)})});
    ASSERT_TRUE(open.getDelays(start, 2, &minDelay, &maxDelay, &minBound, &minStrict, &maxBound, &maxStrict,
                               nullptr));
    // The delay has to be usable as it stands, so it is a double slightly under 2, while the bound
    // is still reported as exactly 2 with the strict flag set.
    EXPECT_LT(maxDelay, 2);
    EXPECT_GT(maxDelay, 2 - 1e-5);
    EXPECT_EQ(maxBound, 2);
    EXPECT_TRUE(maxStrict);
}

TEST(Federation, StoppedClocksDoNotLimitTheDelay) {
    // x <= 2 and y <= 5: with x stopped only y's bound is ever reached.
    fed_t federation = federationOf(3, {makeZone(3, {atMost(1, 2), atMost(2, 5)})});
    const double origin[] = {0, 0, 0};
    // Bit i of the mask stands for clock i. With bit 1 set, x stays at 0 during the delay and its
    // bound 2 is not reached, so y gives 5; a null mask stops no clock, and x then ends the delay
    // at 2.
    const uint32_t xStopped = 1u << 1;
    double minDelay = -1, maxDelay = -1;
    ASSERT_TRUE(
        federation.getDelays(origin, 3, &minDelay, &maxDelay, nullptr, nullptr, nullptr, nullptr, &xStopped));
    EXPECT_EQ(minDelay, 0);
    EXPECT_EQ(maxDelay, 5);
    ASSERT_TRUE(
        federation.getDelays(origin, 3, &minDelay, &maxDelay, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(maxDelay, 2);
}

TEST(Federation, DelaysAgreeWithTheOracle) {
    // Federations of random zones of one and two clocks: the minimum is the earliest DBM entry, and
    // every grid valuation met between the minimum and the maximum lies in the federation.
    std::mt19937 random(23);
    using oracle::pointScale;
    for (uint32_t dim : {2u, 3u}) {
        std::vector<oracle::Matrix> zones = oracle::sampleZones(dim, 30, random);
        const std::vector<oracle::Point>& grid = oracle::gridPoints(dim);
        for (int round = 0; round < 60; ++round) {
            const oracle::Matrix& z1 = zones[random() % zones.size()];
            const oracle::Matrix& z2 = zones[random() % zones.size()];
            const oracle::Matrix& z3 = zones[random() % zones.size()];
            fed_t federation = federationOf(dim, {Zone(z1), Zone(z2), Zone(z3)});
            // Grid points hold whole numbers in units of 1 / pointScale. Dividing gives the clock
            // values that the federation takes, while the oracle works on the integers.
            const oracle::Point& point = grid[random() % grid.size()];
            std::vector<double> v(dim);
            for (uint32_t i = 1; i < dim; ++i)
                v[i] = double(point[i]) / pointScale;

            double minDelay = -1, maxDelay = -1, single = -1;
            bool found = federation.getDelays(v.data(), dim, &minDelay, &maxDelay, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
            // The expected minimum is found by asking each DBM alone and keeping the smallest
            // answer. Infinity as the start lets the first answer win.
            double earliest = std::numeric_limits<double>::infinity();
            for (const matrix_t& zone : federation) {
                if (zone.getMinDelay(v.data(), dim, &single, nullptr, nullptr, nullptr) &&
                    single < earliest) {
                    earliest = single;
                }
            }
            // Letting time pass raises all clocks at the same rate, so the direction is 1 for each
            // clock and 0 for the reference.
            oracle::Point up{};
            for (uint32_t i = 1; i < dim; ++i)
                up[i] = 1;
            bool reachable = false;
            for (const oracle::Matrix& zone : {z1, z2, z3})
                reachable |= oracle::existsAlong(zone, dim, point, up, 0);
            // The oracle decides by itself whether any of the three zones is met on the way up, so
            // a missed entry and an invented one both fail here.
            ASSERT_EQ(found, reachable);
            if (!found) continue;
            EXPECT_EQ(minDelay, earliest);
            EXPECT_GE(maxDelay, minDelay);
            for (int32_t quarter = 0; quarter <= 4 * 4 * oracle::gridLimit(dim); ++quarter) {
                double delay = double(quarter) / pointScale;
                // Both ends are left out because a bound may be strict, in which case the end
                // point itself need not lie in a zone.
                if (delay <= minDelay || delay >= maxDelay) continue;
                // The shift is added in the integer units of the grid, so the oracle tests the
                // exact point without rounding.
                oracle::Point later = point;
                for (uint32_t i = 1; i < dim; ++i)
                    later[i] += quarter;
                bool inside = false;
                for (const oracle::Matrix& zone : {z1, z2, z3})
                    inside |= oracle::contains(zone, dim, later);
                EXPECT_TRUE(inside) << "delay " << delay << " in (" << minDelay << ", " << maxDelay << ")";
            }
        }
    }
}

}  // namespace
}  // namespace dbm
