// The delay stage on small compiled models: which process moves next, after how much time, and what
// the owner is told. Random draws come from seeded sources; statistical bounds allow more than five
// standard errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::clockValue;
using statistical_testing::DelayChain;
using statistical_testing::locationName;
using statistical_testing::setClock;
using statistical_testing::SimulationModel;
using statistical_testing::TransitionChain;

namespace {

// Drives the delay stage one put at a time on tiny models and reads back what it reported. A test
// builds a SimulationModel, hangs a DelayChain on its system, may set clocks or stage properties,
// and puts a state; the put advances that state in place. The results are then spread over the
// chain: lastDelay, the successor handed on (process, urgent, count), the query sink's count, and
// the error flag with its feedback text. Flags and counts on a chain outlive a single put, so
// tests that put again reset them or expect the running total.
constexpr double infinity = std::numeric_limits<double>::infinity();

// One process P in l0 (with the given labels) and one edge l0 -> l1 (with the given labels).
std::string oneEdge(const std::string& declarations, const compiler_testing::Labels& locationLabels,
                    const compiler_testing::Labels& edgeLabels) {
    // Process P has index 0, and l1 carries no labels, so what a test observes comes from l0 and
    // the edge alone. Empty label lists give a plain location or an unguarded edge.
    return nta(declarations,
               templ("P", "", "",
                     location("l0", locationLabels) + location("l1") + init("l0") +
                         transition("l0", "l1", edgeLabels)),
               "system P;");
}

TEST(ConcreteDelayTest, ExponentialRateTwoGivesMeanDelayOneHalf) {
    base::RandomGenerator::setSeed(7);
    SimulationModel model(oneEdge("", {{"exponentialrate", "2"}}, {}));
    DelayChain chain(model.system());
    auto state = model.initialState();
    constexpr int draws = 100000;
    double sum = 0;
    for (int draw = 0; draw < draws; ++draw) {
        // A process keeps its remaining delay until it moves, and here nothing moves it. Without
        // the clearing, the second put would find a remainder of 0 and the mean would collapse.
        chain.delay.clearStoredDelays();
        ASSERT_TRUE(chain.delay.put(state.get()));
        sum += chain.lastDelay;
    }
    EXPECT_EQ(0, chain.successors.process);
    EXPECT_FALSE(chain.successors.urgent);
    // Standard error 0.5 / sqrt(10^5) = 0.0016.
    EXPECT_NEAR(0.5, sum / draws, 0.01);
}

// The guard opens at x = 2 and the invariant closes at x = 10, so from x = 0 the delay is uniform
// over a stretch 8 wide with mean (2 + 10) / 2 = 6.
TEST(ConcreteDelayTest, InvariantBoundAndGuardGiveUniformDelay) {
    base::RandomGenerator::setSeed(11);
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 10"}}, {{"guard", "x >= 2"}}));
    DelayChain chain(model.system());
    constexpr int draws = 20000;
    double sum = 0;
    double smallest = infinity;
    double largest = 0;
    for (int draw = 0; draw < draws; ++draw) {
        // A put moves x, so a reused state would shift the window: from x = 6 the delay would
        // range over 0 to 4 instead of 2 to 10.
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get()));
        // x starts at 0 and runs at rate one, so its new value shows that the state has really
        // moved by the reported delay.
        EXPECT_EQ(chain.lastDelay, clockValue(*state, "x"));
        sum += chain.lastDelay;
        smallest = std::min(smallest, chain.lastDelay);
        largest = std::max(largest, chain.lastDelay);
    }
    // The lower end may be drawn and the upper may not, hence the inclusive check here and the
    // strict one after it.
    EXPECT_GE(smallest, 2);
    EXPECT_LT(largest, 10);
    // Standard deviation 8 / sqrt(12) = 2.31, standard error 0.016.
    EXPECT_NEAR(6, sum / draws, 0.1);
}

