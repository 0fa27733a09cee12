// The deadlock predicate and its negation over one process P with clocks t(0) and x, run through
// the small stand-in stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/deadlock_expressions.h"
#include "runtime/deadlock_helper.h"
#include "runtime/symbolic_state.h"
#include "support/fake_stages.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;
using dbm::lessThan;

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// x_i - x_j <= bound.
ExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound) {
    // The difference is taken as clock i minus clock j, so a lower bound on x puts t(0) first:
    // clockBound(0, 1, -5) reads t(0) - x <= -5, which is x >= 5.
    return ExpressionHandle(
        new ClockExpr(ClockExpr::Term(constant(i), constant(j), constant(bound), false, {}, {}, 0, 0, {})));
}

// clock := 0.
class ResetClock : public TrivialExpression {
  public:
    explicit ResetClock(Variable* clock) : clock(clock) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        clock->setValue(state, 0);
        return 1;
    }

  private:
    Variable* clock;
};

// lower <= x and x <= upper (or x < upper when strict), over t(0) and x.
dbm::fed_t xBetween(int32_t lower, int32_t upper, bool strictUpper = false) {
    dbm::fed_t zone(2);
    // A new fed_t(2) is empty, which the expected results below rely on, and constraining an empty
    // zone leaves it empty. setInit first opens it to all non-negative clock values.
    zone.setInit();
    dbm::constrain(zone, 0, 1, lessEqual(-lower));
    // With strictUpper, (0, 5, true) gives 0 <= x < 5, exactly what is left of 0 <= x <= 10 once x
    // >= 5 is taken away.
    dbm::constrain(zone, 1, 0, strictUpper ? lessThan(upper) : lessEqual(upper));
    return zone;
}

// Each test calls build before it makes an expression or a state, because build creates the system
// and registers the stages. Expressions get the raw system pointer, so they must be made anew
// after another build.
class DeadlockExpressionsTest : public ::testing::Test {
  protected:
    // P has locations a (committed when asked) and b, and the given edges from a to b: each with the
    // clock guard x >= bound, or none for a negative bound.
    void build(const std::vector<int32_t>& guardBounds, bool committed = false, bool resetX = false,
               bool xStoppedInA = false) {
        system = SystemHandle(new System());
        system->reserveLocations(2);
        // t(0) has to be added first: the guards and zones here use index 0 for it and index 1 for
        // x.
        system->addClock("t(0)", 0, false);
        Variable* x = system->addClock("x", 0, false);
        ProcessBuilder p(*system, "P", {"a", "b"}, false, committed ? "c" : "");
        for (int32_t bound : guardBounds) {
            Edge& edge = p.addEdge(0, 1);
            // A bound of -1 leaves the edge without any guard. Otherwise the constant 1 keeps the
            // part without clocks true, so that the clock bound alone decides whether the edge is
            // enabled.
            if (bound >= 0) edge.setGuard(constant(1), clockBound(0, 1, -bound), "x >= bound");
            if (resetX) edge.setAssignment(ExpressionHandle(new ResetClock(x)), "x = 0");
        }
        if (xStoppedInA) {
            p.locations[0]->addClockRate(constant(1), ExpressionHandle(new DoubleConstant(0)), false);
            system->hasClockRates = true;
        }
        p.finish();
        // The handles are copied because the builder goes away with this call. They keep the order
        // of guardBounds, so edges[1] belongs to the second bound.
        edges = p.edges;
        system->finaliseProcesses();
        registerFakeStages(*configuration);
        // The record is static and outlives a single build, so transitions examined earlier would
        // otherwise show up in later checks.
        FakeSuccessorFilter::examined.clear();
    }

    // evaluate changes the zone in place, so each evaluation needs a fresh state or a clone. The
    // caller ends its use of the returned state with release().
    SymbolicState* stateWithZone(const dbm::fed_t& zone) {
        SymbolicState* state = system->createInitialSymbolicState(nullptr);
        state->getZone() = zone;
        return state;
    }

