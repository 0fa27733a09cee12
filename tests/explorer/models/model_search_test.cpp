// Reachability, supremum, infimum and traces on models loaded from XML and compiled, with the stages
// registered as the model checker will register them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/model/node_kinds.h"
#include "runtime/basic_expressions.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

namespace {

// Fischer's protocol as our model has it: invariant x <= K in req, guard x > K (weakened: x >= K) in
// wait, K = 2.
std::string fischer(int32_t n, bool weakened) {
    return nta(
        "const int N = " + std::to_string(n) + "; const int K = 2; typedef int[1,N] id_t; int id;",
        templ("P", "const id_t pid", "clock x;",
              location("A") + location("req", {{"invariant", "x <= K"}}) + location("wait") + location("cs") +
                  init("A") + transition("A", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                  transition("req", "wait", {{"assignment", "x = 0, id = pid"}}) +
                  transition("wait", "req", {{"guard", "id == 0"}, {"assignment", "x = 0"}}) +
                  transition("wait", "cs",
                             {{"guard", std::string(weakened ? "x >= K" : "x > K") + " && id == pid"}}) +
                  transition("cs", "A", {{"assignment", "id = 0"}})),
        "system P;");
}

// Two processes in cs, as one state formula over every pair.
std::string twoInCritical(int32_t n) {
    std::string formula;
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = i + 1; j <= n; ++j) {
            if (!formula.empty()) formula += " || ";
            formula += "P(" + std::to_string(i) + ").cs && P(" + std::to_string(j) + ").cs";
        }
    }
    return formula;
}

Ardun::expression_t findKind(const Ardun::expression_t& expression, Ardun::nodekind_t kind) {
    if (expression.empty() || expression.getKind() == kind) return expression;
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        Ardun::expression_t found = findKind(expression[i], kind);
        if (!found.empty()) return found;
    }
    return Ardun::expression_t();
}

// The state formula of "E<> φ" compiled as the job's goal, its clock bounds entered in the harness.
ExpressionHandle goalOf(CompiledSystem& model, SearchHarness& harness, const std::string& formula) {
    const Ardun::expression_t property = model.query("E<> " + formula);
    ExpressionHandle goal = model.compiler->buildFormula(property[0], nullptr);
    goal->accept(harness.queryInfo);
    return goal;
}

base::Handle<CountingJob> jobFor(std::vector<ExpressionHandle> expressions,
                                 PropertyKind kind = kindReachable) {
    base::Handle<CountingJob> job(new CountingJob(kind));
    for (ExpressionHandle& expression : expressions)
        job->addExpression(Ardun::expression_t(), expression);
    return job;
}

int32_t criticalCount(const SymbolicState& state) {
    int32_t inside = 0;
    for (int32_t process = 0; process < state.getProcessCount(); ++process)
        inside += state.getLocation(process)->getName() == "cs" ? 1 : 0;
    return inside;
}

}  // namespace

TEST(ModelSearch, FischerKeepsMutualExclusionAndTheWeakenedGuardBreaksIt) {
    for (int32_t n = 2; n <= 5; ++n) {
        for (bool weakened : {false, true}) {
            CompiledSystem model(fischer(n, weakened));
            for (int32_t order : {0, 1}) {
                for (int32_t representation : {0, 1}) {
                    for (int32_t reduction : {0, 1, 2}) {
                        for (int32_t extrapolation : {2, 3, 4}) {
                            SCOPED_TRACE(testing::Message()
                                         << "N=" << n << " weakened=" << weakened << " order=" << order
                                         << " representation=" << representation << " reduction=" << reduction
                                         << " extrapolation=" << extrapolation);
                            SearchHarness harness(*model.system,
                                                  {order, representation, reduction, extrapolation});
                            ExpressionHandle goal = goalOf(model, harness, twoInCritical(n));
                            base::Handle<CountingJob> job = jobFor({goal});
                            ASSERT_EQ(harness.search(*job), weakened);
                            if (!weakened) continue;
                            const std::vector<Path*> steps = harness.rebuildTrace(goal.get());
                            ASSERT_FALSE(steps.empty());
                            EXPECT_EQ(criticalCount(steps.back()->getState()), 2);
                            EXPECT_EQ(criticalCount(steps.front()->getState()), 0);
                        }
                    }
                }
            }
            EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
        }
    }
}