// The delay stage takes the start of its range from the guard (2) but the end from the invariant
// (10), not from the guard's own upper limit of 3. A draw such as 7 therefore leaves the guard
// false again, and the transition stage finds nothing to fire.
TEST(ConcreteDelayTest, DelayPastTheGuardWindowIsAPureDelay) {
    base::RandomGenerator::setSeed(13);
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 10"}}, {{"guard", "x >= 2 && x <= 3"}}));
    DelayChain chain(model.system());
    TransitionChain transitions(model.system());
    // With the transition stage as sink, one put runs both stages, so the state read afterwards is
    // the result of the whole step and chain.successors sees nothing.
    chain.delay.setSink(&transitions.transitions);
    // One flag per process, and this model has one. The vector belongs to the delay stage; the
    // transition stage gets a pointer to it and clears flags there, so it must have its size
    // before the first put.
    chain.delay.hasStoredDelay().assign(1, false);
    transitions.transitions.setHasStoredDelay(&chain.delay.hasStoredDelay());
    // Seven in eight draws land beyond 3.
    for (int attempt = 0; attempt < 64; ++attempt) {
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get()));
        // A delay between 2 and 3 leaves the guard true, so the edge fires and the attempt says
        // nothing about a pure delay.
        if (chain.lastDelay <= 3) continue;
        EXPECT_EQ("l0", locationName(*state, 0));
        EXPECT_EQ(0, transitions.steps);
        EXPECT_EQ(1, transitions.passed.count);
        EXPECT_GT(clockValue(*state, "x"), 3);
        return;
    }
    FAIL() << "no delay beyond the guard window";
}

// At x = 5 under x <= 5 no time is left, but the unguarded edge can be taken, so the process is
// handed on as urgent and the run is not time-locked.
TEST(ConcreteDelayTest, InvariantAtItsBoundMakesTheProcessUrgent) {
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 5"}}, {}));
    DelayChain chain(model.system());
    auto state = model.initialState();
    setClock(*state, "x", 5);
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(0, chain.successors.process);
    EXPECT_TRUE(chain.successors.urgent);
    EXPECT_EQ(5, clockValue(*state, "x"));
    // An urgent step leaves -1 here. A delay that was drawn or forced but has length zero reads 0
    // instead, as in RaceKeepsTheLosersStoredDelays.
    EXPECT_EQ(-1, chain.lastDelay);
}

std::string committedBesideUrgent(const std::string& committedGuard) {
    // P is process 0 with a single way out under the given guard; Q is process 1 and can always
    // leave. v starts at 0, so "v == 0" enables P's edge and "v == 1" blocks it for good.
    return nta(
        "int v;",
        templ("P", "", "",
              location("c", {}, "committed") + location("done") + init("c") +
                  transition("c", "done", {{"guard", committedGuard}})) +
            templ("Q", "", "",
                  location("u", {}, "urgent") + location("done") + init("u") + transition("u", "done")),
        "system P, Q;");
}

TEST(ConcreteDelayTest, CommittedProcessBeatsUrgentOne) {
    SimulationModel model(committedBesideUrgent("v == 0"));
    DelayChain chain(model.system());
    // The outcome must not depend on a draw, so no seed is set. If the two processes tied at
    // random, P would win all 20 times with a chance of 2^-20, about one in a million.
    for (int draw = 0; draw < 20; ++draw) {
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get()));
        EXPECT_EQ(0, chain.successors.process);
        EXPECT_TRUE(chain.successors.urgent);
    }
}

// Q's urgent edge is enabled but does not help: while P sits in a committed location the next move
// has to involve P, and P has none.
TEST(ConcreteDelayTest, CommittedProcessWithoutEnabledEdgeIsTimeLocked) {
    SimulationModel model(committedBesideUrgent("v == 1"));
    DelayChain chain(model.system());
    auto state = model.initialState();
    EXPECT_FALSE(chain.delay.put(state.get()));
    EXPECT_EQ(0, chain.successors.count);
    EXPECT_TRUE(chain.error);
    // The text lists locations, clocks and variables in that order; the brackets are empty because
    // the model has no clocks.
    EXPECT_EQ("State\n( P.c Q.u )\n[ ]\nv=0 \nis time-locked.\n", chain.feedback);
}

// No edge ever leaves l0, whose invariant bounds the delay: the run is time-locked at once, with no
// time passed. Stepped dynamics take a time step instead.
TEST(ConcreteDelayTest, AnInvariantWithNoEdgeEverEnabledIsTimeLockedAtOnce) {
    SimulationModel model(nta("clock x;",
                              templ("P", "", "", location("l0", {{"invariant", "x <= 20"}}) + init("l0")),
                              "system P;"));
    DelayChain chain(model.system());
    auto state = model.initialState();
    // The invariant would still allow 16 more time units. That x stays at 4 shows the stage gives
    // up before using them.
    setClock(*state, "x", 4);
    EXPECT_FALSE(chain.delay.put(state.get()));
    EXPECT_TRUE(chain.error);
    EXPECT_EQ(0, chain.successors.count);
    EXPECT_EQ(4, clockValue(*state, "x"));
    EXPECT_NE(std::string::npos, chain.feedback.find("( P.l0 )")) << chain.feedback;
    EXPECT_NE(std::string::npos, chain.feedback.find("is time-locked.")) << chain.feedback;

    // The setting lives on the system, so it is changed only after the exact case has been
    // checked. A second chain is needed because the first one's error flag is already true.
    model.system().queryUsesFPFunctions = true;
    DelayChain stepped(model.system());
    auto steppedState = model.initialState();
    stepped.delay.put(steppedState.get());
    EXPECT_FALSE(stepped.error);
    // x starts at 0 here, and this test sets no DELTATIME, so 0.01 is the step in force without
    // one.
    EXPECT_DOUBLE_EQ(0.01, clockValue(*steppedState, "x"));
}