    FilterConfigurationHandle configuration{new FilterConfiguration()};
    SystemHandle system;
    std::vector<EdgeHandle> edges;
};

TEST_F(DeadlockExpressionsTest, DeadlockedPartOfTheZoneForEachKindOfState) {
    struct Case {
        const char* what;
        std::vector<int32_t> guardBounds;
        bool committed;
        dbm::fed_t deadlocked;
    };
    // With bound 5, x = 3 can wait until 5 unless the location is committed, so only the committed
    // case keeps 0 <= x < 5. With bound 12 nothing in 0..10 meets the guard, and waiting beyond
    // the zone does not count, so the whole zone stays deadlocked whether committed or not.
    const std::vector<Case> cases = {
        {"no enabled transition: the whole zone", {}, false, xBetween(0, 10)},
        {"an unguarded edge: nothing", {5, -1, 7}, false, dbm::fed_t(2)},
        {"committed, x >= 5: no past is taken", {5}, true, xBetween(0, 5, true)},
        {"not committed, x >= 5: the past covers the zone", {5}, false, dbm::fed_t(2)},
        {"a guard no valuation of the zone meets", {12}, false, xBetween(0, 10)},
        {"committed, a guard no valuation of the zone meets", {12}, true, xBetween(0, 10)},
    };
    for (const Case& c : cases) {
        build(c.guardBounds, c.committed);
        DeadlockExpr deadlock(*configuration, system.get());
        SymbolicState* state = stateWithZone(xBetween(0, 10));
        // The result tells whether anything is left, 1 or 0, while the deadlocked part itself
        // replaces the state's zone.
        EXPECT_EQ(deadlock.evaluate(*state), c.deadlocked.isEmpty() ? 0 : 1) << c.what;
        EXPECT_EQ(state->getZone().relation(c.deadlocked), dbm::Equal) << c.what;
        state->release();
    }
}

TEST_F(DeadlockExpressionsTest, AnEdgeWithoutClockGuardStopsTheExaminationAtOnce) {
    // Unguarded edges come first; once the zone is used up the third transition is never passed on.
    build({5, -1, 7});
    DeadlockExpr deadlock(*configuration, system.get());
    SymbolicState* state = stateWithZone(xBetween(0, 10));
    EXPECT_EQ(deadlock.evaluate(*state), 0);
    EXPECT_TRUE(state->getZone().isEmpty());
    const std::vector<const Edge*>& examined = FakeSuccessorFilter::examined;
    ASSERT_FALSE(examined.empty());
    // Second in build order yet examined first: without a clock guard the edge is enabled in all
    // of 0 <= x <= 10, which empties the zone in one step.
    EXPECT_EQ(examined.front(), edges[1].get());
    EXPECT_EQ(std::count(examined.begin(), examined.end(), edges[2].get()), 0);
    state->release();
}

TEST_F(DeadlockExpressionsTest, AClockTheSourceStopsKeepsItsValueInThePast) {
    // x stands still in a, so waiting never brings x below 5 up to the guard x >= 5.
    build({5}, false, false, true);
    DeadlockExpr deadlock(*configuration, system.get());
    SymbolicState* state = stateWithZone(xBetween(0, 10));
    EXPECT_EQ(deadlock.evaluate(*state), 1);
    // With x running, the same guard leaves nothing, as waiting takes x = 3 to 5. At rate 0 the
    // outcome is that of the committed location.
    EXPECT_EQ(state->getZone().relation(xBetween(0, 5, true)), dbm::Equal);
    state->release();
}

TEST_F(DeadlockExpressionsTest, TheExpressionIsReusedForManyStates) {
    build({5}, true);
    DeadlockExpr deadlock(*configuration, system.get());
    // Two zones alternate on one expression; 6 <= x <= 10 meets the guard everywhere, hence 0.
    // Anything kept from one evaluation to the next would alter a later round.
    for (int round = 0; round < 3; ++round) {
        SymbolicState* wide = stateWithZone(xBetween(0, 10));
        EXPECT_EQ(deadlock.evaluate(*wide), 1);
        EXPECT_EQ(wide->getZone().relation(xBetween(0, 5, true)), dbm::Equal) << round;
        wide->release();
        SymbolicState* late = stateWithZone(xBetween(6, 10));
        EXPECT_EQ(deadlock.evaluate(*late), 0) << round;
        late->release();
    }
}

