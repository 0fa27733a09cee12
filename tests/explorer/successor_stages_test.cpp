// The chain transition -> copy -> successor -> delay on hand-built networks: which states the copy
// stage hands on, the goal test, store flags, the recorded source, and that every state goes back to
// the pool, also when an evaluation fails in the middle of an expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/adapter_stages.h"
#include "explorer/successor_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge_array.h"
#include "runtime/runtime_errors.h"
#include "support/successor_chain.h"

namespace property = pipeline::property;

namespace {

const std::vector<std::string> fullChain = {"transition-filter", "copy-filter", "successor-filter",
                                            "delay-filter"};

class SuccessorStagesTest : public SuccessorChainFixture {
  protected:
    // P: a -> b (x >= 5, v := 1, x := 0), a -> c, a -> a; plus v.
    void buildThreeWay() {
        beginSystem(3);
        v = system->addStateVariable("v", 0, 5, 0, false);
        ProcessBuilder p(*system, "P", {"a", "b", "c"});
        Edge& guarded = p.addEdge(0, 1);
        guarded.setGuard(constant(1), clockAtLeast(5), "x >= 5");
        guarded.setAssignment(sequence({assign(v, 1), assign(clockX, 0)}), "v := 1, x := 0");
        p.addEdge(0, 2);
        p.addEdge(0, 0);
        p.finish();
        edges = p.edges;
        locations = p.locations;
        finishSystem();
    }

    ExpressionHandle sequence(const std::vector<ExpressionHandle>& parts);

    Variable* v = nullptr;
    std::vector<EdgeHandle> edges;
    std::vector<Location*> locations;
};

class Sequence : public TrivialExpression {
  public:
    explicit Sequence(std::vector<ExpressionHandle> parts) : parts(std::move(parts)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        for (ExpressionHandle& part : parts)
            part->evaluate(state);
        return 1;
    }

