// Robust reachability on models loaded from XML and compiled: the checker built from the stages
// registered as the model checker will register them, its verdicts set against the plain search's,
// and the search path and waiting stacks driven by hand where the bounds of the search show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/css.h"
#include "explorer/delay_filter.h"
#include "explorer/passed_list.h"
#include "explorer/robust_dfs_stack.h"
#include "explorer/robust_reachability_checker.h"
#include "explorer/robust_reachable_zones.h"
#include "explorer/robust_waiting_stack.h"
#include "explorer/step_recorder.h"
#include "explorer/stop_sinks.h"
#include "explorer/trace_store.h"
#include "explorer/transition_filter.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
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
using compiler_testing::Labels;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

namespace {

pipeline::Connectable* createTestPassedList(pipeline::StageRegistry&, const char*) {
    return createCSSPassedList().release();
}

// The transition and delay stages of the checks here fail a check that expands far more states, or
// delays far more successors, than any of these models needs (Fischer's protocol with five processes
// expands about 5 000 states and delays about 100 000 successors), so that a check that does not end
// fails instead of hanging: where the search path grows without end, and where it closes and
// accelerates cycles without end (the acceleration delays every successor it computes).
class BoundedTransitionFilter : public TransitionFilter {
  public:
    static constexpr int64_t limit = 100000;

    bool put(SymbolicState* state) override {
        if (++expansions > limit) {
            state->release();
            throw std::runtime_error("the robust check does not end");
        }
        return TransitionFilter::put(state);
    }

  private:
    int64_t expansions = 0;
};

pipeline::Connectable* createBoundedTransitionFilter(pipeline::StageRegistry&, const char*) {
    return new BoundedTransitionFilter();
}

class BoundedDelayFilter : public DelayFilter {
  public:
    static constexpr int64_t limit = 5000000;

    bool put(Successor* successor) override {
        if (++delays > limit) {
            successor->state->release();
            throw std::runtime_error("the robust check does not end");
        }
        return DelayFilter::put(successor);
    }

