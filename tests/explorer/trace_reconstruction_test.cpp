// Rebuilding trace states by replaying recorded transitions through the search's own stages.
#include <gtest/gtest.h>

#include <vector>

#include "explorer/trace_reconstruction.h"
#include "runtime/channel_registry.h"
#include "runtime/edge_array.h"
#include "support/search_harness.h"
#include "support/small_networks.h"

namespace {

Transition transitionOf(const EdgeHandle& edge) {
    const Edge* array[2] = {edge.get(), nullptr};
    return EdgeArrayPool::intern(array);
}

TraceHandle traceOf(const std::vector<EdgeHandle>& taken) {
    auto* trace = new MTSTrace();
    TraceHandle handle(trace);
    for (auto edge = taken.rbegin(); edge != taken.rend(); ++edge)
        trace->pushFront(transitionOf(*edge));
    trace->rewind();
    return handle;
}

class ReplayTest : public ::testing::Test {
  protected:
    void SetUp() override { registerExplorerStages(registry, options, *system); }
    void TearDown() override {
        working.clear();
        EXPECT_EQ(system->getFreeStateCount(), system->getStateCount());
    }

    PathList replay(const std::vector<EdgeHandle>& taken) {
        SymbolicState* start = system->createInitialSymbolicState(nullptr);
        PathList steps;
        replayTrace(registry, *start, *traceOf(taken), steps, nullptr);
        start->release();
        return steps;
    }

    SplitNetwork split;
    SystemHandle system = split.system;
    SearchOptions options;
    pipeline::StageRegistry registry;
    PathList working;
};

}  // namespace

TEST_F(ReplayTest, AnEmptyTraceGivesTheDelayedStartState) {
    const PathList steps = replay({});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FALSE(steps.front()->getPredecessor());
    EXPECT_EQ(steps.front()->getTransition()[0], nullptr);
    // Delayed: x = y, unbounded.
    EXPECT_EQ(steps.front()->getState().getZone().getSupremum(1), dbm::infinity);
}

TEST_F(ReplayTest, ASuccessorOfTwoDBMsGivesTwoStepsAfterTheSameStep) {
    const PathList steps = replay({split.edges[0]});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps.front()->getPredecessor(), steps.back()->getPredecessor());
    EXPECT_EQ(steps.front()->getState().relation(steps.back()->getState()), dbm::Different);
    EXPECT_EQ(steps.front()->getTransition(), transitionOf(split.edges[0]));
}

TEST_F(ReplayTest, AnIncludedCandidateIsPrunedAndOfEqualOnesTheFirstSurvives) {
    const PathList splitSteps = replay({split.edges[0]});
    // x >= 2: [2, 3] is included in [2, inf); the survivor comes from the unbounded step.
    const PathList included = replay({split.edges[0], split.edges[1]});
    ASSERT_EQ(included.size(), 1u);
    const SymbolicState& from = included.front()->getPredecessor()->getState();
    EXPECT_EQ(from.getZone().getSupremum(1), dbm::infinity);
    // Resetting both clocks makes the two candidates equal: the one of the first step stays.
    const PathList equal = replay({split.edges[0], split.edges[2]});
    ASSERT_EQ(equal.size(), 1u);
    EXPECT_EQ(equal.front()->getPredecessor()->getState().relation(splitSteps.front()->getState()),
              dbm::Equal);
    // Linked forward, the chain leads from the start to the survivor.
    PathHandle last = equal.front();
    Path* first = last->linkForward();
    EXPECT_EQ(first->getSuccessor()->getSuccessor(), last.get());
    EXPECT_EQ(first->getSuccessor()->getSuccessor()->getSuccessor(), nullptr);
}