// R waits in a committed location for a broadcast on `done`; S, in an ordinary location, can send
// it or leave by an internal edge. S committed as well when `senderCommitted`.
std::string committedReceiver(bool senderCommitted) {
    // S is process 0 and R process 1. R has only a receiving edge, so it cannot leave its
    // committed location by itself. S's internal edge to "left" is the wrong move when only R is
    // committed, since it would leave R where it is.
    return nta("broadcast chan done;",
               templ("S", "", "",
                     location("s", {}, senderCommitted ? "committed" : "") + location("sent") +
                         location("left") + init("s") +
                         transition("s", "sent", {{"synchronisation", "done!"}}) + transition("s", "left")) +
                   templ("R", "", "",
                         location("r", {}, "committed") + location("got") + init("r") +
                             transition("r", "got", {{"synchronisation", "done?"}})),
               "system S, R;");
}

TEST(ConcreteDelayTest, CommittedReceiverLetsItsSenderMoveWithThoseSendsOnly) {
    SimulationModel model(committedReceiver(false));
    DelayChain chain(model.system());
    TransitionChain transitions(model.system());
    for (int draw = 0; draw < 20; ++draw) {
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get())) << chain.feedback;
        EXPECT_EQ(0, chain.successors.process);
        EXPECT_TRUE(chain.successors.urgent);
        // The delay stage names S as the mover although only R is committed. The restriction is
        // what keeps S from using that turn for its internal edge.
        ASSERT_TRUE(chain.successors.restricted);
        ASSERT_EQ(1u, chain.successors.allowedChannels.size());

        // The pair joins R, process 1, to the one channel the delay stage allowed. The successor
        // holds only a pointer to this list, so the list has to live until the put returns.
        const std::vector<std::pair<int32_t, int32_t>> allowed{{1, chain.successors.allowedChannels[0]}};
        ConcreteSuccessor successor{state.get(), 0, true, &allowed};
        ASSERT_TRUE(transitions.transitions.put(&successor)) << transitions.feedback;
        // Without the restriction S would choose between two enabled edges and would reach "left"
        // in about half of the draws.
        EXPECT_EQ("sent", locationName(*state, 0));
        EXPECT_EQ("got", locationName(*state, 1));
    }
}

// S is committed itself here, so either of its edges is a valid move and no restriction is passed
// on. R still cannot start a step, which leaves S as the mover in all draws.
TEST(ConcreteDelayTest, CommittedSenderAndReceiverLeaveTheMoveToTheSender) {
    SimulationModel model(committedReceiver(true));
    DelayChain chain(model.system());
    for (int draw = 0; draw < 20; ++draw) {
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get())) << chain.feedback;
        EXPECT_EQ(0, chain.successors.process);
        EXPECT_FALSE(chain.successors.restricted);
    }
}

// P sends on the binary channel c from l0 (invariant x <= 4, guard x >= 1); Q receives it in d0 under
// the row's invariant and guard. Both clocks start at the row's value. A row that lets time pass gives
// the range of P's delays; one that does not, that P moves at once or that the run is time-locked.
struct HandshakeRow {
    const char* name;
    const char* receiverInvariant;
    const char* receiverGuard;
    double clocks;
    // The range is read only for rows with urgent and timeLocked both false; the other rows fill
    // it with 0.
    double earliest;
    double latest;
    bool urgent;
    bool timeLocked;
};

