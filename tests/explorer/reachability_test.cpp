// The reachability search end to end on networks built by hand: verdicts, re-checks of kept lists,
// supremum and infimum, goals of the convex-hull list whose traces do not replay, dumps and the state
// pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "explorer/css_passed_waiting_list.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "support/hand_network.h"
#include "support/search_harness.h"
#include "support/small_networks.h"

namespace {

// A job whose goal is one expression (and, for supremum and infimum, the expressions after it).
base::Handle<CountingJob> jobFor(std::vector<ExpressionHandle> expressions,
                                 PropertyKind kind = kindReachable) {
    base::Handle<CountingJob> job(new CountingJob(kind));
    // Order matters for a supremum or infimum: the first expression is the condition, the later
    // ones are the values whose bound is sought.
    for (ExpressionHandle& expression : expressions)
        job->addExpression(Ardun::expression_t(), expression);
    return job;
}

// Every state made by the System is back in its pool.
void expectPoolBalanced(const System& system) {
    // Holds once nobody keeps a state, so callers first end the harness's scope or, where the
    // harness lives on, drop its sink.
    EXPECT_EQ(system.getFreeStateCount(), system.getStateCount());
}

// Counts the processes that stand in their critical location. The index serves both the state and
// network.critical, so the two must list the processes in the same order.
int32_t criticalCount(const FischerNetwork& network, const SymbolicState& state) {
    int32_t inside = 0;
    for (size_t process = 0; process < network.critical.size(); ++process)
        inside += state.getLocation(static_cast<int32_t>(process)) == network.critical[process] ? 1 : 0;
    return inside;
}

}  // namespace

// Three sizes with and without the weakened guard make 6 networks; 2 orders, 2 representations, 3
// reductions and 3 extrapolations make 36 option sets, so 216 searches run.
TEST(Reachability, FischerKeepsMutualExclusionAndTheWeakenedGuardBreaksItUnderEveryConfiguration) {
    for (int32_t n = 2; n <= 4; ++n) {
        for (bool weakened : {false, true}) {
            // One network serves all 36 option sets, so a state lost by one search shows in the
            // pool check right after it, with the trace message naming the options.
            FischerNetwork network(n, 2, weakened);
            for (int32_t order : {0, 1}) {
                for (int32_t representation : {0, 1}) {
                    for (int32_t reduction : {0, 1, 2}) {
                        for (int32_t extrapolation : {2, 3, 4}) {
                            SearchOptions options{order, representation, reduction, extrapolation};
                            SCOPED_TRACE(testing::Message()
                                         << "N=" << n << " weakened=" << weakened << " order=" << order
                                         << " representation=" << representation << " reduction=" << reduction
                                         << " extrapolation=" << extrapolation);
                            {
                                // The harness lives in a block of its own: it has to be gone, with
                                // its lists and sink, before the pool is compared.
                                SearchHarness harness(*network.system, options);
                                ExpressionHandle twoCritical(new TwoCritical(network));
                                base::Handle<CountingJob> job = jobFor({twoCritical});
                                // The search returns true when the goal is reached, which is
                                // expected exactly for the weakened guard.
                                ASSERT_EQ(harness.search(*job), weakened);
                                if (weakened) {
                                    // The trace runs from the initial state, with nobody critical,
                                    // to the goal state with two. The assertion on emptiness comes
                                    // first because front() and back() need an element.
                                    const std::vector<Path*> steps = harness.rebuildTrace(twoCritical.get());
                                    ASSERT_FALSE(steps.empty());
                                    EXPECT_EQ(criticalCount(network, steps.back()->getState()), 2);
                                    EXPECT_EQ(criticalCount(network, steps.front()->getState()), 0);
                                }
                            }
                            expectPoolBalanced(*network.system);
                        }
                    }
                }
            }
        }
    }
}

TEST(Reachability, FischerWithFiveProcessesUnderTheDefaultConfiguration) {
    for (bool weakened : {false, true}) {
        FischerNetwork network(5, 2, weakened);
        {
            SearchHarness harness(*network.system);
            ExpressionHandle twoCritical(new TwoCritical(network));
            base::Handle<CountingJob> job = jobFor({twoCritical});
            EXPECT_EQ(harness.search(*job), weakened);
        }
        expectPoolBalanced(*network.system);
    }
}