// A bus shared by n stations (carrier sense with collision detection) whose free location is
// committed: a station that finds the bus free must start at once, so clocks keep their offsets
// there and zones grow by one back-off step at each collision round.
std::string committedBus(int32_t n) {
    const std::string bus = templ(
        "Bus", "", "clock y;",
        location("free", {}, "committed") + location("carrying") +
            location("garbled", {{"invariant", "y <= SIGMA"}}) + init("free") +
            transition("free", "carrying", {{"synchronisation", "begin?"}, {"assignment", "y = 0"}}) +
            transition("carrying", "free", {{"synchronisation", "end?"}, {"assignment", "y = 0"}}) +
            transition("carrying", "carrying", {{"guard", "y >= SIGMA"}, {"synchronisation", "busy!"}}) +
            transition("carrying", "garbled",
                       {{"guard", "y < SIGMA"}, {"synchronisation", "begin?"}, {"assignment", "y = 0"}}) +
            transition("garbled", "free", {{"synchronisation", "collision!"}, {"assignment", "y = 0"}}));
    const std::string station = templ(
        "Station", "const station_t id", "clock x;",
        location("ready") + location("sending", {{"invariant", "x <= LAMBDA"}}) +
            location("backoff", {{"invariant", "x <= 2 * SIGMA"}}) + init("ready") +
            transition("ready", "sending", {{"synchronisation", "begin!"}, {"assignment", "x = 0"}}) +
            transition("ready", "backoff", {{"synchronisation", "busy?"}, {"assignment", "x = 0"}}) +
            transition("ready", "backoff", {{"synchronisation", "collision?"}, {"assignment", "x = 0"}}) +
            transition("sending", "ready",
                       {{"guard", "x == LAMBDA"}, {"synchronisation", "end!"}, {"assignment", "x = 0"}}) +
            transition("sending", "backoff",
                       {{"guard", "x < SIGMA"}, {"synchronisation", "collision?"}, {"assignment", "x = 0"}}) +
            transition("backoff", "sending", {{"synchronisation", "begin!"}, {"assignment", "x = 0"}}) +
            transition("backoff", "backoff", {{"synchronisation", "busy?"}, {"assignment", "x = 0"}}) +
            transition("backoff", "backoff", {{"synchronisation", "collision?"}, {"assignment", "x = 0"}}));
    return nta("const int N = " + std::to_string(n) +
                   "; const int LAMBDA = 808; const int SIGMA = 26; chan begin, end, busy;"
                   " broadcast chan collision; typedef int[1,N] station_t;",
               bus + station, "system Bus, Station;");
}

TEST(ModelSearch, BreadthFirstFollowsAZoneThatOutgrowsExploredOnes) {
    // Breadth first, each zone that grows round the collision cycle was explored at every step in
    // every interleaving of the stations: 18 154 states expanded for 248 stored at three stations,
    // against 3 330 depth first. Both orders must find the same states and verdicts.
    CompiledSystem model(committedBus(3));
    // stored: the states stored when the whole space was searched (the goal's constants count).
    struct Case {
        const char* goal;
        bool reached;
        int32_t stored;
    };
    const Case cases[] = {
        {"false", false, 248},
        {"Bus.garbled && Bus.y > SIGMA", false, 248},
        {"Bus.carrying && Station(1).sending && Station(2).sending && Station(3).sending", true, 0},
        {"Station(1).sending && Station(1).x == LAMBDA && Station(2).backoff", true, 0},
    };
    for (const Case& c : cases) {
        int32_t expanded[2] = {0, 0};
        for (int32_t order : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.goal << ", order " << order);
            SearchOptions options;
            options.order = order;
            options.representation = 1;
            options.extrapolation = 3;
            options.trace = false;
            options.silent = false;
            SearchHarness harness(*model.system, options);
            base::Handle<CountingJob> job = jobFor({goalOf(model, harness, c.goal)});
            EXPECT_EQ(harness.search(*job), c.reached);
            expanded[order] = job->progressCalls;
            if (!c.reached) {
                EXPECT_EQ(job->getStatistics().findStatistic("Size")->getValue(), c.stored);
            }
        }
        if (!c.reached) {
            EXPECT_LE(expanded[0], expanded[1]) << c.goal;
        }
    }
    EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
}

TEST(ModelSearch, BreadthFirstExpansionsStayWithinTheirBounds) {
    // Whole state spaces, breadth first; the counts are exact, the bounds those reached now. A larger
    // zone of an explored state goes ahead only while that state's successors wait, when it is no
    // deeper than that state, or when it came round a cycle from it: Fischer's protocol keeps the
    // counts of a plain queue (sending every such zone ahead expanded 1 126 and 4 412), and the
    // committed bus, whose zones grow round the collision cycle, stays far below the plain queue's
    // 18 154 at three stations and its endless search at four (756 and 11 265 with every such zone
    // ahead; 765 and 11 898 when only waiting successors and ancestors within reach counted).
    struct Case {
        std::string model;
        int32_t representation;
        int32_t extrapolation;
        int32_t stored;
        int32_t expandedAtMost;
    };
    const Case cases[] = {
        {fischer(5, false), 0, 4, 727, 977},
        {fischer(6, false), 0, 4, 2378, 3458},
        {committedBus(3), 1, 3, 248, 756},
        {committedBus(4), 1, 3, 2990, 10972},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.substr(0, 40));
        CompiledSystem model(c.model);
        SearchOptions options;
        options.representation = c.representation;
        options.extrapolation = c.extrapolation;
        options.trace = false;
        options.silent = false;
        SearchHarness harness(*model.system, options);
        base::Handle<CountingJob> job = jobFor({goalOf(model, harness, "false")});
        EXPECT_FALSE(harness.search(*job));
        EXPECT_EQ(job->getStatistics().findStatistic("Size")->getValue(), c.stored);
        EXPECT_LE(job->progressCalls, c.expandedAtMost);
    }
}