TEST(ConcreteDelayTest, TheSenderTimesAHandshakeByItsReceiver) {
    base::RandomGenerator::setSeed(61);
    // In the first row P's guard opens at 1 and its invariant closes at 4, before Q's at 5, which
    // gives 1 to 4. In the second Q's guard lifts the start to max(1, 3) = 3. In the third both
    // clocks stand at 4, so no time is left. In the last "ready" stays false, so the handshake can
    // never happen.
    const HandshakeRow rows[] = {
        // Q's invariant would leave it stuck if its receiving edge did not count.
        {"receiver waiting within its invariant", "y <= 5", "true", 0, 1, 4, false, false},
        {"receiver enabled later", "y <= 5", "y >= 3", 0, 3, 4, false, false},
        // Q cannot start the step: P moves at once in its place.
        {"both at their bounds", "y <= 4", "true", 4, 0, 0, true, false},
        {"no receiver ever", "y <= 5", "ready", 0, 0, 0, false, true},
    };
    for (const HandshakeRow& row : rows) {
        SCOPED_TRACE(row.name);
        SimulationModel model(nta(
            "clock x, y; chan c; bool ready;",
            templ("P", "", "",
                  location("l0", {{"invariant", "x <= 4"}}) + location("l1") + init("l0") +
                      transition("l0", "l1", {{"guard", "x >= 1"}, {"synchronisation", "c!"}})) +
                templ("Q", "", "",
                      location("d0", {{"invariant", row.receiverInvariant}}) + location("d1") + init("d0") +
                          transition("d0", "d1", {{"guard", row.receiverGuard}, {"synchronisation", "c?"}})),
            "system P, Q;"));
        double earliest = infinity;
        double latest = -infinity;
        // The end checks below need this many draws. In the widest row, 3 units, the chance that
        // none of them falls in a given stretch of 0.2 is (1 - 0.2 / 3)^200, about one in a
        // million.
        for (int draw = 0; draw < 200; ++draw) {
            // A new chain for each draw carries over neither a stored delay nor earlier feedback.
            DelayChain chain(model.system());
            auto state = model.initialState();
            setClock(*state, "x", row.clocks);
            setClock(*state, "y", row.clocks);
            ASSERT_EQ(!row.timeLocked, chain.delay.put(state.get())) << chain.feedback;
            if (row.timeLocked) {
                // Both clocks still read 0: the lock is reported before any time passes, although
                // the invariants would allow 4 units.
                EXPECT_EQ("State\n( P.l0 Q.d0 )\n[ x=0 y=0 ]\nready=0 \nis time-locked.\n", chain.feedback);
                // A time-lock does not depend on a draw, so one is enough.
                break;
            }
            EXPECT_EQ(0, chain.successors.process);
            EXPECT_EQ(row.urgent, chain.successors.urgent);
            // An urgent step reports no delay, so its lastDelay must stay out of the range.
            if (!row.urgent) {
                earliest = std::min(earliest, chain.lastDelay);
                latest = std::max(latest, chain.lastDelay);
            }
        }
        // For these rows earliest and latest still hold their starting infinities, and the
        // closeness checks below would fail.
        if (row.urgent || row.timeLocked) continue;
        EXPECT_GE(earliest, row.earliest);
        EXPECT_LE(latest, row.latest);
        // 200 uniform draws come within 0.2 of both ends.
        EXPECT_LT(earliest, row.earliest + 0.2);
        EXPECT_GT(latest, row.latest - 0.2);
    }
}

// Rate 0 means that the process never moves, though it has an edge. This is a valid outcome: put
// succeeds, no process is named, and the clock goes to infinity with the delay.
TEST(ConcreteDelayTest, ExponentialRateZeroLeavesNoProcessAndAnInfiniteDelay) {
    SimulationModel model(oneEdge("clock x;", {{"exponentialrate", "0"}}, {}));
    DelayChain chain(model.system());
    auto state = model.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(-1, chain.successors.process);
    EXPECT_EQ(infinity, chain.lastDelay);
    EXPECT_TRUE(chain.infiniteDelay);
    EXPECT_EQ(infinity, clockValue(*state, "x"));
}