TEST_F(DeadlockExpressionsTest, NotDeadlockKeepsTheEnabledPartInsideTheStatesZone) {
    // Committed, guard x >= 5 with reset x := 0: stepping back frees x, so the enabled part x >= 5
    // reaches beyond the zone 0 <= x <= 10 and is cut back to it.
    build({5}, true, true);
    NotDeadlockExpr notDeadlock(*configuration, system.get());
    DeadlockExpr deadlock(*configuration, system.get());
    SymbolicState* state = stateWithZone(xBetween(0, 10));
    // The clone is taken before the first evaluation, since that replaces the state's zone with
    // its enabled part.
    SymbolicState* copy = state->clone();
    EXPECT_EQ(notDeadlock.evaluate(*state), 1);
    EXPECT_EQ(state->getZone().relation(xBetween(5, 10)), dbm::Equal);
    EXPECT_EQ(deadlock.evaluate(*copy), 1);
    EXPECT_EQ(copy->getZone().relation(xBetween(0, 5, true)), dbm::Equal) << "the two parts split the zone";
    state->release();
    copy->release();

    SymbolicState* stuck = stateWithZone(xBetween(0, 4));
    EXPECT_EQ(notDeadlock.evaluate(*stuck), 0);
    EXPECT_TRUE(stuck->getZone().isEmpty());
    stuck->release();
}

TEST_F(DeadlockExpressionsTest, NegatingTwiceGivesADeadlockOnTheSameConfigurationAndSystem) {
    build({5});
    ExpressionHandle deadlock(new DeadlockExpr(*configuration, system.get()));
    ExpressionHandle negated = deadlock->negate();
    auto* notDeadlock = dynamic_cast<NotDeadlockExpr*>(negated.get());
    ASSERT_NE(notDeadlock, nullptr);
    EXPECT_EQ(&notDeadlock->getConfiguration(), configuration.get());
    EXPECT_EQ(notDeadlock->getSystem(), system.get());
    ExpressionHandle twice = negated->negate();
    auto* again = dynamic_cast<DeadlockExpr*>(twice.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(&again->getConfiguration(), configuration.get());
    EXPECT_EQ(again->getSystem(), system.get());
    EXPECT_FALSE(again->isTrivial());
    EXPECT_FALSE(again->isConvex());
    EXPECT_THROW(again->normalise(), Bug);
    EXPECT_THROW(notDeadlock->normalise(), Bug);
}

TEST_F(DeadlockExpressionsTest, AMissingTransitionOrCopyStageIsABug) {
    build({5});
    for (const char* missing : {"transition-filter", "copy-filter"}) {
        // A fresh configuration for each round leaves exactly one stage out at a time. The
        // constructor itself throws, so a missing stage shows before any state is evaluated.
        FilterConfigurationHandle incomplete(new FilterConfiguration());
        registerFakeStages(*incomplete);
        incomplete->erase(missing);
        EXPECT_THROW(DeadlockExpr(*incomplete, system.get()), Bug) << missing;
    }
}

TEST_F(DeadlockExpressionsTest, WithoutSuccessorStageTheCopiesGoStraightToTheZoneCollection) {
    // No stage applies the guard forwards; stepping back still does.
    build({5}, true);
    FilterConfigurationHandle plain(new FilterConfiguration());
    // The false leaves the successor stage out, which the empty record at the end confirms.
    registerFakeStages(*plain, false);
    DeadlockExpr deadlock(*plain, system.get());
    SymbolicState* state = stateWithZone(xBetween(0, 10));
    EXPECT_EQ(deadlock.evaluate(*state), 1);
    EXPECT_EQ(state->getZone().relation(xBetween(0, 5, true)), dbm::Equal);
    EXPECT_TRUE(FakeSuccessorFilter::examined.empty());
    state->release();
}

}  // namespace