TEST(Reachability, AGoalThatHoldsInitiallyStopsBeforeTheFirstWaitingState) {
    FischerNetwork network(3, 2, false);
    {
        SearchOptions options;
        // With silent off the job's progress calls are counted, so the zero below says that the
        // search ended before it began expanding.
        options.silent = false;
        SearchHarness harness(*network.system, options);
        base::Handle<CountingJob> job = jobFor({variableIs(network.id, 0)});
        EXPECT_TRUE(harness.search(*job));
        EXPECT_EQ(job->progressCalls, 0);
        // The trace consists of the initial state alone.
        EXPECT_EQ(harness.rebuildTrace(nullptr).size(), 1u);
    }
    expectPoolBalanced(*network.system);
}

TEST(Reachability, AKeptListIsRecheckedForANewGoalBeforeTheInitialStateIsPut) {
    FischerNetwork network(3, 2, false);
    {
        SearchOptions options;
        options.silent = false;
        SearchHarness harness(*network.system, options);
        // The whole state space, kept.
        base::Handle<CountingJob> first = jobFor({ExpressionHandle(new Constant(0))});
        // The constant 0 holds nowhere, so the search runs through the whole state space and
        // returns false, leaving a full list in the harness for the second job.
        EXPECT_FALSE(harness.search(*first));
        EXPECT_GT(first->progressCalls, 0);
        // Some stored state has id == 2; the re-check finds one without expanding anything.
        base::Handle<CountingJob> second = jobFor({variableIs(network.id, 2)});
        EXPECT_TRUE(harness.search(*second));
        // Zero calls, against more than zero in the first search, tell the re-check of stored
        // states from a new exploration.
        EXPECT_EQ(second->progressCalls, 0);
        EXPECT_EQ(network.id->getValue(*harness.sink->getReached()), 2);
    }
    expectPoolBalanced(*network.system);
}