  private:
    std::vector<ExpressionHandle> parts;
};

ExpressionHandle SuccessorStagesTest::sequence(const std::vector<ExpressionHandle>& parts) {
    return ExpressionHandle(new Sequence(parts));
}

TEST_F(SuccessorStagesTest, CopyStageClonesAllButTheLastTransitionThenSignalsTheEnd) {
    buildThreeWay();
    buildChain({"transition-filter", "copy-filter"});
    SymbolicState* source = initialState(xBetween(0, 10));
    expand(source);
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_NE(sink.records[0].state, source);
    EXPECT_NE(sink.records[1].state, source);
    EXPECT_NE(sink.records[0].state, sink.records[1].state);
    EXPECT_EQ(sink.records[2].state, source);
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0", "P.e1", "P.e2"}));
    EXPECT_EQ(sink.nullPuts, 1);
    for (const auto& record : sink.records)
        EXPECT_TRUE(record.state->getZone().relation(xBetween(0, 10)) == dbm::Equal);
    sink.clear();

    // No transition: the state goes back and nothing follows.
    SymbolicState* stuck = initialState(xBetween(0, 10));
    stuck->setLocation(0, locations[1]);
    expand(stuck);
    EXPECT_TRUE(sink.records.empty());
    EXPECT_EQ(sink.nullPuts, 0);
}

TEST_F(SuccessorStagesTest, FullChainComputesTargetsWithGuardsUpdatesAndDelay) {
    buildThreeWay();
    buildChain(fullChain);
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0", "P.e1", "P.e2"}));
    ASSERT_EQ(sink.records.size(), 3u);
    const SymbolicState& guarded = *sink.records[0].state;
    EXPECT_EQ(guarded.getLocation(0), locations[1]);
    EXPECT_EQ(guarded.getVariables()[0], 1);
    EXPECT_EQ(guarded.getZone().relation(xBetween(0, -1)), dbm::Equal) << "reset, then delayed";
    EXPECT_EQ(sink.records[1].state->getLocation(0), locations[2]);
    EXPECT_EQ(sink.records[1].state->getZone().relation(xBetween(0, -1)), dbm::Equal);

    // From x < 5 the guarded transition has no successor, and its clone goes back.
    sink.clear();
    expand(initialState(xBetween(0, 4)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e1", "P.e2"}));
}

TEST_F(SuccessorStagesTest, QueryFilterPassesOnlyStatesMeetingTheGoal) {
    buildThreeWay();
    QueryFilter query;
    query.setSink(&sink);
    const Edge* const noEdges[] = {nullptr};
    for (int32_t goal : {0, 1}) {
        query.setProperty(property::EXPRESSION, constant(goal).get());
        Successor successor{initialState(xBetween(0, 10)), noEdges, nullptr};
        EXPECT_EQ(query.put(&successor), goal == 1);
        EXPECT_EQ(sink.records.size(), goal == 1 ? 1u : 0u);
        sink.clear();
        expectPoolBalanced("after the goal test");
    }
    // A clock goal narrows the zone to where it holds.
    ExpressionHandle late = clockAtLeast(7);
    query.setProperty(property::EXPRESSION, late.get());
    Successor successor{initialState(xBetween(0, 10)), noEdges, nullptr};
    EXPECT_TRUE(query.put(&successor));
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].state->getZone().relation(xBetween(7, 10)), dbm::Equal);
}

TEST_F(SuccessorStagesTest, StoreFlagFollowsTheSpaceReductionAndLoopEntries) {
    // P: a -> b (committed), b -> a (closes the cycle: a is a loop entry), a -> d (committed, with a
    // self-loop: a loop entry), a -> c (plain, no cycle).
    beginSystem(4);
    ProcessBuilder p(*system, "P", {"a", "b", "c", "d"}, false, "nc_c");
    p.addEdge(0, 1);
    p.addEdge(1, 0);
    p.addEdge(0, 3);
    p.addEdge(0, 2);
    p.addEdge(3, 3);
    p.finish();
    finishSystem();
    ASSERT_TRUE(p.locations[0]->isLoopEntry());
    ASSERT_FALSE(p.locations[1]->isLoopEntry());
    ASSERT_FALSE(p.locations[2]->isLoopEntry());
    ASSERT_TRUE(p.locations[3]->isLoopEntry());

    struct Case {
        int32_t reduction;
        // From a: to b, to d, to c; from b: to a.
        std::vector<int32_t> fromA;
        int32_t fromB;
    };
    const std::vector<Case> cases = {
        {0, {1, 1, 1}, 1},
        {1, {0, 1, 1}, 1},
        {2, {0, 1, 0}, 1},
        {3, {0, 0, 0}, 0},
    };
    buildChain(fullChain);
    for (const Case& c : cases) {
        int32_t reduction = c.reduction;
        setProperty(property::SPACEOPT, &reduction);
        expand(initialState(xBetween(0, 10)));
        std::vector<int32_t> flags;
        for (const auto& record : sink.records)
            flags.push_back(record.state->storeFlag);
        EXPECT_EQ(flags, c.fromA) << "reduction " << c.reduction;
        sink.clear();
        SymbolicState* atB = initialState(xBetween(0, 10));
        atB->setLocation(0, p.locations[1]);
        expand(atB);
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_EQ(sink.records[0].state->storeFlag, c.fromB) << "reduction " << c.reduction;
        sink.clear();
    }
}

TEST_F(SuccessorStagesTest, RecordedSourceIsTheSourceAfterGuardsBeforeUpdates) {
    buildThreeWay();
    buildChain(fullChain);
    SymbolicState* record = system->newSymbolicState();
    setProperty(property::RECORD_SOURCE, record);
    expand(initialState(xBetween(0, 10)));
    ASSERT_EQ(sink.records.size(), 3u);
    // The last transition (a -> a, unguarded) was recorded last.
    EXPECT_EQ(record->getLocation(0), locations[0]);
    EXPECT_EQ(record->getZone().relation(xBetween(0, 10)), dbm::Equal);
    sink.clear();

    // Only the guarded transition: the record holds a, v = 0 and 5 <= x <= 10.
    SuccessorFilter successor;
    successor.setSink(&sink);
    successor.setProperty(property::RECORD_SOURCE, record);
    const Edge* const transition[] = {edges[0].get(), nullptr};
    Successor item{initialState(xBetween(0, 10)), transition, nullptr};
    EXPECT_TRUE(successor.put(&item));
    EXPECT_EQ(record->getLocation(0), locations[0]);
    EXPECT_EQ(record->getVariables()[0], 0);
    EXPECT_EQ(record->getZone().relation(xBetween(5, 10)), dbm::Equal);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].state->getVariables()[0], 1);
    record->release();
}