  private:
    int64_t delays = 0;
};

pipeline::Connectable* createBoundedDelayFilter(pipeline::StageRegistry&, const char*) {
    return new BoundedDelayFilter();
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
        registry.set("transition-filter", createBoundedTransitionFilter);
        registry.set("delay-filter", createBoundedDelayFilter);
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
        stage.setProperty(TRACESTORE, withTrace ? traceStore.get() : nullptr);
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
    // Without a trace store the checker follows the unions of the zones reached breadth first.
    bool withTrace = true;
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

TEST(RobustReachability, FischerKeepsMutualExclusionUnderDriftUpToFiveProcesses) {
    // Every round resets the clocks it compares, and the search path closes its cycles over and
    // over: the covered states unfolded again must not multiply with the processes.
    for (int n = 2; n <= 5; ++n) {
        const std::string last = "P(" + std::to_string(n) + ")";
        struct Case {
            std::string goal;
            bool reached;
        };
        const Case cases[] = {
            {"P(1).cs && " + last + ".cs", false},
            {last + ".cs", true},
            {"P(1).cs && " + last + ".wait", true},
            {"P(1).req && " + last + ".req && P(1).x > 2", false},
        };
        CompiledSystem model(fischer(n));
        for (const Case& test : cases) {
            SCOPED_TRACE(std::to_string(n) + " processes: " + test.goal);
            {
                RobustHarness harness(model);
                EXPECT_EQ(harness.plain(test.goal), test.reached);
                bool reached = false;
                ASSERT_NO_THROW(reached = harness.robust(test.goal));
                EXPECT_EQ(reached, test.reached);
            }
            expectPoolBalanced(*model.system);
        }
    }
}

namespace {

// Random networks of four processes, each with a clock of its own, three locations (some with an
// invariant, some urgent or committed) and edges with clock guards, guards and updates of a shared
// integer, resets and a binary channel. A linear congruential sequence, drawn one statement at a
// time, makes them the same with every compiler.
class RandomNetwork {
  public:
    explicit RandomNetwork(uint32_t seed) : draw(seed) {
        std::string templates;
        std::string system = "system ";
        for (uint32_t process = 0; process < processes; ++process) {
            const std::string prefix = "p" + std::to_string(process) + "_l";
            std::string body;
            for (uint32_t l = 0; l < locations; ++l) {
                Labels labels;
                if (below(4) == 0) labels.push_back({"invariant", "x <= " + std::to_string(1 + below(4))});
                const uint32_t kind = below(12);
                const char* kindName = l > 0 && kind == 0 ? "committed" : kind == 1 ? "urgent" : "";
                body += location(prefix + std::to_string(l), labels, kindName);
            }
            body += init(prefix + "0");
            const uint32_t edges = 3 + below(3);
            for (uint32_t edge = 0; edge < edges; ++edge) {
                const std::string source = prefix + std::to_string(below(locations));
                const std::string target = prefix + std::to_string(below(locations));
                std::string guard;
                if (below(2) == 0) guard = "x " + comparison(below(5));
                if (below(10) < 3) guard += (guard.empty() ? "v " : " && v ") + comparison(below(4));
                std::string update;
                if (below(2) == 0) update = "x = 0";
                if (below(10) < 3) update += (update.empty() ? "v = " : ", v = ") + std::to_string(below(4));
                const uint32_t sync = below(8);
                const char* channel = sync == 0 ? "a!" : sync == 1 ? "a?" : "";
                body += transition(source, target,
                                   {{"guard", guard}, {"synchronisation", channel}, {"assignment", update}});
            }
            const std::string name = "T" + std::to_string(process);
            templates += templ(name, "", "clock x;", body);
            system += name + (process + 1 < processes ? ", " : ";");
        }
        xml = nta("int[0,3] v; chan a;", templates, system);
        // Two processes in given locations, one of them with its clock above a constant; and the
        // clocks of two processes apart, which drift may bring about where no exact run does.
        const uint32_t first = below(processes);
        const uint32_t second = (first + 1 + below(processes - 1)) % processes;
        const std::string firstAt = at(first);
        const std::string secondAt = at(second);
        const std::string above = std::to_string(below(5));
        goals.push_back(firstAt + " && " + secondAt + " && T" + std::to_string(first) + ".x > " + above);
        const std::string apart = std::to_string(below(4));
        goals.push_back("T" + std::to_string(first) + ".x - T" + std::to_string(second) + ".x > " + apart);
    }

    std::string xml;
    std::vector<std::string> goals;

  private:
    static constexpr uint32_t processes = 4;
    static constexpr uint32_t locations = 3;

    std::string at(uint32_t process) {
        const std::string number = std::to_string(process);
        return "T" + number + ".p" + number + "_l" + std::to_string(below(locations));
    }
    uint32_t below(uint32_t n) {
        draw = draw * 1664525u + 1013904223u;
        return (draw >> 8) % n;
    }
    // A comparison with the bound; the operator is drawn after the bound.
    std::string comparison(uint32_t bound) {
        static const char* const operators[] = {"<", "<=", "==", ">=", ">"};
        return std::string(operators[below(5)]) + " " + std::to_string(bound);
    }

    uint32_t draw;
};

}  // namespace

TEST(RobustReachability, RandomNetworksReachEveryGoalOfThePlainSearchWithOrWithoutATraceAndEnd) {
    // Drift only adds runs: what the plain search reaches the robust check reaches too, and on some
    // of these networks more. Without a trace the robust search takes other ways (the zones reached
    // breadth first), which must give the same verdicts.
    int robustOnly = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        RandomNetwork network(seed);
        CompiledSystem model(network.xml);
        for (const std::string& goal : network.goals) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + goal);
            {
                RobustHarness traced(model);
                RobustHarness untraced(model);
                untraced.withTrace = false;
                const bool plain = traced.plain(goal);
                bool robust = false;
                ASSERT_NO_THROW(robust = traced.robust(goal));
                bool robustUntraced = false;
                ASSERT_NO_THROW(robustUntraced = untraced.robust(goal));
                EXPECT_EQ(robustUntraced, robust);
                if (plain) {
                    EXPECT_TRUE(robust);
                } else if (robust) {
                    ++robustOnly;
                }
            }
            expectPoolBalanced(*model.system);
        }
    }
    EXPECT_GT(robustOnly, 0);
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
        {"no clock", "", "", "", true},
        {"x bounded, never reset", "clock x;", "x <= 5", "", true},
        {"x bounded and reset", "clock x;", "x <= 5", ", x = 0", false},
    };
    for (const ShiftVariant& variant : variants) {
        for (int values : {2, 4, 9}) {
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
          path(*passed, secondWaiting, harness.registry) {
        harness.configure(*passed);
        harness.configure(path);
        path.setSink(&sink);
        passed->start();
        path.start();
    }
    ~PathFixture() {
        path.clear();
        secondWaiting.clear();
        passed->clear();
    }

    // The transition of an outgoing edge of the process's location, the first by default.
    const Edge* const* edgeFrom(int32_t locationIndex, size_t edgeIndex = 0) {
        const Process& process = *model.system->getStaticProcesses()[0];
        const Edge* edges[2] = {process.getOutgoing(locationIndex)[edgeIndex].get(), nullptr};
        return EdgeArrayPool::intern(edges);
    }

    bool put(SymbolicState* state, const Edge* const* transition) {
        Successor item{state, transition, {}};
        return path.put(&item);
    }

    CompiledSystem& model;
    RobustHarness harness;
    std::unique_ptr<PassedList> passed;
    RWaitingStack secondWaiting;
    RobustDFSStack path;
    CountingSink sink;
};

}  // namespace

