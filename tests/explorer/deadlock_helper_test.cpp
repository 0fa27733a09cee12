// The deadlock predicate and its negation run through the real transition, copy and successor stages,
// as the model checker's configuration wires them: the same cases as with the stand-in stages, plus
// synchronisations, which only the real stages enumerate.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "runtime/channel_registry.h"
#include "runtime/deadlock_expressions.h"
#include "runtime/runtime_errors.h"
#include "support/successor_chain.h"

namespace {

// Evaluates the deadlock expressions on initial states of small hand-built systems and compares
// the zone they leave behind with the expected one. An evaluation returns 1 or 0 and narrows the
// zone of the state it is given, so each evaluation gets a new state, which the test still owns
// and releases. Where the state pool is checked, the expression lives in an inner scope, so that
// it is destroyed before the states are counted.
class DeadlockHelperTest : public SuccessorChainFixture {
  protected:
    // P has locations a (committed when asked) and b, and the given edges from a to b: each with the
    // clock guard x >= bound, or none for a negative bound.
    void build(const std::vector<int32_t>& guardBounds, bool committed = false, bool resetX = false,
               bool xStoppedInA = false) {
        beginSystem(2);
        ProcessBuilder p(*system, "P", {"a", "b"}, false, committed ? "c" : "");
        for (int32_t bound : guardBounds) {
            Edge& edge = p.addEdge(0, 1);
            if (bound >= 0) edge.setGuard(constant(1), clockAtLeast(bound), "x >= bound");
            if (resetX) edge.setAssignment(assign(clockX, 0), "x = 0");
        }
        if (xStoppedInA) {
            // A rate of 0 stops x while P stays in a, so waiting there cannot bring x up to a
            // guard's bound.
            p.locations[0]->addClockRate(constant(1), ExpressionHandle(new DoubleConstant(0)), false);
            system->hasClockRates = true;
        }
        p.finish();
        finishSystem();
    }
};

TEST_F(DeadlockHelperTest, DeadlockedPartOfTheZoneForEachKindOfState) {
    struct Case {
        const char* what;
        std::vector<int32_t> guardBounds;
        bool committed;
        bool xStopped;
        dbm::fed_t deadlocked;
    };
    // The zone is 0 <= x <= 10 throughout. With x >= 5, a plain location can wait from any smaller
    // x until 5, so nothing is deadlocked, while a committed one cannot wait and keeps 0 <= x < 5.
    // With x >= 12 the guard is never met inside the zone, and the whole zone counts as
    // deadlocked: time beyond its upper bound of 10 is not considered.
    const std::vector<Case> cases = {
        {"no enabled transition: the whole zone", {}, false, false, xBetween(0, 10)},
        {"an unguarded edge: nothing", {5, -1, 7}, false, false, dbm::fed_t(2)},
        {"committed, x >= 5: no past is taken", {5}, true, false, xBetween(0, 5, true)},
        {"not committed, x >= 5: the past covers the zone", {5}, false, false, dbm::fed_t(2)},
        {"a guard no valuation of the zone meets", {12}, false, false, xBetween(0, 10)},
        {"committed, a guard no valuation of the zone meets", {12}, true, false, xBetween(0, 10)},
        {"x stopped in the source: waiting does not reach x >= 5", {5}, false, true, xBetween(0, 5, true)},
    };
    for (const Case& c : cases) {
        build(c.guardBounds, c.committed, false, c.xStopped);
        {
            DeadlockExpr deadlock(*configuration, system.get());
            // The second round repeats the evaluation with the same expression and a new state, so
            // anything carried over from the first would change the result.
            for (int round = 0; round < 2; ++round) {
                SymbolicState* state = initialState(xBetween(0, 10));
                EXPECT_EQ(deadlock.evaluate(*state), c.deadlocked.isEmpty() ? 0 : 1) << c.what;
                EXPECT_EQ(state->getZone().relation(c.deadlocked), dbm::Equal) << c.what;
                state->release();
            }
        }
        expectPoolBalanced(c.what);
    }
}

TEST_F(DeadlockHelperTest, NotDeadlockKeepsTheEnabledPartInsideTheStatesZone) {
    // Committed, so that no past widens the enabled part, and with x reset on the edge. The result
    // must still be given in the values x has before the step, 5 to 10, and not in the target's x
    // = 0.
    build({5}, true, true);
    NotDeadlockExpr notDeadlock(*configuration, system.get());
    SymbolicState* state = initialState(xBetween(0, 10));
    EXPECT_EQ(notDeadlock.evaluate(*state), 1);
    EXPECT_EQ(state->getZone().relation(xBetween(5, 10)), dbm::Equal);
    state->release();
    // This zone ends at 4, below the guard's bound of 5, so no part of it is enabled and the
    // result is 0.
    SymbolicState* stuck = initialState(xBetween(0, 4));
    EXPECT_EQ(notDeadlock.evaluate(*stuck), 0);
    stuck->release();
}

TEST_F(DeadlockHelperTest, HandshakeAndBroadcastPartnersCountAsEnabledTransitions) {
    // P: a -x>=5, c!-> b; Q (committed): q -c?, x<=7-> q and q -x<=1, d!-> q on broadcast d without
    // receivers.
    const int32_t c = ChannelRegistry::add(false, false, "c");
    const int32_t d = ChannelRegistry::add(false, true, "d");
    // The first round has the handshake alone, and the second adds the broadcast, which Q can send
    // although nobody receives it.
    for (bool withBroadcast : {false, true}) {
        beginSystem(3);
        ProcessBuilder p(*system, "P", {"a", "b"});
        p.addEdge(0, 1, {c}).setGuard(constant(1), clockAtLeast(5), "x >= 5");
        p.finish();
        ProcessBuilder q(*system, "Q", {"q"}, false, "c");
        q.addEdge(0, 0, {-c}).setGuard(constant(1), clockAtMost(7), "x <= 7");
        if (withBroadcast) q.addEdge(0, 0, {d}).setGuard(constant(1), clockAtMost(1), "x <= 1");
        q.finish();
        finishSystem();
        {
            DeadlockExpr deadlock(*configuration, system.get());
            SymbolicState* state = initialState(xBetween(0, 10));
            EXPECT_EQ(deadlock.evaluate(*state), 1);
            // Committed, so no past: enabled where 5 <= x <= 7 (and x <= 1 by the broadcast).
            dbm::fed_t expected = xBetween(0, 5, true);
            dbm::fed_t late = xBetween(7, 10);
            // Reads 0 - x < -7, that is x > 7. It cuts off the point x = 7, where the handshake is
            // still enabled.
            dbm::constrain(late, 0, 1, dbm::lessThan(-7));
            expected |= late;
            // Leaves 1 < x < 5 and 7 < x <= 10, since the broadcast is enabled up to and including
            // x = 1.
            if (withBroadcast) expected -= xBetween(0, 1);
            // The expected set consists of two separate ranges, so it is compared with the exact
            // relation between federations.
            EXPECT_EQ(dbm::exactRelation(state->getZone(), expected), dbm::Equal) << withBroadcast;
            state->release();
        }
        expectPoolBalanced("after the synchronisations");
    }
}

TEST_F(DeadlockHelperTest, AFailingGuardLeavesTheStateToItsOwner) {
    beginSystem(2);
    // The variable is already set in the initial state, so the edge's guard throws as soon as it
    // is evaluated.
    Variable* fail = system->addStateVariable("fail", 0, 1, 1, false);
    ProcessBuilder p(*system, "P", {"a", "b"});
    p.addEdge(0, 1).setGuard(failingWhenSet(fail), constant(1), "boom");
    p.finish();
    finishSystem();
    {
        DeadlockExpr deadlock(*configuration, system.get());
        SymbolicState* state = initialState(xBetween(0, 10));
        EXPECT_THROW(deadlock.evaluate(*state), CannotEvaluateExpression);
        // The exception passes through evaluate without taking the state along: the test still
        // holds its reference and releases it once. The pool check below then shows that the
        // interrupted stages kept no state of their own.
        state->release();
    }
    expectPoolBalanced("after the failing guard");
}

}  // namespace