TEST_F(SuccessorStagesTest, ContradictingGuardsOfOneTransitionGiveNoSuccessor) {
    beginSystem(3);
    ProcessBuilder p(*system, "P", {"a", "b"});
    p.addEdge(0, 1).setGuard(constant(1), clockAtLeast(5), "x >= 5");
    p.finish();
    ProcessBuilder q(*system, "Q", {"a"});
    q.addEdge(0, 0).setGuard(constant(1), clockAtMost(3), "x <= 3");
    q.finish();
    finishSystem();
    SuccessorFilter successor;
    successor.setSink(&sink);
    const Edge* const transition[] = {p.edges[0].get(), q.edges[0].get(), nullptr};
    Successor item{initialState(xBetween(0, 10)), transition, nullptr};
    EXPECT_FALSE(successor.put(&item));
    EXPECT_TRUE(sink.records.empty());
    EXPECT_TRUE(successor.put(nullptr)) << "the end of a state";
}

TEST_F(SuccessorStagesTest, FilterByTransitionPassesOnlyTheRecordedOne) {
    buildThreeWay();
    const Edge* const wanted[] = {edges[1].get(), nullptr};
    FilterSuccessorByTransition filter(EdgeArrayPool::intern(wanted));
    filter.setSink(&sink);
    for (const EdgeHandle& edge : edges) {
        const Edge* const transition[] = {edge.get(), nullptr};
        Successor item{initialState(xBetween(0, 10)), transition, nullptr};
        EXPECT_EQ(filter.put(&item), edge.get() == edges[1].get());
    }
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e1"}));
    EXPECT_FALSE(filter.put(nullptr));
}

TEST_F(SuccessorStagesTest, FailingEvaluationMidExpansionLosesNoStateAndLeavesNoStaleTransition) {
    // P: a -> b, a -> c, a -> a; the middle one's guard, update or the goal test behind fails.
    struct Case {
        const char* what;
        bool failInGuard;
        bool failInUpdate;
        bool failInClockGuard;
    };
    // A failing integer guard leaves the transition stage before the copy stage saw the end of the
    // state, so its held transition goes only when the chain starts again; the other errors pass
    // through the copy stage, which drops it at once.
    const std::vector<Case> cases = {
        {"integer guard", true, false, false},
        {"update", false, true, false},
        {"clock guard", false, false, true},
    };
    for (const Case& c : cases) {
        beginSystem(3);
        Variable* fail = system->addStateVariable("fail", 0, 1, 0, false);
        ProcessBuilder p(*system, "P", {"a", "b", "c"});
        p.addEdge(0, 1);
        Edge& middle = p.addEdge(0, 2);
        p.addEdge(0, 0);
        p.finish();
        ExpressionHandle failWhenSet = failingWhenSet(fail);
        if (c.failInGuard) middle.setGuard(failWhenSet, constant(1), "boom");
        if (c.failInClockGuard) middle.setGuard(constant(1), failWhenSet, "boom");
        if (c.failInUpdate) middle.setAssignment(failWhenSet, "boom");
        finishSystem();
        buildChain(fullChain);

        SymbolicState* failingState = initialState(xBetween(0, 10));
        failingState->getVariables()[0] = 1;
        EXPECT_THROW(expand(failingState), CannotEvaluateExpression) << c.what;
        sink.clear();
        expectPoolBalanced(c.what);

        if (c.failInGuard) startChain();
        expand(initialState(xBetween(0, 10)));
        const std::vector<std::string> reused = recordedTransitions();
        sink.clear();
        buildChain(fullChain);
        expand(initialState(xBetween(0, 10)));
        EXPECT_EQ(reused, recordedTransitions()) << c.what;
        EXPECT_EQ(reused, std::vector<std::string>({"P.e0", "P.e1", "P.e2"})) << c.what;
        sink.clear();
        expectPoolBalanced(c.what);
        stages.clear();
    }
}

}  // namespace
