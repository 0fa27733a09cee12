// The sinks at the end of the checkers' chains, the progress stage and the job core.
#include <gtest/gtest.h>

#include "explorer/job_progress_filter.h"
#include "explorer/stop_sinks.h"
#include "runtime/basic_expressions.h"
#include "support/stage_doubles.h"
#include "support/store_fixture.h"

// Feeds hand-made items into the sinks and compares what they keep, what they answer and what they
// announce to a recording pipeline. Sinks that keep a state own it, so the tests also follow the
// pool's free count: a state that is replaced, dropped or given up must raise it by one. The
// remaining tests cover the sinks for trace pairs and plain outcomes, the progress stage, which
// passes items on and counts them, and the expression list of a job.
class StopSinkTest : public StoreFixture {
  protected:
    Successor successorOf(SymbolicState* state) { return Successor{state, nullptr, {}}; }
};

TEST_F(StopSinkTest, KeepsTheLatestGoalStateAndStopsThePipelineEachTime) {
    RecordingPipeline pipeline;
    {
        StopSink sink(pipeline, nullptr);
        SymbolicState* first = makeState(0, 0, 1, 0, {{0, 1}});
        SymbolicState* second = makeState(1, 0, 2, 0, {{0, 1}});
        // Counted after both states are taken, so every state the sink returns shows as one more.
        // The second put returns the first state, and the put without an item returns the second.
        const size_t freeBefore = system->getFreeStateCount();
        Successor one = successorOf(first);
        Successor two = successorOf(second);
        EXPECT_TRUE(sink.put(&one));
        EXPECT_TRUE(sink.put(&two));
        EXPECT_EQ(sink.getReached(), second);
        EXPECT_EQ(system->getFreeStateCount(), freeBefore + 1);
        EXPECT_EQ(pipeline.keys,
                  (std::vector<const char*>{pipeline::property::STOP, pipeline::property::REACHEDSTATE,
                                            pipeline::property::STOP, pipeline::property::REACHEDSTATE}));
        EXPECT_EQ(pipeline.reached, (std::vector<SymbolicState*>{first, second}));
        // A put without an item gives the kept state up.
        EXPECT_FALSE(sink.put(nullptr));
        EXPECT_EQ(sink.getReached(), nullptr);
        EXPECT_EQ(system->getFreeStateCount(), freeBefore + 2);
    }
}

TEST_F(StopSinkTest, KeepsTheCostOfTheStateWhenACostFunctionIsSet) {
    RecordingPipeline pipeline;
    StopSink sink(pipeline, metaCost);
    Successor goal = successorOf(makeState(0, 0, 0, 0, {{0, 1}}, 42));
    sink.put(&goal);
    EXPECT_EQ(sink.getCost(), 42);
}

TEST_F(StopSinkTest, MinCostSinkKeepsTheCheapestAndAnnouncesEachImprovedBound) {
    RecordingPipeline pipeline;
    std::vector<SymbolicState*> offered;
    // The costs are offered as 7, 9, 5: 7 is kept, 9 is dropped and 5 replaces 7.
    for (int32_t cost : {7, 9, 5})
        offered.push_back(makeState(0, 0, cost, 0, {{0, 1}}, cost));
    const size_t freeBefore = system->getFreeStateCount();
    {
        MinCostSink sink(pipeline, metaCost);
        for (SymbolicState* state : offered) {
            Successor successor = successorOf(state);
            EXPECT_TRUE(sink.put(&successor));
        }
        EXPECT_EQ(sink.getReached(), offered[2]);
        EXPECT_EQ(sink.getCost(), 5);
        // The first entry is sent on construction, when there is no bound yet. Cost 9 announces
        // nothing, although its put still answers true.
        EXPECT_EQ(pipeline.costs, (std::vector<int32_t>{MinCostSink::noCost, 7, 5}));
        // Each kept state is announced, so that the search can check its trace.
        EXPECT_EQ(pipeline.reached, (std::vector<SymbolicState*>{offered[0], offered[2]}));
        // No STOP may be sent, as the search has to go on to find cheaper goals.
        for (const char* key : pipeline.keys)
            EXPECT_NE(key, pipeline::property::STOP);
        EXPECT_EQ(system->getFreeStateCount(), freeBefore + 2);
        // Giving the state up lifts its bound: a dearer goal is kept again.
        EXPECT_FALSE(sink.put(nullptr));
        EXPECT_EQ(sink.getReached(), nullptr);
        EXPECT_EQ(pipeline.costs.back(), MinCostSink::noCost);
        SymbolicState* dearer = makeState(0, 0, 8, 0, {{0, 1}}, 8);
        Successor successor = successorOf(dearer);
        EXPECT_TRUE(sink.put(&successor));
        EXPECT_EQ(sink.getReached(), dearer);
        EXPECT_EQ(sink.getCost(), 8);
    }
    // The fourth state came out of the pool and went back when the sink was destroyed, so the gain
    // is just the three offered ones.
    EXPECT_EQ(system->getFreeStateCount(), freeBefore + 3);
}