TEST(ModelSearch, AGoalOfTheInitialStateAndARecheckOfAKeptList) {
    CompiledSystem model(fischer(3, false));
    SearchOptions options;
    options.silent = false;
    SearchHarness harness(*model.system, options);
    base::Handle<CountingJob> initially = jobFor({goalOf(model, harness, "id == 0")});
    EXPECT_TRUE(harness.search(*initially));
    EXPECT_EQ(initially->progressCalls, 0);
    base::Handle<CountingJob> everything = jobFor({goalOf(model, harness, "id == 9")});
    EXPECT_FALSE(harness.search(*everything));
    base::Handle<CountingJob> kept = jobFor({goalOf(model, harness, "P(3).wait && id == 3")});
    EXPECT_TRUE(harness.search(*kept));
    EXPECT_EQ(kept->progressCalls, 0);
}

TEST(ModelSearch, SupremumAndInfimumOfClocksAndIntegers) {
    // C: l with x <= 5, looping i++ while i < 3. D: y in a location without invariant, alone.
    CompiledSystem bounded(nta("clock x; int[0,10] i;",
                               templ("C", "", "",
                                     location("l", {{"invariant", "x <= 5"}}) + init("l") +
                                         transition("l", "l", {{"guard", "i < 3"}, {"assignment", "i++"}})),
                               "system C;"));
    CompiledSystem unbounded(nta("clock y;", templ("D", "", "", location("m") + init("m")), "system D;"));
    struct Case {
        CompiledSystem& model;
        const char* query;
        bool clock;
        SupInfRecord initial;
        int32_t answer;
        bool stopsEarly;
    };
    const Case cases[] = {
        {bounded, "sup: x", true, {1, dbm::infinity, false}, dbm::lessEqual(5), false},
        {unbounded, "sup: y", true, {1, dbm::infinity, false}, dbm::infinity, true},
        {bounded, "sup: i", false, {0, 10, false}, 3, false},
        {bounded, "inf: x", true, {1, dbm::infinity, false}, 1, true},
        {bounded, "inf: i", false, {0, 10, false}, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const bool supremum = test.query[0] == 's';
        SearchHarness harness(*test.model.system);
        const Ardun::expression_t property = test.model.query(test.query);
        ExpressionHandle value;
        if (test.clock) {
            const Ardun::expression_t clock = findKind(property, Ardun::IDENTIFIER);
            value =
                supremum ? test.model.compiler->compileSup(clock) : test.model.compiler->compileInf(clock);
            value->accept(harness.queryInfo);
        } else {
            value = test.model.compiler->compileToExpression(findKind(property, Ardun::IDENTIFIER));
        }
        base::Handle<CountingJob> job =
            jobFor({ExpressionHandle(new Constant(1)), value}, supremum ? kindSupremum : kindInfimum);
        std::vector<SupInfRecord> records{test.initial};
        EXPECT_EQ(harness.search(*job, &records), test.stopsEarly);
        EXPECT_TRUE(records[0].seen);
        EXPECT_EQ(supremum ? records[0].low : records[0].high, test.answer);
    }
}

TEST(ModelSearch, ATraceThroughChannelPrioritiesIsReplayedThroughThePriorityStage) {
    // a above b: P takes b only where a's guard x > 3 fails; p2 keeps the zone of that moment.
    CompiledSystem model(
        nta("clock x, y; chan a, b; chan priority b < a;",
            templ("P", "", "",
                  location("p0") + location("p1") + location("p2", {{"invariant", "y <= 0"}}) + init("p0") +
                      transition("p0", "p1", {{"guard", "x > 3"}, {"synchronisation", "a!"}}) +
                      transition("p0", "p2", {{"synchronisation", "b!"}, {"assignment", "y = 0"}})) +
                templ("Q", "", "",
                      location("q") + init("q") + transition("q", "q", {{"synchronisation", "a?"}}) +
                          transition("q", "q", {{"synchronisation", "b?"}})),
            "system P, Q;"));
    ASSERT_TRUE(model.system->hasPriorities);
    SearchHarness harness(*model.system);
    ExpressionHandle goal = goalOf(model, harness, "P.p2");
    ExpressionHandle late = goalOf(model, harness, "x > 3");
    base::Handle<CountingJob> job = jobFor({goal});
    ASSERT_TRUE(harness.search(*job));
    const std::vector<Path*> steps = harness.rebuildTrace(goal.get());
    ASSERT_EQ(steps.size(), 2u);
    SymbolicState* last = steps.back()->getState().clone();
    EXPECT_NE(goal->evaluate(*last), 0);
    EXPECT_EQ(late->evaluate(*last), 0);
    last->release();
}