TEST(Reachability, SupremumAndInfimumLeaveTheirAnswersInTheRecords) {
    // `initial` is the record handed to the search, `answer` the bound expected in it afterwards,
    // and `stopsEarly` the expected return value of the search.
    struct Case {
        const char* what;
        bool bounded;
        bool down;
        PropertyKind kind;
        bool clock;
        SupInfRecord initial;
        int32_t answer;
        bool stopsEarly;
    };
    // Clock answers are encoded bounds, integer answers plain values: dbm::lessEqual(5) stands for
    // "at most 5", while the 3 of the integer supremum is the value of i itself.
    const Case cases[] = {
        {"sup of a bounded clock",
         true,
         false,
         kindSupremum,
         true,
         {1, dbm::infinity, false},
         dbm::lessEqual(5),
         false},
        {"sup of an unbounded clock",
         false,
         false,
         kindSupremum,
         true,
         {1, dbm::infinity, false},
         dbm::infinity,
         true},
        {"sup of an integer", true, false, kindSupremum, false, {0, 10, false}, 3, false},
        {"inf of a clock", true, false, kindInfimum, true, {1, dbm::infinity, false}, 1, true},
        {"inf of an integer", true, true, kindInfimum, false, {0, 10, false}, 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CounterNetwork network(test.bounded, test.down);
        {
            SearchHarness harness(*network.system);
            ExpressionHandle value;
            if (test.clock) {
                // Clock 1 is the first real clock; index 0 belongs to the reference clock.
                const Expression::IndexSet clocks{1};
                value = test.kind == kindSupremum
                            ? ExpressionHandle(new ClockSupExpr(ExpressionHandle(new Constant(1)), clocks))
                            : ExpressionHandle(new ClockInfExpr(ExpressionHandle(new Constant(1)), clocks));
                // Raises the upper bound known for the clock to the maximum before the search
                // starts. Extrapolation may drop bounds above the largest constant it knows, and
                // the supremum of 5 would then come out too large.
                harness.queryInfo.updateUpperBound(1, dbm::maxBoundValue);
            } else {
                value = ExpressionHandle(network.i);
            }
            // The condition holds in every state, so no state is left out of the bound.
            base::Handle<CountingJob> job = jobFor({always(), value}, test.kind);
            std::vector<SupInfRecord> records{test.initial};
            // A supremum that has reached infinity cannot grow, so that search stops with true.
            // The integer answers 3 and 1 lie inside the initial range of 0 to 10, where a later
            // state could still improve them, so those searches run to the end.
            EXPECT_EQ(harness.search(*job, &records), test.stopsEarly);
            EXPECT_TRUE(records[0].seen);
            // A supremum is collected in the low field, an infimum in the high one.
            EXPECT_EQ(test.kind == kindSupremum ? records[0].low : records[0].high, test.answer);
        }
        expectPoolBalanced(*network.system);
    }
}

TEST(Reachability, ASupremumWithoutExpressionsStopsAtTheFirstStateOfItsCondition) {
    CounterNetwork network(true, false);
    SearchHarness harness(*network.system);
    // With no value after the condition and no records passed, the supremum job behaves like a
    // reachability job for i == 2.
    base::Handle<CountingJob> job = jobFor({variableIs(network.i, 2)}, kindSupremum);
    EXPECT_TRUE(harness.search(*job));
    EXPECT_EQ(network.i->getValue(*harness.sink->getReached()), 2);
}

namespace {

// A convex-hull list that cannot keep any discrete state exactly: its search cannot refine.
class UnrefinableHullList : public CHPassedWaitingList {
  public:
    // A refusal means that the discrete state was not newly marked, so the search has nothing to
    // gain from running again.
    bool keepExact(const SymbolicState&) override { return false; }
};

pipeline::Connectable* createUnrefinableHullList(pipeline::StageRegistry&, const char*) {
    auto* list = new UnrefinableHullList();
    int32_t breadthFirst = 0;
    list->setProperty(pipeline::property::STATE_ORDER, &breadthFirst);
    return list;
}

void registerUnrefinableHullList(pipeline::StageRegistry& registry) {
    // Registers under the name of the list stage, so that a chain built from this registry gets
    // the list that cannot refine.
    registry.set("passed-waiting-list", createUnrefinableHullList);
}

}  // namespace

TEST(Reachability, AConvexHullGoalWhoseTraceCannotBeReplayedIsRefinedAwayOrLeftUndecided) {
    GapNetwork network;
    struct Case {
        int32_t representation;
        void (*extraStages)(pipeline::StageRegistry&);
        bool undecided;
    };
    // The hull of s1 holds x = 2, which no real state does: refined, the search answers for sure.
    const Case cases[] = {{3, nullptr, false}, {0, nullptr, false}, {3, registerUnrefinableHullList, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.representation);
        SearchOptions options;
        options.representation = test.representation;
        SearchHarness harness(*network.system, options, test.extraStages);
        // The query compares x with 2.
        harness.queryInfo.updateLowerBound(1, 2);
        harness.queryInfo.updateUpperBound(1, 2);
        base::Handle<CountingJob> job = jobFor({network.gap()});
        EXPECT_FALSE(harness.search(*job));
        // The search returns false in all three cases, so this flag alone separates a definite
        // "not reachable" from a hull goal that could be neither replayed nor refined.
        EXPECT_EQ(harness.undecided, test.undecided);
    }
    expectPoolBalanced(*network.system);
}

TEST(Reachability, DumpWritesOneReachedBlockPerReachedState) {
    FischerNetwork network(2, 2, true);
    // Set before the harness is built and removed after the search, so that other tests in this
    // process do not dump.
    setenv("KALVEX_DUMP_STATE", "1", 1);
    testing::internal::CaptureStderr();
    {
        SearchHarness harness(*network.system);
        base::Handle<CountingJob> job = jobFor({ExpressionHandle(new TwoCritical(network))});
        EXPECT_TRUE(harness.search(*job));
    }
    const std::string dumped = testing::internal::GetCapturedStderr();
    unsetenv("KALVEX_DUMP_STATE");
    EXPECT_EQ(dumped.find("Reached:\n"), 0u);
    // Searching from position 1 skips the block found at position 0; a second reached state would
    // give another match.
    EXPECT_EQ(dumped.find("Reached:", 1), std::string::npos);
    // Both of the two processes are critical in the goal state, so P0 must be shown in cs.
    EXPECT_NE(dumped.find("P0.cs"), std::string::npos) << dumped;
}

namespace {

// Throws on every state where id is 2.
class FailsOnSecond : public TrivialExpression {
  public:
    explicit FailsOnSecond(Variable* id) : id(id) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        // Elsewhere the value is 0, so the goal does not hold and the search goes on until it
        // meets a state with id 2, when states are already stored and waiting.
        if (id->getValue(state) == 2) throw RuntimeException("%s", "Division by zero");
        return 0;
    }

  private:
    // Not owned; the network must outlive the expression.
    Variable* id;
};

}  // namespace