TEST(RobustSearchPath, ACoveredStateIsUnfoldedOnceUnlessItRepeatsTheStepIntoItsCoverer) {
    // c is committed: time cannot pass on its loops, so they are never accelerated, and each copy
    // of the start that a loop pushes closes cycles on every state of the path. The start entered
    // through no transition; each copy through the loop it names.
    CompiledSystem model(
        single(location("c", {}, "committed") + init("c") + transition("c", "c") + transition("c", "c")));
    struct Case {
        const char* what;
        std::vector<size_t> loops;
        std::vector<bool> pushed;
    };
    const Case cases[] = {
        {"the same loop twice", {0, 0}, {true, false}},
        {"the other loop in between", {0, 1, 0}, {true, true, false}},
        {"the other loop twice", {0, 1, 1}, {true, true, false}},
        {"each loop once", {1, 0}, {true, true}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        {
            PathFixture fixture(model);
            SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
            ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
            std::vector<bool> pushed;
            for (size_t loop : test.loops)
                pushed.push_back(fixture.put(start->clone(), fixture.edgeFrom(0, loop)));
            EXPECT_EQ(pushed, test.pushed);
            EXPECT_EQ(fixture.sink.puts, 1 + std::count(pushed.begin(), pushed.end(), true));
            EXPECT_EQ(fixture.secondWaiting.size(), 0u);
        }
        expectPoolBalanced(*model.system);
    }
}

TEST(RobustSearchPath, AStateOutsideTheZonesOfThePathIsPushedWhateverTransitionLedToIt) {
    CompiledSystem model(single(location("c", {}, "committed") + init("c") + transition("c", "c")));
    {
        PathFixture fixture(model);
        SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
        ASSERT_TRUE(fixture.put(start, Trace::emptyTransition()));
        const Edge* const* loop = fixture.edgeFrom(0);
        ASSERT_TRUE(fixture.put(start->clone(), loop));
        // x = y = 0 on the path: with x free the state is covered by neither node; x = 1 only by the
        // wider state, which the same loop entered.
        SymbolicState* wider = start->clone();
        dbm::freeClock(wider->getZone(), 1);
        SymbolicState* inside = wider->clone();
        dbm::constrainToValue(inside->getZone(), 1, 1);
        EXPECT_TRUE(fixture.put(wider, loop));
        EXPECT_FALSE(fixture.put(inside, loop));
        EXPECT_EQ(fixture.sink.puts, 3);
    }
    expectPoolBalanced(*model.system);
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

TEST(RobustWaitingStack, HandsItemsOutNewestFirstAndOwnsOnlyThePushedStates) {
    CompiledSystem model(single(location("a") + init("a") + transition("a", "a") +
                                transition("a", "a", {{"assignment", "x = 0"}})));
    {
        RWaitingStack stack;
        SymbolicState* source = model.system->createInitialSymbolicState(nullptr);
        const Process& process = *model.system->getStaticProcesses()[0];
        const Edge* first[2] = {process.getOutgoing(0)[0].get(), nullptr};
        const Edge* second[2] = {process.getOutgoing(0)[1].get(), nullptr};
        Successor marker{source, Trace::emptyTransition(), {}};
        // A state without transitions: the marker alone stores nothing.
        stack.put(&marker);
        EXPECT_EQ(stack.size(), 0u);
        Successor a{source, first, {}};
        Successor b{source, second, {}};
        stack.put(&a);
        stack.put(&b);
        stack.put(&marker);
        stack.put(&a);
        ASSERT_EQ(stack.size(), 3u);
        const Edge* const* expected[] = {first, second, first};
        for (const Edge* const* edges : expected) {
            Successor out;
            ASSERT_TRUE(stack.get(out));
            EXPECT_EQ(out.state, source);
            EXPECT_EQ(out.edges[0], edges[0]);
            // The transition is the stack's interned copy, valid after the sender's buffer is gone.
            EXPECT_EQ(out.edges, EdgeArrayPool::intern(edges));
        }
        Successor out;
        EXPECT_FALSE(stack.get(out));
        // Pushed states belong to the stack until taken; clearing gives back the one left.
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

TEST(RobustReachableZones, ExpandsWhatIsStillInTheUnionAndALargerZoneOfAnExpandedStateNext) {
    CompiledSystem model(single(location("l") + init("l") + transition("l", "l")));
    {
        SymbolicState* start = model.system->createInitialSymbolicState(nullptr);
        dbm::up(start->getZone());
        // x = y within [low, high].
        auto diagonal = [&](int32_t low, int32_t high) {
            SymbolicState* state = start->clone();
            dbm::constrain(state->getZone(), 0, 1, dbm::lessEqual(-low));
            dbm::constrain(state->getZone(), 1, 0, dbm::lessEqual(high));
            return state;
        };
        ReachableZones zones;
        CountingSink goal;
        zones.goalTest = &goal;
        auto put = [&](SymbolicState* state) {
            Successor item{state, Trace::emptyTransition(), {}};
            zones.put(&item);
        };
        // Hands out the waiting states; each is given back, its lower bounds on x noted.
        auto takeAll = [&] {
            std::vector<std::vector<int32_t>> taken;
            while (SymbolicState* state = zones.takeWaiting()) {
                std::vector<int32_t> lows;
                for (const dbm::matrix_t& matrix : state->getZone())
                    lows.push_back(-dbm::boundValue(matrix(0, 1)));
                std::sort(lows.begin(), lows.end());
                taken.push_back(lows);
                state->release();
            }
            return taken;
        };

        put(diagonal(0, 1));
        SymbolicState* expanded = zones.takeWaiting();
        ASSERT_NE(expanded, nullptr);
        // While [0, 1] is expanded: [5, 6] is new, [0, 3] holds the expanded zone and is taken
        // first, and [0, 1] again is known.
        put(diagonal(5, 6));
        put(diagonal(0, 3));
        put(diagonal(0, 1));
        expanded->release();
        EXPECT_EQ(takeAll(), (std::vector<std::vector<int32_t>>{{0}, {5}}));
        EXPECT_EQ(goal.puts, 3);
        zones.endPass();

        // [10, 12] holds [10, 11], which has not been expanded yet: that one is not, and the other
        // keeps its place. [20, 22] holds one of the two DBMs of a waiting state, which keeps the other.
        put(diagonal(10, 11));
        put(diagonal(10, 12));
        SymbolicState* twoParts = diagonal(20, 21);
        SymbolicState* other = diagonal(30, 31);
        dbm::operator|=(twoParts->getZone(), other->getZone());
        other->release();
        put(twoParts);
        put(diagonal(20, 22));
        EXPECT_EQ(takeAll(), (std::vector<std::vector<int32_t>>{{10}, {30}, {20}}));
        EXPECT_EQ(goal.puts, 7);

        zones.endPass();
        const SymbolicState* known = zones.find(*start);
        ASSERT_NE(known, nullptr);
        for (double inside : {0.5, 2.0, 5.5, 11.5, 21.5, 30.5})
            EXPECT_TRUE(containsPoint(*known, inside, inside)) << inside;
        for (double outside : {4.0, 13.0, 25.0})
            EXPECT_FALSE(containsPoint(*known, outside, outside)) << outside;
        zones.clear();
        start->release();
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
