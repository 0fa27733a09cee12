// Clock bounds collected from constraints: the raise rule, simple constraints of each shape, clock
// expressions with bound ranges, supremum clocks, merging and the transfer through clock copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/extrapolation_info.h"
#include "support/recording_state.h"

namespace {

using Bounds = std::map<uint32_t, int32_t>;
using Constraints = std::vector<dbm::ClockConstraint>;

// Copies the differences into a vector in their iteration order, so the expected lists must follow
// that order too: by i, then j, then raw bound.
Constraints differencesOf(const ExtrapolationInfo& info) {
    return Constraints(info.getDifferences().begin(), info.getDifferences().end());
}

// Feeds the constraint xi - xj with a raw bound through the visitor. A raw bound is twice the
// value, plus one when it is not strict: <= 3 is 7, < 0 is 0 and <= 0 is 1.
void visitSimple(ExtrapolationInfo& info, uint32_t i, uint32_t j, dbm::RawBound bound) {
    ExpressionHandle constraint(new SimpleConstraintExpr(dbm::ClockConstraint{i, j, bound}));
    constraint->accept(info);
}

// Builds a clock expression for the clocks xs minus the clocks ys, whose bound lies between lo and
// hi. The three operand expressions are plain zeros, so the expected results come from the sets,
// the range and the strict flag.
void visitTerm(ExtrapolationInfo& info, Expression::IndexSet xs, Expression::IndexSet ys, int32_t lo,
               int32_t hi, bool strict) {
    ExpressionHandle zero(new Constant(0));
    ExpressionHandle clockExpr(new ClockExpr(ClockExpr::Term(zero, zero, zero, strict, xs, ys, lo, hi, {})));
    clockExpr->accept(info);
}

TEST(ExtrapolationInfo, CollectsBoundsAndDifferences) {
    struct Case {
        const char* name;
        // Acts on a new info, so the expected maps hold the starting entry of clock 0 plus
        // whatever the case adds.
        std::function<void(ExtrapolationInfo&)> apply;
        Bounds lower;
        Bounds upper;
        Constraints differences;
    };
    // For xi - xj with bound c, clock i is raised to c and clock j to -c, in both maps, and a
    // negative value makes no entry: x1 - x2 <= 3 gives clock 1 a 3 and clock 2 nothing. Against
    // clock 0 one map is touched, the upper for x1 <= 4 and the lower for x2 > 0, and no
    // difference is recorded.
    const Case cases[] = {
        {"new info", [](ExtrapolationInfo&) {}, {{0, 0}}, {{0, 0}}, {}},
        {"minus infinity makes no entry",
         [](ExtrapolationInfo& info) { EXPECT_FALSE(info.updateLowerBound(3, -1073741823)); },
         {{0, 0}},
         {{0, 0}},
         {}},
        {"the least real bound makes one",
         [](ExtrapolationInfo& info) { EXPECT_TRUE(info.updateLowerBound(3, -1073741822)); },
         {{0, 0}, {3, -1073741822}},
         {{0, 0}},
         {}},
        {"a bound only rises",
         [](ExtrapolationInfo& info) {
             // The return value tells whether the bound changed, so the lower 4 after 5 reports
             // false and leaves 5.
             EXPECT_TRUE(info.updateUpperBound(2, 5));
             EXPECT_FALSE(info.updateUpperBound(2, 4));
         },
         {{0, 0}},
         {{0, 0}, {2, 5}},
         {}},
        {"x1 - x2 < 0 bounds both clocks by 0",
         [](ExtrapolationInfo& info) { visitSimple(info, 1, 2, 0); },
         {{0, 0}, {1, 0}, {2, 0}},
         {{0, 0}, {1, 0}, {2, 0}},
         {{1, 2, 0}}},
        {"x1 - x2 <= 3",
         [](ExtrapolationInfo& info) { visitSimple(info, 1, 2, dbm::lessEqual(3)); },
         {{0, 0}, {1, 3}},
         {{0, 0}, {1, 3}},
         {{1, 2, 7}}},
        {"x1 <= -1 changes nothing",
         [](ExtrapolationInfo& info) { visitSimple(info, 1, 0, dbm::lessEqual(-1)); },
         {{0, 0}},
         {{0, 0}},
         {}},
        {"x2 > 0",
         [](ExtrapolationInfo& info) { visitSimple(info, 0, 2, 0); },
         {{0, 0}, {2, 0}},
         {{0, 0}},
         {}},
        {"x2 >= 0 changes nothing",
         [](ExtrapolationInfo& info) { visitSimple(info, 0, 2, 1); },
         {{0, 0}},
         {{0, 0}},
         {}},
        {"x1 <= 4",
         [](ExtrapolationInfo& info) { visitSimple(info, 1, 0, dbm::lessEqual(4)); },
         {{0, 0}},
         {{0, 0}, {1, 4}},
         {}},
        {"x1 - x1 says nothing",
         [](ExtrapolationInfo& info) { visitSimple(info, 1, 1, dbm::lessEqual(4)); },
         {{0, 0}},
         {{0, 0}},
         {}},
        {"term over clocks {1,2} - {2}, bound 1..2",
         [](ExtrapolationInfo& info) {
             // Clock 2 stands on both sides, and its pairing with itself records no difference.
             // The pair 1, 2 gets one difference per bound value, <= 1 as 3 and <= 2 as 5. Both
             // clocks on the left rise to the upper end, 2.
             visitTerm(info, {1, 2}, {2}, 1, 2, false);
         },
         {{0, 0}, {1, 2}, {2, 2}},
         {{0, 0}, {1, 2}, {2, 2}},
         {{1, 2, 3}, {1, 2, 5}}},
        {"term over clocks {1,2} - {2}, bound -1..0",
         [](ExtrapolationInfo& info) {
             // Here the negations are recorded as well: x1 - x2 <= -1 turns into x2 - x1 < 1, raw
             // 2, and x1 - x2 <= 0 into x2 - x1 < 0, raw 0. Clock 2 gets 1 from the lower end -1,
             // clock 1 gets 0 from the upper end.
             visitTerm(info, {1, 2}, {2}, -1, 0, false);
         },
         {{0, 0}, {1, 0}, {2, 1}},
         {{0, 0}, {1, 0}, {2, 1}},
         {{1, 2, -1}, {1, 2, 1}, {2, 1, 0}, {2, 1, 2}}},
        {"upper-bound term",
         [](ExtrapolationInfo& info) { visitTerm(info, {3}, {}, 2, 6, false); },
         {{0, 0}},
         {{0, 0}, {3, 6}},
         {}},
        {"strict lower-bound term",
         [](ExtrapolationInfo& info) { visitTerm(info, {}, {3}, -4, 0, true); },
         {{0, 0}, {3, 4}},
         {{0, 0}},
         {}},
        {"empty bound range records no difference",
         [](ExtrapolationInfo& info) { visitTerm(info, {1}, {2}, 3, 2, false); },
         {{0, 0}, {1, 3}},
         {{0, 0}, {1, 3}},
         {}},
        {"supremum clocks get infinity where unbounded",
         [](ExtrapolationInfo& info) {
             // Clock 1 has an upper bound before the supremum is visited, so its upper stays 5,
             // while its missing lower bound and both bounds of clock 2 become infinity.
             info.updateUpperBound(1, 5);
             ExpressionHandle sup(new ClockSupExpr(ExpressionHandle(new Constant(1)), {1, 2}));
             sup->accept(info);
         },
         {{0, 0}, {1, 1073741823}, {2, 1073741823}},
         {{0, 0}, {1, 5}, {2, 1073741823}},
         {}},
    };
    for (const Case& c : cases) {
        ExtrapolationInfo info;
        c.apply(info);
        EXPECT_EQ(info.getLower(), c.lower) << c.name;
        EXPECT_EQ(info.getUpper(), c.upper) << c.name;
        EXPECT_EQ(differencesOf(info), c.differences) << c.name;
    }
}

// Both infos get the same bounds and the same difference, so equality must return once b has
// caught up with a.
TEST(ExtrapolationInfo, NewInfosAreEqualAndDifferencesCount) {
    ExtrapolationInfo a;
    ExtrapolationInfo b;
    EXPECT_TRUE(a == b);
    visitSimple(a, 1, 2, 0);
    EXPECT_FALSE(a == b);
    visitSimple(b, 1, 2, 0);
    EXPECT_TRUE(a == b);
}

TEST(ExtrapolationInfo, MergeExceptSkipsTheClocksBoundsButTakesEveryDifference) {
    ExtrapolationInfo target;
    target.updateUpperBound(1, 5);
    target.updateLowerBound(2, 3);
    // Besides recording the difference, this raises clock 1's lower bound to 3; its upper bound
    // stays at the larger 5.
    visitSimple(target, 1, 2, dbm::lessEqual(3));
    ExtrapolationInfo source;
    // Despite the names, source is the info that changes and target is only read. Clock 1's bounds
    // are held back, but the difference arrives although it names clock 1.
    EXPECT_TRUE(source.mergeExcept(target, {1}));
    EXPECT_EQ(source.getUpper(), (Bounds{{0, 0}}));
    EXPECT_EQ(source.getLower(), (Bounds{{0, 0}, {2, 3}}));
    EXPECT_EQ(differencesOf(source), (Constraints{{1, 2, 7}}));
    EXPECT_FALSE(source.mergeExcept(target, {1})) << "nothing new the second time";
    // Without the exception clock 1's bounds are still new to source, so this reports a change.
    EXPECT_TRUE(source.merge(target));
    EXPECT_EQ(source.getUpper(), (Bounds{{0, 0}, {1, 5}}));
}

TEST(ExtrapolationInfo, TransferBoundsCarriesWrittenClocksBoundsToTheReadOnes) {
    ExtrapolationInfo from;
    from.updateUpperBound(1, 5);
    from.updateLowerBound(1, 2);
    from.updateUpperBound(3, 9);
    // Also lifts clock 1's lower bound from 2 to 4, while its upper bound of 5 stands.
    visitSimple(from, 1, 3, dbm::lessEqual(4));
    visitSimple(from, 3, 1, dbm::lessEqual(6));
    // With no clock read there is nowhere to carry the bounds, and the result equals a new info.
    const ExtrapolationInfo none = ExtrapolationInfo::transferBounds(from, {1}, {});
    EXPECT_TRUE(none == ExtrapolationInfo());
    const ExtrapolationInfo moved = ExtrapolationInfo::transferBounds(from, {1}, {2});
    EXPECT_EQ(moved.getUpper(), (Bounds{{0, 0}, {2, 5}}));
    EXPECT_EQ(moved.getLower(), (Bounds{{0, 0}, {2, 4}})) << "x1 - x3 <= 4 raised clock 1 to 4";
    // Clock 2 takes clock 1's place on either side, and clock 3, which is not written, stays as
    // the other end. The raw bounds 9 and 13 are <= 4 and <= 6.
    EXPECT_EQ(differencesOf(moved), (Constraints{{2, 3, 9}, {3, 2, 13}}));
    const ExtrapolationInfo both = ExtrapolationInfo::transferBounds(from, {1, 3}, {4, 5});
    // Each written clock is replaced by each read one. Of the four pairs per difference, 4-4 and
    // 5-5 compare a clock with itself and drop out, which leaves two for each raw bound.
    EXPECT_EQ(differencesOf(both), (Constraints{{4, 5, 9}, {4, 5, 13}, {5, 4, 9}, {5, 4, 13}}));
}

TEST(ExtrapolationInfo, CopiesCarryBoundsToTheirSourcesAlongChainsAndCycles) {
    // z = y and y = x: z's bounds reach x through y; x = w and w = x (a cycle) end at a fixed point.
    ExtrapolationInfo info;
    info.updateUpperBound(3, 5);
    info.updateLowerBound(3, 7);
    visitSimple(info, 3, 4, dbm::lessEqual(2));
    // A copy names the written clock first and its source second, and bounds flow from the first
    // to the second. The copy 2 from 1 stands before 3 from 2, so a single pass in list order
    // would not bring clock 3's bounds to clock 1; the closure has to repeat until nothing
    // changes.
    const std::vector<ClockCopy> copies{{2, 1}, {3, 2}, {1, 5}, {5, 1}};
    EXPECT_TRUE(info.closeUnderCopies(copies));
    for (const uint32_t clock : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(clock);
        EXPECT_EQ(5, info.getUpper().at(clock));
        EXPECT_GE(info.getLower().at(clock), 7);
    }
    EXPECT_EQ(0u, info.getUpper().count(4)) << "the other side of a difference is no copy";
    const Constraints differences = differencesOf(info);
    for (const uint32_t clock : {1u, 2u, 3u, 5u})
        EXPECT_TRUE(std::any_of(differences.begin(), differences.end(),
                                [clock](const dbm::ClockConstraint& difference) {
                                    // The copied clock is replaced on its side of the difference,
                                    // while clock 4 and the bound <= 2 are kept.
                                    return difference.i == clock && difference.j == 4 &&
                                           difference.value == dbm::lessEqual(2);
                                }))
            << "the difference of clock " << clock;
    EXPECT_FALSE(info.closeUnderCopies(copies)) << "closed already";
    EXPECT_FALSE(info.closeUnderCopies({})) << "no copies, nothing changes";
}

}  // namespace
