// Robust reachability on models loaded from XML and compiled: the checker built from the stages
// registered as the model checker will register them, its verdicts set against the plain search's,
// and the search path and waiting stacks driven by hand where the bounds of the search show.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "explorer/css.h"
#include "explorer/passed_list.h"
#include "explorer/robust_dfs_stack.h"
#include "explorer/robust_reachability_checker.h"
#include "explorer/robust_waiting_stack.h"
#include "explorer/step_recorder.h"
#include "explorer/stop_sinks.h"
#include "explorer/trace_store.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

namespace {

pipeline::Connectable* createTestPassedList(pipeline::StageRegistry&, const char*) {
    return createCSSPassedList().release();
}

void expectPoolBalanced(const System& system) {
    EXPECT_EQ(system.getFreeStateCount(), system.getStateCount());
}

// Counts what reaches it and leaves the states with their owner.
struct CountingSink : pipeline::Sink<Successor> {
    bool put(Successor*) override {
        ++puts;
        return true;
    }
    int32_t puts = 0;
};

// Runs the robust checker, and the plain search on the same model, the way the job driver does.
class RobustHarness {
  public:
    explicit RobustHarness(CompiledSystem& model)
        : model(model), store(new CSS(*model.system, false)), traceStore(new MemoryTraceStore()) {
        registerExplorerStages(registry, options, *model.system);
        registry.set("passed-list", createTestPassedList);
    }

    // A state formula compiled as a checker expression, its clock bounds entered for extrapolation.
    ExpressionHandle formula(const std::string& text) {
        const Ardun::expression_t property = model.query("E<> " + text);
        ExpressionHandle compiled = model.compiler->buildFormula(property[0], nullptr);
        compiled->accept(queryInfo);
        return compiled;
    }

    void configure(pipeline::Connectable& stage) {
        using namespace pipeline::property;
        stage.setProperty(SYSTEM, model.system.get());
        stage.setProperty(COLOR_STATE_SET, store.get());
        stage.setProperty(TRACESTORE, traceStore.get());
        int32_t reduction = 0;
        stage.setProperty(SPACEOPT, &reduction);
        bool lowerUpper = false;
        stage.setProperty(EXTRAPOLATE_LU, &lowerUpper);
        stage.setProperty(EXPRESSION_INFO, &queryInfo);
    }

    // Whether the robust check reaches the goal; every state that passes the goal test goes to
    // `sink` when one is given (which then decides whether the search stops).
    bool robust(const std::string& goal, pipeline::Sink<Successor>* sink = nullptr) {
        ExpressionHandle expression = formula(goal);
        std::unique_ptr<pipeline::Connectable> owner(createRobustReachabilityChecker(registry, "robust"));
        auto* checker = dynamic_cast<RobustReachabilityChecker*>(owner.get());
        configure(*checker);
        checker->setProperty(pipeline::property::EXPRESSION, expression.get());
        StopSink stop(*checker, nullptr);
        checker->setSink(sink != nullptr ? sink : &stop);
        checker->start();
        SymbolicState* initial = model.system->createInitialSymbolicState(nullptr);
        initial->traceIndex = traceStore->store(nullptr, -1);
        rootIndex = initial->traceIndex;
        Successor start{initial, Trace::emptyTransition(), {}};
        try {
            checker->put(&start);
        } catch (...) {
            checker->finish();
            throw;
        }
        checker->finish();
        reachedIndex = stop.getReached() != nullptr ? stop.getReached()->traceIndex : -1;
        return stop.getReached() != nullptr;
    }

    // The plain breadth-first search of the same goal.
    bool plain(const std::string& goal) {
        SearchHarness search(*model.system);
        ExpressionHandle expression = formula(goal);
        search.queryInfo.merge(queryInfo);
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), expression);
        return search.search(*job);
    }

    CompiledSystem& model;
    SearchOptions options;
    pipeline::StageRegistry registry;
    CSSHandle store;
    base::Handle<MemoryTraceStore> traceStore;
    ExtrapolationInfo queryInfo;
    int32_t rootIndex = -1;
    int32_t reachedIndex = -1;
};