// P and Q both wait for ever, and one of them is still named as the mover. P's invariant y' == 0
// stops y while x keeps running.
TEST(ConcreteDelayTest, ProcessesWithoutEdgesTieOnAnInfiniteDelayAndStoppedClocksStay) {
    base::RandomGenerator::setSeed(17);
    SimulationModel model(nta("clock x, y;",
                              templ("P", "", "", location("l0", {{"invariant", "y' == 0"}}) + init("l0")) +
                                  templ("Q", "", "", location("m0") + init("m0")),
                              "system P, Q;"));
    DelayChain chain(model.system());
    int chosen[2] = {0, 0};
    for (int draw = 0; draw < 200; ++draw) {
        auto state = model.initialState();
        setClock(*state, "y", 2);
        // The flag stays set once raised, so it is lowered to make the check below speak for this
        // draw.
        chain.infiniteDelay = false;
        ASSERT_TRUE(chain.delay.put(state.get()));
        ASSERT_TRUE(chain.successors.process == 0 || chain.successors.process == 1);
        ++chosen[chain.successors.process];
        EXPECT_TRUE(chain.infiniteDelay);
        EXPECT_EQ(infinity, clockValue(*state, "x"));
        // A stopped clock has to be left alone: in floating point, rate 0 times an infinite delay
        // is not a number, which would not compare equal to 2.
        EXPECT_EQ(2, clockValue(*state, "y"));
    }
    // A fair choice gives 100 of 200 with a standard deviation of sqrt(200 / 4) = 7.1, so 50 lies
    // seven deviations below.
    EXPECT_GT(chosen[0], 50);
    EXPECT_GT(chosen[1], 50);
}

TEST(ConcreteDelayTest, TimeBoundCapsAnInfiniteDelayByTheBoundClock) {
    SimulationModel model(nta("clock x, t;", templ("P", "", "", location("l0") + init("l0")), "system P;"));
    // A clock of a spawned process comes after the System's own clocks in the valuation.
    model.system().addClock("spawned", 0.0, true);
    DelayChain chain(model.system());
    chain.delay.setTimeBound(10);
    // Without a bound clock: the System's own last clock, t, not the valuation's last entry.
    auto state = model.initialState();
    // The entries are the reference entry 0, x, t and the added clock. The check makes sure that
    // the valuation's last entry really is a different clock from t.
    ASSERT_EQ(4, state->getClockValuation().total);
    setClock(*state, "t", 7);
    ASSERT_TRUE(chain.delay.put(state.get()));
    // The cap runs 0.1 past the bound: 10 - 7 + 0.1 = 3.1. Measured by the spawned clock, which
    // stands at 0, it would be 10.1.
    EXPECT_DOUBLE_EQ(3.1, chain.lastDelay);
    EXPECT_FALSE(chain.infiniteDelay);
    // P's own delay is infinite: it is still the one to move (and will find nothing to fire).
    EXPECT_EQ(0, chain.successors.process);

    // The expression yields 1, the index of x in the valuation. With x at 9 the cap becomes 10 - 9
    // + 0.1 = 1.1, although t is back at 0.
    chain.delay.setBoundClock(new Constant(1));
    state = model.initialState();
    setClock(*state, "x", 9);
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_DOUBLE_EQ(1.1, chain.lastDelay);
    // A bound clock already past the bound still lets one time unit pass.
    setClock(*state, "x", 20);
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(1.0, chain.lastDelay);
}

TEST(ConcreteDelayTest, NoProcessMovesAfterADelayPastTheRunsEnd) {
    // Invariant and guard meet only at x = 10, so the delay is exactly 10 and the test needs no
    // seed.
    SimulationModel model(nta("clock x, t;",
                              templ("P", "", "",
                                    location("l0", {{"invariant", "x <= 10"}}) + location("l1") + init("l0") +
                                        transition("l0", "l1", {{"guard", "x >= 10"}})),
                              "system P;"));
    DelayChain chain(model.system());
    // The run's time is t, the System's own last clock; the step at time 10 lies past a bound of 9 only.
    for (const auto& [end, mover] : {std::pair{9, -1}, std::pair{10, 0}}) {
        chain.delay.setRunEnd(end);
        auto state = model.initialState();
        ASSERT_TRUE(chain.delay.put(state.get()));
        // The end of the run does not shorten the delay: the clocks reach 10 in both cases, and
        // only the named process differs.
        EXPECT_EQ(10.0, clockValue(*state, "t")) << end;
        EXPECT_EQ(mover, chain.successors.process) << end;
    }
}

TEST(ConcreteDelayTest, ClockValueWithinTenToTheMinusTenOfAnIntegerIsSnapped) {
    SimulationModel model(nta("clock x, t;", templ("P", "", "", location("l0") + init("l0")), "system P;"));
    DelayChain chain(model.system());
    chain.delay.setTimeBound(10);
    auto state = model.initialState();
    // The cap gives 10 - 7.10000000005 + 0.1 = 2.99999999995, which takes x from 0 to 5e-11 below
    // 3, inside the snapping distance.
    setClock(*state, "t", 7.10000000005);
    ASSERT_TRUE(chain.delay.put(state.get()));
    // Only the clock is snapped; the reported delay keeps its unrounded value.
    EXPECT_NEAR(2.99999999995, chain.lastDelay, 1e-15);
    EXPECT_EQ(3.0, clockValue(*state, "x"));
}