TEST_F(ReplayTest, GenerateTracePicksTheFirstLastStepThatSatisfiesTheGoal) {
    SymbolicState* start = system->createInitialSymbolicState(nullptr);
    const TraceHandle trace = traceOf({split.edges[0]});
    // Without a goal: the first last step.
    PathHandle any = generateTrace(registry, *start, *trace, nullptr);
    ASSERT_TRUE(any);
    // Only the second DBM holds x = 5.
    ExpressionHandle five(new AndExpr(clockAtMost(1, 5), clockAtLeast(1, 5)));
    PathHandle five_ = generateTrace(registry, *start, *trace, five.get());
    ASSERT_TRUE(five_);
    EXPECT_EQ(five_->getState().getZone().getSupremum(1), dbm::infinity);
    // A goal no last step satisfies gives none.
    ExpressionHandle never(new Constant(0));
    EXPECT_FALSE(generateTrace(registry, *start, *trace, never.get()));
    start->release();
}

TEST(Replay, AStepThatCannotBeTakenLeavesTheStepsItFailedFrom) {
    GapNetwork gap(true);
    SearchOptions options;
    pipeline::StageRegistry registry;
    registerExplorerStages(registry, options, *gap.system);
    SymbolicState* start = gap.system->createInitialSymbolicState(nullptr);
    // s0 -> s1 by x <= 1, then x = 2 for s1 -> s2: impossible exactly.
    const TraceHandle trace = traceOf({gap.edges[0], gap.edges[2]});
    {
        PathList working;
        PathList tried;
        replayTrace(registry, *start, *trace, working, &tried);
        EXPECT_TRUE(working.empty());
        ASSERT_EQ(tried.size(), 1u);
        EXPECT_EQ(tried.front()->getState().getLocation(0), gap.target);
        // The failed step leads back to the start.
        ASSERT_TRUE(tried.front()->getPredecessor());
        EXPECT_FALSE(tried.front()->getPredecessor()->getPredecessor());
    }
    // Without a tried list there is no trace, and nothing is written or thrown.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(generateTrace(registry, *start, *trace, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    start->release();
    EXPECT_EQ(gap.system->getFreeStateCount(), gap.system->getStateCount());
}

TEST(Replay, AModelWithPrioritiesReplaysThroughThePriorityStage) {
    ChannelRegistry::clear();
    const int32_t a = ChannelRegistry::add(false, false, "a");
    const int32_t b = ChannelRegistry::add(false, false, "b");
    // P: p0 -> p1 on a! when x > 3; p0 -> p2 on b!, resetting y, into p2 with y <= 0. Q receives
    // both. a is above b, so b fires only where a cannot: x <= 3.
    SystemHandle system(new System());
    system->reserveLocations(4);
    system->addClock("t(0)", 0, false);
    system->addClock("x", 0, false);
    Variable* y = system->addClock("y", 0, false);
    system->hasClocks = true;
    system->initPriorities(ChannelRegistry::size());
    system->addPriorityOrder({a}, {b});
    std::string message;
    ASSERT_TRUE(system->checkPriorities(message)) << message;
    system->hasPriorities = true;
    ProcessBuilder p(*system, "P", {"p0", "p1", "p2"});
    p.locations[2]->setInvariant(clockAtMost(2, 0), "y<=0");
    withLabels(p.addEdge(0, 1, {a}), always(), clockAbove(1, 3), always());
    withLabels(p.addEdge(0, 2, {b}), always(), always(), assign({{y, 0}}));
    Location* lower = p.locations[2];
    p.finish();
    ProcessBuilder q(*system, "Q", {"q0"});
    q.addEdge(0, 0, {-a});
    q.addEdge(0, 0, {-b});
    q.finish();
    system->finaliseProcesses();
    {
        SearchHarness harness(*system);
        ExpressionHandle goal(new InLocation(0, lower));
        base::Handle<CountingJob> job(new CountingJob());
        job->addExpression(Ardun::expression_t(), goal);
        ASSERT_TRUE(harness.search(*job));
        const std::vector<Path*> steps = harness.rebuildTrace(goal.get());
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps.back()->getState().getLocation(0), lower);
        EXPECT_EQ(steps.back()->getState().getZone().getSupremum(1), dbm::lessEqual(3));
    }
    EXPECT_EQ(system->getFreeStateCount(), system->getStateCount());
    ChannelRegistry::clear();
}