std::string single(const std::string& body, const std::string& declarations = "clock x, y;") {
    return nta(declarations, templ("P", "", "", body), "system P;");
}

// Two clocks, each reset by its own process exactly when it reaches 1. Without drift x and y stay
// equal, or one is 0 while the other is 1. The cycle lets time pass and resets both clocks it bounds,
// so drift accumulates: from x = 1 any y in [0, 1] can run round the cycle forever, and the limit
// {x = 1, 0 <= y <= 1} meets the state {x = y} at (1, 1). Once that is added, x and y drift apart and
// every point of the unit square is reached.
std::string driftingPair() {
    return nta("clock x, y;",
               templ("P", "", "",
                     location("l", {{"invariant", "x <= 1"}}) + init("l") +
                         transition("l", "l", {{"guard", "x == 1"}, {"assignment", "x = 0"}})) +
                   templ("Q", "", "",
                         location("m", {{"invariant", "y <= 1"}}) + init("m") +
                             transition("m", "m", {{"guard", "y == 1"}, {"assignment", "y = 0"}})),
               "system P, Q;");
}

bool containsPoint(const SymbolicState& state, double x, double y) {
    const double valuation[3] = {0, x, y};
    return state.getZone().contains(valuation, 3);
}

}  // namespace

TEST(RobustReachability, AGoalOfTheInitialStateStopsTheSearchAtOnce) {
    CompiledSystem model(single(location("a") + location("b") + init("a") + transition("a", "b") +
                                transition("b", "a", {{"assignment", "x = 0"}})));
    {
        RobustHarness harness(model);
        EXPECT_TRUE(harness.robust("P.a"));
        EXPECT_EQ(harness.reachedIndex, harness.rootIndex);
        // Nothing was explored after the initial state: no successor was recorded.
        EXPECT_EQ(harness.traceStore->size(), 1);
    }
    expectPoolBalanced(*model.system);
}

TEST(RobustReachability, DriftAlongACycleReachesWhatThePlainSearchCannot) {
    CompiledSystem model(driftingPair());
    struct Case {
        const char* goal;
        bool plain;
        bool robust;
    };
    const Case cases[] = {
        {"x == 1 && y == 0", true, true},
        {"x == y && x == 1", true, true},
        // Only once drift has moved x and y apart.
        {"x > y && y > 0", false, true},
        {"y - x > 0 && y - x < 1", false, true},
        // Never: each clock is bounded by its invariant.
        {"x > 1", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.goal);
        RobustHarness harness(model);
        EXPECT_EQ(harness.plain(test.goal), test.plain);
        EXPECT_EQ(harness.robust(test.goal), test.robust);
    }
    expectPoolBalanced(*model.system);
}

TEST(RobustReachability, EnlargedStatesAreExploredOnlyOnceTheFirstStackIsEmpty) {
    CompiledSystem model(driftingPair());
    {
        RobustHarness harness(model);
        KeepingSink explored;
        EXPECT_FALSE(harness.robust("true", &explored));
        // Depth first: the start, the state where Q fired first (x = 1, y = 0), the one where P fired
        // first (x = 0, y = 1). Each closes the cycle back into the start and is enlarged, but the
        // enlarged states wait until those three are done.
        ASSERT_GT(explored.states.size(), 4u);
        EXPECT_TRUE(containsPoint(*explored.states[0], 0.5, 0.5));
        EXPECT_TRUE(containsPoint(*explored.states[1], 1, 0));
        EXPECT_TRUE(containsPoint(*explored.states[2], 0, 1));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(containsPoint(*explored.states[i], 1, 0.5)) << i;
            EXPECT_FALSE(containsPoint(*explored.states[i], 0.5, 1)) << i;
        }
        // The newest enlarged state, with only what the passed list does not cover.
        EXPECT_TRUE(containsPoint(*explored.states[3], 1, 0.5));
        EXPECT_FALSE(containsPoint(*explored.states[3], 0.5, 0.5));
    }
    expectPoolBalanced(*model.system);
}