TEST(ConcreteDelayTest, UrgentSendBoundsTheDelayOfTheOtherEdges) {
    base::RandomGenerator::setSeed(19);
    // An empty invariant is left out altogether, so that l0 then has no label at all.
    const auto model = [](const std::string& invariant) {
        compiler_testing::Labels labels;
        if (!invariant.empty()) labels.push_back({"invariant", invariant});
        return nta("clock x; urgent broadcast chan go;",
                   templ("P", "", "",
                         location("l0", labels) + location("l1") + location("l2") + init("l0") +
                             transition("l0", "l1", {{"guard", "x >= 2"}}) +
                             transition("l0", "l2", {{"guard", "x >= 6"}, {"synchronisation", "go!"}})),
                   "system P;");
    };
    // l0 has neither invariant nor rate, which alone would be an unbounded delay. The urgent send,
    // enabled from x = 6, ends the wait, so the edge guarded by x >= 2 gets the range 2 to 6.
    SimulationModel open(model(""));
    DelayChain chain(open.system());
    double smallest = infinity;
    double largest = 0;
    for (int draw = 0; draw < 2000; ++draw) {
        auto state = open.initialState();
        ASSERT_TRUE(chain.delay.put(state.get()));
        smallest = std::min(smallest, chain.lastDelay);
        largest = std::max(largest, chain.lastDelay);
    }
    EXPECT_GE(smallest, 2);
    EXPECT_LT(largest, 6);
    // The range is 4 wide, so each draw has a chance of 1 in 40 to fall within 0.1 of a given end;
    // 2000 draws miss it with a chance of about e^-50.
    EXPECT_LT(smallest, 2.1);
    EXPECT_GT(largest, 5.9);

    SimulationModel bounded(model("x <= 10"));
    DelayChain boundedChain(bounded.system());
    auto state = bounded.initialState();
    ASSERT_TRUE(boundedChain.delay.put(state.get()));
    // With an invariant present as well, the delay is no longer spread over a range: it is exactly
    // 2, the moment the first guard opens, so a single put is enough.
    EXPECT_EQ(2, boundedChain.lastDelay);
}

TEST(ConcreteDelayTest, FloatingDynamicsAdvanceByTheTimeStep) {
    SimulationModel model(
        oneEdge("clock x; double r = 0.5;", {{"invariant", "x <= 10 && x' == r"}}, {{"guard", "x >= 5"}}));
    // The rate r is a floating-point variable, and this flag is what marks such a model. Without
    // it the test would not reach the stepped path.
    ASSERT_TRUE(model.system().hasNumericInvariants);
    DelayChain chain(model.system());
    double step = 0.01;
    // The stage gets the address of the step, so the variable stays in scope until the puts are
    // done.
    chain.delay.setProperty(pipeline::property::DELTATIME, &step);
    auto state = model.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    // After one step x is still far below the guard's 5, so time has passed but no process is due.
    EXPECT_EQ(-1, chain.successors.process);
    EXPECT_EQ(0.01, chain.lastDelay);
    // The clock moves by rate times step, 0.5 * 0.01, while the reported delay is the step itself.
    EXPECT_DOUBLE_EQ(0.005, clockValue(*state, "x"));
}

// Invariant and guard make P due at x = 6, a delay of 5 from x = 1. The watched condition becomes
// true earlier, at x = 4, so the delay is cut to 3 and the query gets the state in place of the
// process.
TEST(ConcreteDelayTest, WatchedExpressionCutsTheDelayAndGoesToTheQuerySink) {
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 6"}}, {{"guard", "x >= 6"}}));
    DelayChain chain(model.system());
    // x >= 4, as -x <= -4.
    chain.delay.setProperty(pipeline::property::EXPRESSION,
                            new SimpleConstraintExpr({0, 1, dbm::lessEqual(-4)}));
    auto state = model.initialState();
    setClock(*state, "x", 1);
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(3, chain.lastDelay);
    EXPECT_EQ(4, clockValue(*state, "x"));
    EXPECT_EQ(1, chain.querySink.count);
    EXPECT_EQ(0, chain.successors.count);
}