TEST_F(StopSinkTest, AGoalHandedFromAStopSinkToAMinCostSinkIsItsFirstBound) {
    RecordingPipeline pipeline;
    std::vector<SymbolicState*> offered;
    for (int32_t cost : {8, 8, 6})
        offered.push_back(makeState(0, 0, cost, 0, {{0, 1}}, cost));
    const size_t freeBefore = system->getFreeStateCount();
    StopSink first(pipeline, metaCost);
    Successor found = successorOf(offered[0]);
    first.put(&found);
    // takeReached hands over ownership without releasing the state, so the first sink must forget
    // it; otherwise both sinks would give back the same state.
    SymbolicState* goal = first.takeReached();
    EXPECT_EQ(goal, offered[0]);
    EXPECT_EQ(first.getReached(), nullptr);
    {
        // With a goal passed in, the bound announced at construction is its cost, 8, instead of
        // noCost.
        MinCostSink sink(pipeline, metaCost, goal);
        EXPECT_EQ(sink.getReached(), goal);
        EXPECT_EQ(pipeline.costs, (std::vector<int32_t>{8}));
        // As costly as the bound: dropped.
        Successor equal = successorOf(offered[1]);
        EXPECT_TRUE(sink.put(&equal));
        EXPECT_EQ(sink.getReached(), goal);
        Successor cheaper = successorOf(offered[2]);
        EXPECT_TRUE(sink.put(&cheaper));
        EXPECT_EQ(sink.getReached(), offered[2]);
        EXPECT_EQ(pipeline.costs, (std::vector<int32_t>{8, 6}));
        EXPECT_EQ(system->getFreeStateCount(), freeBefore + 2);
    }
    // The equal state and the replaced goal are already back; destroying the sink returns the kept
    // state of cost 6 as the third.
    EXPECT_EQ(system->getFreeStateCount(), freeBefore + 3);
}

TEST(TraceStopSink, ALaterPairReplacesAnEarlierOneAndStopsTheChecker) {
    RecordingPipeline pipeline;
    TraceStopSink sink(pipeline);
    EXPECT_FALSE(sink.isFound());
    std::pair<int32_t, int32_t> loop{3, 7};
    // Start and end coincide here, so a pair left over from the loop, 3 and 7, would show in
    // either getter.
    std::pair<int32_t, int32_t> deadlock{4, 4};
    EXPECT_TRUE(sink.put(&loop));
    EXPECT_TRUE(sink.put(&deadlock));
    EXPECT_TRUE(sink.isFound());
    EXPECT_EQ(sink.getTraceStart(), 4);
    EXPECT_EQ(sink.getTraceEnd(), 4);
    EXPECT_EQ(pipeline.keys, (std::vector<const char*>{pipeline::property::STOP, pipeline::property::STOP}));
}

TEST(SimpleStop, ReportsFalseWithoutAnItemAndOtherwiseTheLastOutcome) {
    SimpleStop sink;
    EXPECT_FALSE(sink.getOutcome());
    bool yes = true;
    bool no = false;
    EXPECT_TRUE(sink.put(&yes));
    EXPECT_TRUE(sink.getOutcome());
    // The answer of put is the outcome itself, not whether the item was accepted, so a false item
    // gives false.
    EXPECT_FALSE(sink.put(&no));
    EXPECT_FALSE(sink.getOutcome());
    EXPECT_FALSE(sink.put(nullptr));
    EXPECT_FALSE(sink.getOutcome());
}

TEST_F(StopSinkTest, ProgressStageCountsEveryItemAndAnswersWhatTheNextStageAnswers) {
    base::Handle<CountingJob> job(new CountingJob());
    JobProgressFilter<Successor> progress;
    progress.setProperty(pipeline::property::JOB, job.get());
    for (bool answer : {true, false}) {
        KeepingSink next(answer);
        // The sink is set anew in each round because next lives only for that round, while the
        // stage and its job carry on counting.
        progress.setSink(&next);
        SymbolicState* state = makeState(0, 0, 0, 0, {{0, 1}});
        Successor successor = successorOf(state);
        EXPECT_EQ(progress.put(&successor), answer);
        EXPECT_EQ(next.states.size(), answer ? 1u : 0u);
    }
    // The item refused by the next stage counts too.
    EXPECT_EQ(job->progressCalls, 2);
}

TEST(AbstractJob, GivesItsExpressionsInOrderAndConstantTrueBeyondThem) {
    CountingJob job(kindSupremum);
    EXPECT_EQ(job.getKind(), kindSupremum);
    ExpressionHandle first(new Constant(0));
    // The stored expression is the constant 0, so the value 1 found past the end cannot be this
    // one handed out again.
    job.addExpression(Ardun::expression_t(), first);
    EXPECT_EQ(job.getExpressionCount(), 1);
    EXPECT_EQ(job.getExpression(0), first);
    // With one expression stored, index 1 is just past the end and 5 well beyond it; both give a
    // constant expression instead of failing.
    for (int32_t beyond : {1, 5}) {
        ExpressionHandle truth = job.getExpression(beyond);
        ASSERT_TRUE(truth->isConstant());
        EXPECT_EQ(static_cast<Constant&>(*truth).getValue(), 1);
    }
}