TEST(RobustReachability, VerdictsAgreeWithThePlainSearchWithoutAcceleratedCycles) {
    struct Case {
        const char* what;
        std::string model;
        const char* goal;
        bool reached;
    };
    const std::string chain = single(location("a", {{"invariant", "x <= 2"}}) + location("b") +
                                     location("c") + init("a") + transition("a", "b", {{"guard", "x >= 1"}}) +
                                     transition("b", "c", {{"guard", "x <= 3 && y >= 2"}}));
    const std::string committedLoop =
        single(location("a") + location("c", {}, "committed") + location("d", {}, "committed") + init("a") +
                   transition("a", "c", {{"assignment", "i = 1"}}) + transition("c", "d") +
                   transition("d", "c", {{"assignment", "i = i % 3 + 1"}}),
               "clock x, y; int i;");
    const Case cases[] = {
        {"guards in a row", chain, "P.c && x > 2", true},
        {"guards in a row", chain, "P.b && x < 1", false},
        {"guards in a row", chain, "P.c && y > 3", true},
        {"committed loop", committedLoop, "P.d && i == 3", true},
        {"committed loop", committedLoop, "P.d && i == 0", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.what) + ": " + test.goal);
        CompiledSystem model(test.model);
        {
            RobustHarness harness(model);
            EXPECT_EQ(harness.plain(test.goal), test.reached);
            EXPECT_EQ(harness.robust(test.goal), test.reached);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(RobustReachability, TheTraceOfAGoalLeadsBackThroughTheStatesThatFailedTheGoalTest) {
    CompiledSystem model(single(location("a") + location("b") + location("g") + location("s") + init("a") +
                                transition("a", "b", {{"assignment", "x = 0"}}) + transition("b", "g") +
                                transition("a", "s")));
    {
        RobustHarness harness(model);
        ASSERT_TRUE(harness.robust("P.g"));
        // g comes from b, b from the start: the entries of states that stayed on the search path
        // survive the goal test of their copies.
        const MemoryTraceStore& store = *harness.traceStore;
        const int32_t b = store.at(harness.reachedIndex).predecessor;
        ASSERT_NE(b, harness.reachedIndex);
        ASSERT_GE(b, 0);
        EXPECT_EQ(store.at(b).predecessor, harness.rootIndex);
        EXPECT_EQ(store.at(harness.reachedIndex).transition[0]->target->getName(), "g");
        EXPECT_EQ(store.at(b).transition[0]->target->getName(), "b");
    }
    expectPoolBalanced(*model.system);
}

namespace {

// P(1) ... P(n) each go round three locations without guards; the clock of each is read nowhere.
// Every state closes cycles on the search path, none of which bounds a clock.
std::string roundabout(int n) {
    return nta("typedef int[1," + std::to_string(n) + "] id_t;",
               templ("P", "const id_t id", "clock x;",
                     location("l0") + location("c") + location("l2") + init("l0") + transition("l0", "c") +
                         transition("c", "l2") + transition("l2", "l0")),
               "system P;");
}

// Fischer's mutual exclusion with n processes and delay 2: a process that finds the lock free writes
// its id within 2 time units and enters when, more than 2 time units later, the id is still its own.
std::string fischer(int n) {
    return nta(
        "const int N = " + std::to_string(n) + "; typedef int[1,N] id_t; int[0,N] owner;",
        templ("P", "const id_t id", "clock x;",
              location("idle") + location("req", {{"invariant", "x <= 2"}}) + location("wait") +
                  location("cs") + init("idle") +
                  transition("idle", "req", {{"guard", "owner == 0"}, {"assignment", "x = 0"}}) +
                  transition("req", "wait", {{"guard", "x <= 2"}, {"assignment", "x = 0, owner = id"}}) +
                  transition("wait", "req", {{"guard", "owner == 0"}, {"assignment", "x = 0"}}) +
                  transition("wait", "cs", {{"guard", "x > 2 && owner == id"}}) +
                  transition("cs", "idle", {{"assignment", "owner = 0"}})),
        "system P;");
}

}  // namespace

TEST(RobustReachability, SmallCyclicModelsEndWithThePlainVerdicts) {
    // Every cycle of these models is closed on the search path over and over; the checker must not
    // unfold them without end. Neither model gains anything from drift: the roundabout bounds no
    // clock, and in Fischer's protocol what keeps the critical sections apart is the order of the
    // events of one round (a process still requesting began before the last writer wrote), which
    // no cycle carries on, since each round resets the clocks it compares.
    struct Case {
        std::string model;
        const char* goal;
        bool reached;
    };
    const Case cases[] = {
        {roundabout(2), "false", false},           {roundabout(2), "P(1).c && P(2).c", true},
        {roundabout(3), "false", false},           {roundabout(3), "P(1).c && P(2).l2 && P(3).c", true},
        {fischer(2), "P(1).cs && P(2).cs", false}, {fischer(2), "P(2).cs", true},
        {fischer(3), "P(1).cs && P(3).cs", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.goal);
        CompiledSystem model(test.model);
        {
            RobustHarness harness(model);
            EXPECT_EQ(harness.plain(test.goal), test.reached);
            EXPECT_EQ(harness.robust(test.goal), test.reached);
        }
        expectPoolBalanced(*model.system);
    }
}

namespace {

// b takes any of n values and a the old b, so n * n discrete states, each reaching n of them. The
// variants add a clock x to the one location and the shifting edge.
struct ShiftVariant {
    const char* what;
    const char* clocks;
    const char* invariant;
    const char* update;
    // Whether every cycle leaves the clocks to time alone, so each state enters the path once.
    bool onceEach;
    // The largest number of values tried: unfolding the covered states costs a high power of it.
    int maxValues;
};

std::string shiftRegister(int n, const ShiftVariant& variant) {
    return nta(std::string("int a; int b; ") + variant.clocks,
               templ("P", "", "",
                     location("l", {{"invariant", variant.invariant}}) + init("l") +
                         transition("l", "l",
                                    {{"select", "t : int[0," + std::to_string(n - 1) + "]"},
                                     {"assignment", std::string("a = b, b = t") + variant.update}})),
               "system P;");
}

}  // namespace

TEST(RobustReachability, CyclesThatSetNoClockExploreEveryStateOnceWithThePlainVerdicts) {
    // Without a clock, or with a clock the cycles only let time pass on, no cycle can drift, so a
    // state the search path covers is not explored again: every state enters the path once, as in
    // the plain search, however many paths lead into it. Where the cycles reset the bounded clock
    // they are accelerated and the covered states unfolded, with the same verdicts.
    const ShiftVariant variants[] = {
        {"no clock", "", "", "", true, 9},
        {"x bounded, never reset", "clock x;", "x <= 5", "", true, 9},
        {"x bounded and reset", "clock x;", "x <= 5", ", x = 0", false, 4},
    };
    for (const ShiftVariant& variant : variants) {
        for (int values : {2, 4, 9}) {
            if (values > variant.maxValues) continue;
            SCOPED_TRACE(std::string(variant.what) + ", " + std::to_string(values) + " values");
            CompiledSystem model(shiftRegister(values, variant));
            {
                RobustHarness harness(model);
                KeepingSink explored;
                EXPECT_FALSE(harness.robust("true", &explored));
                if (variant.onceEach)
                    EXPECT_EQ(explored.states.size(), static_cast<size_t>(values * values));
                else
                    EXPECT_GT(explored.states.size(), static_cast<size_t>(values * values));
            }
            struct Case {
                std::string goal;
                bool reached;
            };
            const Case cases[] = {
                {"false", false},
                {"a == " + std::to_string(values - 1) + " && b == 1", true},
                {"a == b && b == " + std::to_string(values - 1), true},
                {"b == " + std::to_string(values), false},
            };
            for (const Case& test : cases) {
                SCOPED_TRACE(test.goal);
                RobustHarness harness(model);
                EXPECT_EQ(harness.plain(test.goal), test.reached);
                EXPECT_EQ(harness.robust(test.goal), test.reached);
            }
            expectPoolBalanced(*model.system);
        }
    }
}

TEST(RobustReachability, AnEvaluationErrorLeavesThePoolBalancedAndTheCheckerReusable) {
    // The guard indexes beyond the array once i reaches 2, while the transition stage expands a
    // state of the search path.
    CompiledSystem model(
        single(location("a") + init("a") +
                   transition("a", "a", {{"guard", "v[i] == 0"}, {"assignment", "i = i + 1"}}),
               "clock x, y; int v[2]; int[0,5] i;"));
    {
        RobustHarness harness(model);
        EXPECT_THROW(harness.robust("i == 5"), CannotEvaluateExpression);
        expectPoolBalanced(*model.system);
        EXPECT_TRUE(harness.robust("i == 1"));
    }
    expectPoolBalanced(*model.system);
}

namespace {

// The search path with its lists, driven by hand on the states of a model.
class PathFixture {
  public:
    explicit PathFixture(CompiledSystem& model)
        : model(model),
          harness(model),
          passed(createCSSPassedList()),
          path(*passed, firstWaiting, secondWaiting, current, harness.registry) {
        harness.configure(*passed);
        harness.configure(path);
        path.setSink(&sink);
        passed->start();
        path.start();
    }
    ~PathFixture() {
        path.clear();
        firstWaiting.clear();
        secondWaiting.clear();
        passed->clear();
    }

    // The transition of the first outgoing edge of the process's location.
    const Edge* const* edgeFrom(int32_t locationIndex) {
        const Process& process = *model.system->getStaticProcesses()[0];
        const Edge* edges[2] = {process.getOutgoing(locationIndex)[0].get(), nullptr};
        return EdgeArrayPool::intern(edges);
    }

    bool put(SymbolicState* state, const Edge* const* transition) {
        current.state = state;
        current.edges = transition;
        Successor item{state, transition, {}};
        return path.put(&item);
    }

    // The bound and covered flag a transition of the state just pushed is committed with.
    RSuccessor committed(SymbolicState* source, const Edge* const* transition) {
        Successor item{source, transition, {}};
        Successor marker{source, Trace::emptyTransition(), {}};
        firstWaiting.put(&item);
        firstWaiting.put(&marker);
        RSuccessor out;
        firstWaiting.get(out);
        return out;
    }

    CompiledSystem& model;
    RobustHarness harness;
    std::unique_ptr<PassedList> passed;
    RWaitingStack firstWaiting;
    RWaitingStack secondWaiting;
    RSuccessor current;
    RobustDFSStack path;
    CountingSink sink;
};

}  // namespace

TEST(RobustSearchPath, ACommittedCycleIsUnfoldedAsOftenAsTheBoundAllows) {
    // c is committed: time cannot pass on its loop, so it is never accelerated, and each copy pushed
    // closes the loop once more through the same transition.
    CompiledSystem model(single(location("c", {}, "committed") + init("c") + transition("c", "c")));
    struct Case {
        int32_t bound;
        int32_t unfoldings;
    };
    // A bound below 1 ends at the first repeat, as 1 does, instead of never.
    const Case cases[] = {{3, 3}, {1, 1}, {0, 1}, {-5, 1}, {INT_MIN, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bound);
        {
            PathFixture fixture(model);
            fixture.current.unfoldingBound = test.bound;
            SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
            ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
            const Edge* const* loop = fixture.edgeFrom(0);
            int32_t unfoldings = 0;
            while (unfoldings < 10 && fixture.put(start->clone(), loop))
                ++unfoldings;
            EXPECT_EQ(unfoldings, test.unfoldings);
            EXPECT_EQ(fixture.sink.puts, test.unfoldings + 1);
            EXPECT_EQ(fixture.secondWaiting.size(), 0u);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(RobustSearchPath, ACoveredStateWhoseCycleSetsNoClockIsDroppedWhereTimePasses) {
    // The loop closes a cycle on the initial state. Where it sets no clock and time passes in l, the
    // cycle's delays could be taken in the covering state, so the copy is dropped; where time cannot
    // pass, or the loop resets or copies a clock, the copy stays (pushed or enlarged).
    struct Case {
        const char* kind;
        const char* update;
        bool dropped;
    };
    const Case cases[] = {
        {"", "", true},       {"committed", "", false}, {"urgent", "", false},
        {"", "x = 0", false}, {"", "x = y", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.kind) + " / " + test.update);
        CompiledSystem model(single(location("l", {}, test.kind) + init("l") +
                                    transition("l", "l", {{"assignment", test.update}})));
        {
            PathFixture fixture(model);
            SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
            ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
            EXPECT_EQ(fixture.put(start->clone(), fixture.edgeFrom(0)), !test.dropped);
            EXPECT_EQ(fixture.sink.puts + static_cast<int>(fixture.secondWaiting.size()),
                      test.dropped ? 1 : 2);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(RobustSearchPath, TheUnfoldingBoundGrowsByThePositionWithoutWrapping) {
    CompiledSystem model(single(location("a") + init("a") + transition("a", "a")));
    struct Case {
        int32_t bound;
        int32_t position;
        bool covered;
        int32_t committed;
    };
    const Case cases[] = {
        {1, 1, false, 1},
        {2, 5, false, 6},
        // A covered source keeps its bound.
        {2, 5, true, 2},
        {0, 0, false, 0},
        {INT_MAX, INT_MAX, false, INT_MAX},
        {INT_MIN, 0, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.bound << " + " << test.position);
        {
            PathFixture fixture(model);
            fixture.current.unfoldingBound = test.bound;
            fixture.current.position = test.position;
            fixture.current.covered = test.covered;
            SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
            ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
            const RSuccessor next = fixture.committed(start, fixture.edgeFrom(0));
            EXPECT_EQ(next.unfoldingBound, test.committed);
            EXPECT_FALSE(next.covered);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(RobustWaitingStack, CommitsAtTheMarkerAndHandsItemsOutNewestFirst) {
    CompiledSystem model(single(location("a") + init("a") + transition("a", "a") +
                                transition("a", "a", {{"assignment", "x = 0"}})));
    {
        RWaitingStack stack;
        SymbolicState* source = model.system->createInitialSymbolicState(nullptr);
        const Process& process = *model.system->getStaticProcesses()[0];
        const Edge* first[2] = {process.getOutgoing(0)[0].get(), nullptr};
        const Edge* second[2] = {process.getOutgoing(0)[1].get(), nullptr};
        Successor marker{source, Trace::emptyTransition(), {}};
        // A state without transitions: the marker alone commits nothing and resets the current values.
        stack.setCurrent(true, 7);
        stack.put(&marker);
        EXPECT_EQ(stack.size(), 0u);
        Successor a{source, first, {}};
        Successor b{source, second, {}};
        stack.put(&a);
        stack.put(&b);
        EXPECT_EQ(stack.size(), 0u);
        stack.put(&marker);
        ASSERT_EQ(stack.size(), 2u);
        RSuccessor out;
        ASSERT_TRUE(stack.get(out));
        EXPECT_EQ(out.edges[0], second[0]);
        EXPECT_EQ(out.position, 1);
        EXPECT_EQ(out.unfoldingBound, 1);
        EXPECT_FALSE(out.covered);
        // Pending items take the bound when they arrive and the covered flag at the marker. Positions
        // count among the state's own transitions, whatever waits below them.
        stack.setCurrent(false, 4);
        stack.put(&a);
        stack.put(&b);
        stack.setCurrent(true, 9);
        stack.put(&marker);
        ASSERT_EQ(stack.size(), 3u);
        ASSERT_TRUE(stack.get(out));
        EXPECT_EQ(out.edges[0], second[0]);
        EXPECT_EQ(out.position, 1);
        EXPECT_EQ(out.unfoldingBound, 4);
        EXPECT_TRUE(out.covered);
        ASSERT_TRUE(stack.get(out));
        EXPECT_EQ(out.edges[0], first[0]);
        EXPECT_EQ(out.position, 2);
        EXPECT_EQ(out.unfoldingBound, 4);
        EXPECT_TRUE(out.covered);
        ASSERT_TRUE(stack.get(out));
        EXPECT_EQ(out.edges[0], first[0]);
        EXPECT_EQ(out.position, 2);
        EXPECT_FALSE(out.covered);
        EXPECT_FALSE(stack.get(out));
        // Pushed states belong to the stack until taken.
        stack.pushState(source->clone());
        stack.pushState(source->clone());
        ASSERT_TRUE(stack.get(out));
        EXPECT_EQ(out.edges[0], nullptr);
        out.state->release();
        stack.clear();
        source->release();
    }
    expectPoolBalanced(*model.system);
}

TEST(RobustSearchPath, OnlyACycleThatResetsEveryClockItBoundsIsAccelerated) {
    // The drifting pair with a third clock z that no edge resets. With z free the cycle through P's
    // and Q's loops is accelerated and the closing state, enlarged, waits in the second stack; with
    // z bounded by P's invariant the cycle cannot run forever and the closing state is pushed.
    struct Case {
        const char* what;
        const char* invariant;
        bool enlarged;
    };
    const Case cases[] = {{"z free", "x <= 1", true}, {"z bounded", "x <= 1 && z <= 5", false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CompiledSystem model(
            nta("clock x, y, z;",
                templ("P", "", "",
                      location("l", {{"invariant", test.invariant}}) + init("l") +
                          transition("l", "l", {{"guard", "x == 1"}, {"assignment", "x = 0"}})) +
                    templ("Q", "", "",
                          location("m", {{"invariant", "y <= 1"}}) + init("m") +
                              transition("m", "m", {{"guard", "y == 1"}, {"assignment", "y = 0"}})),
                "system P, Q;"));
        {
            PathFixture fixture(model);
            SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
            // x = y in [0, 1], z anything.
            dbm::fed_t& zone = start->getZone();
            dbm::up(zone);
            dbm::constrain(zone, 1, 0, dbm::lessEqual(1));
            dbm::freeClock(zone, 3);
            // P fired: x = 0, y = 1.
            SymbolicState* afterP = start->clone();
            dbm::constrainToValue(afterP->getZone(), 1, 1);
            dbm::updateValue(afterP->getZone(), 1, 0);
            // Q fired and time passed: the start's zone again.
            SymbolicState* closing = start->clone();
            ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
            const Process& p = *model.system->getStaticProcesses()[0];
            const Process& q = *model.system->getStaticProcesses()[1];
            const Edge* pLoop[2] = {p.getOutgoing(0)[0].get(), nullptr};
            const Edge* qLoop[2] = {q.getOutgoing(0)[0].get(), nullptr};
            ASSERT_TRUE(fixture.put(afterP, EdgeArrayPool::intern(pLoop)));
            EXPECT_TRUE(fixture.put(closing, EdgeArrayPool::intern(qLoop)));
            EXPECT_EQ(fixture.secondWaiting.size(), test.enlarged ? 1u : 0u);
            EXPECT_EQ(fixture.sink.puts, test.enlarged ? 2 : 3);
            if (test.enlarged) {
                const double limitPoint[4] = {0, 1, 0.5, 2};
                EXPECT_TRUE(closing->getZone().contains(limitPoint, 4));
            }
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(StepRecorder, RecordsTheClocksAStepBoundsAndResetsWithoutChangingTheState) {
    CompiledSystem model(
        single(location("l", {{"invariant", "x <= 1 && z <= 5"}}) + init("l") +
                   transition("l", "l", {{"guard", "x == 1 && y >= 2"}, {"assignment", "x = 0, i = 3"}}),
               "clock x, y, z; int i;"));
    {
        SymbolicState* state = model.system->createInitialSymbolicState(nullptr);
        const Edge& loop = *model.system->getStaticProcesses()[0]->getOutgoing(0)[0];
        const Edge* transition[2] = {&loop, nullptr};
        std::vector<int32_t> values(static_cast<size_t>(state->getVariableVector().getSize()));
        std::vector<int32_t> metaValues(static_cast<size_t>(state->getMetaVector().getSize()) + 1);
        std::vector<uint32_t> bounded(1, 0);
        std::vector<uint32_t> reset(1, 0);
        StepRecorder recorder(state, values.data(), metaValues.data(), bounded, reset);
        model.system->checkInvariants(recorder, nullptr);
        loop.evaluateClockGuard(recorder);
        model.system->applyUpdates(recorder, transition);
        // Clocks 1, 2, 3 are x, y, z: x and z have upper bounds, y only a lower one; x is reset.
        EXPECT_EQ(bounded[0], (1u << 1) | (1u << 3));
        EXPECT_EQ(reset[0], 1u << 1);
        EXPECT_EQ(state->getVariables()[0], 0);
        state->release();
    }
    expectPoolBalanced(*model.system);
}