TEST(ConcreteDelayTest, WatchedExpressionReachedJustAfterATimeStepIsNotMissed) {
    SimulationModel model(nta("clock x;", templ("P", "", "", location("l0") + init("l0")), "system P;"));
    model.system().queryUsesFPFunctions = true;
    DelayChain chain(model.system());
    double step = 0.01;
    chain.delay.setProperty(pipeline::property::DELTATIME, &step);
    chain.delay.setProperty(pipeline::property::EXPRESSION,
                            new SimpleConstraintExpr({0, 1, dbm::lessEqual(-4)}));
    // x >= 4 becomes true 1e-12 after the step, and the step's end is snapped to x = 4.
    auto state = model.initialState();
    // The step ends at x = 4 - 1e-12, just short of the condition, and snapping then lifts x to 4.
    // Comparing only the time to the condition with the step length would miss it.
    setClock(*state, "x", 4 - step - 1e-12);
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(4, clockValue(*state, "x"));
    EXPECT_EQ(1, chain.querySink.count);
    EXPECT_EQ(0, chain.successors.count);
}

// The query sees the state at the end of a delay before the process due then moves (the log answers
// true, which ends the step there); a delay that never ends shows it nothing.
TEST(ConcreteDelayTest, ObservedDelaysShowTheQueryTheStateBeforeAnyProcessMoves) {
    SimulationModel dueAtThree(oneEdge("clock x;", {{"invariant", "x <= 3"}}, {{"guard", "x >= 3"}}));
    DelayChain chain(dueAtThree.system());
    // No expression is set here: this switch alone sends the state at the end of a finite delay to
    // the query first.
    chain.delay.setObservesDelays(true);
    auto state = dueAtThree.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_EQ(3, clockValue(*state, "x"));
    EXPECT_EQ(1, chain.querySink.count);
    EXPECT_EQ(0, chain.successors.count);

    SimulationModel waitsForEver(
        nta("clock x;", templ("P", "", "", location("l0") + init("l0")), "system P;"));
    DelayChain forEver(waitsForEver.system());
    forEver.delay.setObservesDelays(true);
    auto waiting = waitsForEver.initialState();
    ASSERT_TRUE(forEver.delay.put(waiting.get()));
    EXPECT_TRUE(forEver.infiniteDelay);
    EXPECT_EQ(0, forEver.querySink.count);
    // The endless delay is still handed on to the next stage; only the query is passed over.
    EXPECT_EQ(1, forEver.successors.count);
}

TEST(ConcreteDelayTest, StopConditionReachedWithinTheDelaySetsTheStopFlag) {
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 6"}}, {{"guard", "x >= 6"}}));
    DelayChain chain(model.system());
    chain.delay.setProperty(pipeline::property::SMCSTOPCONDITION,
                            new SimpleConstraintExpr({0, 1, dbm::lessEqual(-4)}));
    auto state = model.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_TRUE(chain.stop);
    // P would be due at 6; the stop condition x >= 4 cuts the delay at 4.
    EXPECT_EQ(4, chain.lastDelay);
    EXPECT_EQ(1, chain.querySink.count);

    // From x = 5 the condition already holds before the delay: the outcome is true all the same.
    state = model.initialState();
    setClock(*state, "x", 5);
    // The flag stays true from the first put and would hide a second put that failed to set it.
    chain.stop = false;
    ASSERT_TRUE(chain.delay.put(state.get()));
    EXPECT_TRUE(chain.stop);
    // There is no crossing left to cut at, so the delay runs its full course from 5 to 6.
    EXPECT_EQ(1, chain.lastDelay);
    // The sink counts over both puts, so 2 means one more call.
    EXPECT_EQ(2, chain.querySink.count);
    EXPECT_EQ(0, chain.successors.count);
}

// A uniform draw needs a latest moment and an exponential one needs a rate; a guard with only a
// lower bound gives neither. The exception must name process and location, since the model's
// author has to add the missing label there.
TEST(ConcreteDelayTest, UnboundedDelayWithoutRateNamesTheLocation) {
    SimulationModel model(oneEdge("clock x;", {}, {{"guard", "x >= 2"}}));
    DelayChain chain(model.system());
    auto state = model.initialState();
    try {
        chain.delay.put(state.get());
        FAIL() << "no exception";
    } catch (const SystemException& error) {
        EXPECT_STREQ("Location P.l0 has unbounded delay but no positive rate.", error.what());
    }
}

