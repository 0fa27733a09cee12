// The two stacks of the liveness checker: the search path finds a state that closes a cycle and
// pushes one that cannot, popped states go to the passed list; the waiting stack is last in, first
// out, ignores end-of-successors markers and reports its load.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "explorer/dfs_stack.h"
#include "explorer/waiting_stack.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "support/store_fixture.h"

namespace {

// Collects the index pairs that the search path sends to its sink. In these tests a pair holds the
// trace index of the path state that was met again, then that of the state that closed the cycle.
class PairRecorder : public pipeline::Sink<std::pair<int32_t, int32_t>> {
  public:
    bool put(std::pair<int32_t, int32_t>* pair) override {
        pairs.push_back(*pair);
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> pairs;
};

class LivenessStacksTest : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Built bottom up: the passed list is given a raw pointer to the store, and the path holds
        // a reference to the passed list, so each must exist before the next.
        store = CSSHandle(new CSS(*system, false));
        passed = createCSSPassedList();
        passed->setProperty(pipeline::property::COLOR_STATE_SET, store.get());
        passed->start();
        path = std::make_unique<DFSStack>(*passed);
        path->setSink(&recorder);
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp, so nothing outlives what it points to. The
        // count then checks that each state went back to the pool, so a test that forgets a
        // release fails here even if its own checks hold.
        path.reset();
        passed.reset();
        store.release();
        EXPECT_EQ(system->getFreeStateCount(), system->getStateCount());
        StoreFixture::TearDown();
    }
    SymbolicState* indexed(SymbolicState* state, int32_t traceIndex) {
        state->traceIndex = traceIndex;
        return state;
    }
    void push(SymbolicState* state) {
        // The result of put is dropped; tests read the outcome from the recorder and from
        // topState.
        Successor successor{state, edges, {}};
        path->put(&successor);
    }

    // Never dereferenced: the stacks only keep and intern the pointers.
    const Edge* const edges[2] = {reinterpret_cast<const Edge*>(&recorder), nullptr};
    CSSHandle store;
    std::unique_ptr<PassedList> passed;
    std::unique_ptr<DFSStack> path;
    PairRecorder recorder;
};

TEST_F(LivenessStacksTest, AStateMeetingThePathWithADisjointZoneIsPushed) {
    // Both states agree in all but the zone: 0 to 2 against 5 to 7. Equal discrete parts alone
    // must not count as a cycle.
    push(indexed(makeState(0, 0, 1, 1, {{0, 2, 0, 2}}), 1));
    push(indexed(makeState(0, 0, 1, 1, {{5, 7, 5, 7}}), 2));
    EXPECT_TRUE(recorder.pairs.empty());
    EXPECT_EQ(path->topState()->traceIndex, 2);
    path->clear();
    EXPECT_TRUE(path->isEmpty());
}

TEST_F(LivenessStacksTest, AStateWhoseZoneIncludesThePathStateClosesACycleAndIsNotPushed) {
    push(indexed(makeState(0, 0, 1, 1, {{0, 2, 0, 2}}), 1));
    push(indexed(makeState(1, 0, 1, 1, {{0, 2, 0, 2}}), 2));
    // Has the discrete part of state 1, and its zone 0 to 3 contains 0 to 2, so the pair (1, 3) is
    // reported. State 2 stays on top, which shows that the match is also found below the top.
    push(indexed(makeState(0, 0, 1, 1, {{0, 3, 0, 3}}), 3));
    ASSERT_EQ(recorder.pairs.size(), 1u);
    EXPECT_EQ(recorder.pairs[0], std::make_pair(1, 3));
    EXPECT_EQ(path->topState()->traceIndex, 2);
    // Taking the state hands it to the caller, who must release it; a second take yields null.
    SymbolicState* closing = path->takeCycleClosingState();
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->traceIndex, 3);
    closing->release();
    EXPECT_EQ(path->takeCycleClosingState(), nullptr);
}

TEST_F(LivenessStacksTest, PoppedStatesPruneLaterOnesAndClearedOnesDoNot) {
    push(makeState(0, 0, 1, 1, {{0, 2, 0, 2}}));
    push(makeState(1, 0, 1, 1, {{0, 2, 0, 2}}));
    // Pop moves the state at 1 to the passed list, while clear discards the one at 0 without
    // recording it. Of the two later states with zone 0 to 1, the first is therefore covered and
    // refused, and the second goes through to the sink.
    path->pop();
    path->clear();
    RecordingSink after;
    passed->setSink(&after);
    Successor popped{makeState(1, 0, 1, 1, {{0, 1, 0, 1}}), edges, {}};
    EXPECT_FALSE(passed->put(&popped));
    Successor cleared{makeState(0, 0, 1, 1, {{0, 1, 0, 1}}), edges, {}};
    EXPECT_TRUE(passed->put(&cleared));
    EXPECT_EQ(after.states.size(), 1u);
}

TEST_F(LivenessStacksTest, TheWaitingStackIsLastInFirstOutAndReportsItsLoad) {
    base::Handle<DefaultStatisticsCollector> statistics(new DefaultStatisticsCollector());
    WaitingStack waiting;
    // Setting this property is what registers the load, so the lookup below already finds it
    // without a start.
    waiting.setProperty(pipeline::property::STATISTICS, statistics.get());
    const std::optional<StatisticReference> load = statistics->findStatistic("Load");
    ASSERT_TRUE(load.has_value());
    EXPECT_EQ(statistics->getStatistics()[0].group, "Waiting stack");

    SymbolicState* first = makeState(0, 0, 1, 1, {{0, 2, 0, 2}});
    SymbolicState* second = makeState(1, 0, 1, 1, {{0, 2, 0, 2}});
    const Edge* const end[1] = {nullptr};
    Successor a{first, edges, {}};
    // Shares its state with the first successor but has an empty edge list. Put still returns
    // true, yet the size stays at 2.
    Successor marker{first, end, {}};
    Successor b{second, edges, ExpressionHandle(new Constant(1))};
    EXPECT_TRUE(waiting.put(&a));
    EXPECT_TRUE(waiting.put(&marker));
    EXPECT_TRUE(waiting.put(&b));
    EXPECT_EQ(waiting.size(), 2u);
    EXPECT_EQ(load->getValue(), 2);
    EXPECT_THROW(waiting.getStatistic(1), Bug);

    // Starts with a predicate of its own so that get has to replace it: by the constant 1 of the
    // second entry, then by none for the first.
    Successor out{nullptr, nullptr, ExpressionHandle(new Constant(0))};
    ASSERT_TRUE(waiting.get(out));
    EXPECT_EQ(out.state, second);
    // The predicate travels with the transition: without it a dominated transition would fire
    // everywhere.
    ASSERT_TRUE(out.predicate);
    EXPECT_TRUE(out.predicate->isConstant());
    EXPECT_EQ(out.edges[0], edges[0]);
    ASSERT_TRUE(waiting.get(out));
    EXPECT_EQ(out.state, first);
    EXPECT_FALSE(out.predicate);
    EXPECT_FALSE(waiting.get(out));
    EXPECT_EQ(waiting.getStatistic(2), 0);
    first->release();
    second->release();
}

}  // namespace