TEST(Reachability, AnEvaluationErrorLeavesThePoolBalancedAndTheChainReusable) {
    // The guard is weakened so that the query after the failure has a goal to reach.
    FischerNetwork network(3, 2, true);
    for (PropertyKind kind : {kindReachable, kindSupremum}) {
        SearchHarness harness(*network.system);
        base::Handle<CountingJob> failing = jobFor({ExpressionHandle(new FailsOnSecond(network.id))}, kind);
        EXPECT_THROW(harness.search(*failing), RuntimeException);
        // Dropping the sink gives back any state it still holds, so the pool can be checked while
        // the harness and its chain stay alive for the next search.
        harness.sink.reset();
        expectPoolBalanced(*network.system);
        // The same chain answers the next query.
        base::Handle<CountingJob> job = jobFor({ExpressionHandle(new TwoCritical(network))});
        EXPECT_TRUE(harness.search(*job));
    }
    expectPoolBalanced(*network.system);
}

TEST(Reachability, LocalExtrapolationRefusesDiagonalConstraintsAtStart) {
    GapNetwork network;
    SearchOptions options;
    options.extrapolation = 3;
    // A difference constraint in the query.
    SearchHarness harness(*network.system, options);
    // The constraint visits a fresh info object, which is then merged into the query's. It bounds
    // the difference of clocks 1 and 2, neither of them the reference clock, which makes it
    // diagonal.
    harness.queryInfo.merge([] {
        ExtrapolationInfo info;
        SimpleConstraintExpr difference({1, 2, dbm::lessEqual(1)});
        difference.accept(info);
        return info;
    }());
    base::Handle<CountingJob> job = jobFor({network.gap()});
    // Caught by hand because the message is compared too; FAIL covers a search that returns
    // normally.
    try {
        harness.search(*job);
        FAIL() << "no error";
    } catch (const RuntimeException& error) {
        EXPECT_STREQ(error.what(), "$Local_extrapolation_is_used_with_diagonal_constraints");
    }
}

TEST(Reachability, ARecheckUnderSpaceReductionRegeneratesTheForgottenCommittedStates) {
    // P: a -> c1 -> c2 -> b -> a with c1 and c2 committed, i counting the rounds up to 2.
    SystemHandle system(new System());
    system->reserveLocations(4);
    system->addClock("t(0)", 0, false);
    Variable* i = system->addStateVariable("i", 0, 5, 0, false);
    // The last argument has one character per location: blank for a and b, c for the committed c1
    // and c2.
    ProcessBuilder p(*system, "P", {"a", "c1", "c2", "b"}, false, " cc ");
    // The guard i < 2 keeps the state space finite. i grows on the edge from b to a, so c2 is
    // passed with i = 0 and then i = 1, and at i = 2 the process stays in a.
    withLabels(p.addEdge(0, 1), ExpressionHandle(new VariableBelow(i, 2)), always(), always());
    p.addEdge(1, 2);
    p.addEdge(2, 3);
    withLabels(p.addEdge(3, 0), always(), always(), ExpressionHandle(new Increment(i, 1)));
    Location* c2 = p.locations[2];
    p.finish();
    system->finaliseProcesses();
    for (int32_t reduction : {0, 1}) {
        SearchOptions options;
        options.reduction = reduction;
        options.silent = false;
        SearchHarness harness(*system, options);
        base::Handle<CountingJob> everything = jobFor({ExpressionHandle(new Constant(0))});
        // Fills the list that the second job re-checks; under reduction the committed states are
        // missing from it.
        EXPECT_FALSE(harness.search(*everything));
        // c2 in the second round: stored only without reduction, regenerated with it.
        ExpressionHandle goal(new AndExpr(ExpressionHandle(new InLocation(0, c2)), variableIs(i, 1)));
        base::Handle<CountingJob> second = jobFor({goal});
        EXPECT_TRUE(harness.search(*second)) << reduction;
        // No progress call means that the goal came out of the re-check, not out of a second
        // exploration.
        EXPECT_EQ(second->progressCalls, 0) << reduction;
        // The reached state is the regenerated one in c2, not the stored state it was derived
        // from.
        EXPECT_EQ(harness.sink->getReached()->getLocation(0), c2);
    }
    expectPoolBalanced(*system);
}