// A state already outside its invariant is reported by an exception, unlike a time-lock, where put
// returns false and fills the feedback.
TEST(ConcreteDelayTest, StateBeyondItsInvariantIsARuntimeError) {
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 5"}}, {}));
    DelayChain chain(model.system());
    auto state = model.initialState();
    setClock(*state, "x", 6);
    EXPECT_THROW(chain.delay.put(state.get()), RuntimeException);
}

TEST(ConcreteDelayTest, RaceKeepsTheLosersStoredDelays) {
    base::RandomGenerator::setSeed(23);
    // No global state: each process keeps its remaining delay until it moves.
    SimulationModel model(nta(
        "",
        templ("P", "", "", location("l0", {{"exponentialrate", "1"}}) + init("l0") + transition("l0", "l0")),
        "P1 = P(); P2 = P(); system P1, P2;"));
    // The scenario depends on a model without clocks, so this is checked before the race is run.
    ASSERT_FALSE(model.system().hasClocks);
    DelayChain chain(model.system());
    auto state = model.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    // Either instance may win; the test only needs the same one to win again.
    const int32_t winner = chain.successors.process;
    EXPECT_GT(chain.lastDelay, 0);
    // Nobody moved: the winner's remaining delay is 0 and it wins again without a new draw.
    ASSERT_TRUE(chain.delay.put(state.get()));
    // With draws of, say, 0.4 and 1.1, the first put passes 0.4 and leaves remainders of 0 and
    // 0.7. The second put then takes the 0 at once.
    EXPECT_EQ(0, chain.lastDelay);
    EXPECT_EQ(winner, chain.successors.process);
}

}  // namespace

namespace {

std::string generalGuard(const std::string& sync) {
    // The doubled clock is compared with a floating-point constant, so this is a general guard and
    // not a plain clock bound. It holds from x = 1.5 onwards.
    compiler_testing::Labels labels = {{"guard", "x * 2 >= limit"}};
    if (!sync.empty()) labels.push_back({"synchronisation", sync});
    return oneEdge("clock x; const double limit = 3.0; urgent broadcast chan go; broadcast chan slow;",
                   {{"exponentialrate", "1"}}, labels);
}

TEST(ConcreteDelayTest, EnabledGeneralGuardNeedsAnUrgentChannel) {
    // A receive on an urgent channel: the process moves at once, without urgent mode.
    SimulationModel urgent(generalGuard("go?"));
    // If the compiler turned the guard into a plain clock bound, the checks below would test
    // another path.
    ASSERT_TRUE(urgent.system().getProcess(0)->getLocations()[0]->hasDoubleGuard);
    DelayChain urgentChain(urgent.system());
    // At x = 2 the guard already holds, since 2 * 2 = 4 is at least 3.
    auto state = urgent.initialState();
    setClock(*state, "x", 2);
    ASSERT_TRUE(urgentChain.delay.put(state.get()));
    EXPECT_EQ(0, urgentChain.successors.process);
    EXPECT_FALSE(urgentChain.successors.urgent);
    EXPECT_EQ(0, urgentChain.lastDelay);

    SimulationModel plain(generalGuard("slow!"));
    DelayChain plainChain(plain.system());
    state = plain.initialState();
    setClock(*state, "x", 2);
    // The same guard holds again, but on a channel that is not urgent nothing forces the move at
    // that moment. The stage refuses the state, leaves x alone and passes nothing on.
    EXPECT_FALSE(plainChain.delay.put(state.get()));
    EXPECT_TRUE(plainChain.error);
    EXPECT_EQ(0, plainChain.successors.count);
    EXPECT_EQ(2, clockValue(*state, "x"));
    EXPECT_EQ("Location P.l0\n[ x=2 ]\n\nhas a general hybrid guard enabled without urgent channel.",
              plainChain.feedback);
}

TEST(ConcreteDelayTest, CoverageCountsTimeSpentInLocations) {
    SimulationModel model(oneEdge("clock x;", {{"invariant", "x <= 6"}}, {{"guard", "x >= 6"}}));
    DelayChain chain(model.system());
    bool coverage = true;
    chain.delay.setProperty(pipeline::property::SMCCOVER, &coverage);
    // The counters live in the system's locations, so they are reset before the measured put.
    model.system().resetStatistics();
    auto state = model.initialState();
    ASSERT_TRUE(chain.delay.put(state.get()));
    // Invariant and guard meet at x = 6, so the whole delay of 6 is spent in l0 and the total can
    // be compared exactly.
    EXPECT_EQ(6, state->getLocation(0)->timeSpent);
}

}  // namespace
