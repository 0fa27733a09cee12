// The priority stage in the copy stage's place: which transitions a channel or process priority lets
// through, in which part of the zone, under partial and total orders, with and without clocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/priority_filter.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/channel_registry.h"
#include "runtime/runtime_errors.h"
#include "support/successor_chain.h"

namespace {

class PriorityFilterTest : public SuccessorChainFixture {
  protected:
    void SetUp() override {
        SuccessorChainFixture::SetUp();
        configuration->alias("copy-filter", "priority-filter");
        a = ChannelRegistry::add(false, false, "a");
        b = ChannelRegistry::add(false, false, "b");
        c = ChannelRegistry::add(false, false, "c");
    }

    // Channel a above b above c; P sends and Q receives on a and on b with the given clock guards on
    // the sends (null: none). Without clocks the System has only the reference clock.
    void build(ExpressionHandle aGuard, ExpressionHandle bGuard, bool totalOrder, bool withClocks = true,
               bool secondReceiverOnA = false) {
        system = SystemHandle(new System());
        system->reserveLocations(4);
        system->addClock("t(0)", 0, false);
        if (withClocks) clockX = system->addClock("x", 0, false);
        fail = system->addStateVariable("fail", 0, 1, 0, false);
        system->initPriorities(ChannelRegistry::size());
        system->addPriorityOrder({a}, {b, c});
        system->addPriorityOrder({b}, {c});
        std::string message;
        ASSERT_TRUE(system->checkPriorities(message)) << message;
        system->totalPriorityOrder = totalOrder;
        system->hasPriorities = true;
        ProcessBuilder p(*system, "P", {"p"});
        Edge& sendA = p.addEdge(0, 0, {a});
        if (aGuard) sendA.setGuard(constant(1), aGuard, "a guard");
        Edge& sendB = p.addEdge(0, 0, {b});
        if (bGuard) sendB.setGuard(constant(1), bGuard, "b guard");
        p.finish();
        ProcessBuilder q(*system, "Q", {"q"});
        q.addEdge(0, 0, {-a});
        q.addEdge(0, 0, {-b});
        q.finish();
        if (secondReceiverOnA) {
            ProcessBuilder r(*system, "R", {"r"});
            r.addEdge(0, 0, {-a});
            r.finish();
        }
        finishSystem();
        buildChain({"transition-filter", "copy-filter", "successor-filter"});
    }

    SymbolicState* start() { return initialState(clockX != nullptr ? xBetween(0, 10) : dbm::fed_t(1)); }

    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    Variable* fail = nullptr;
};

TEST_F(PriorityFilterTest, LowerChannelFiresOnlyWhereTheHigherIsDisabled) {
    build(clockAbove(3), nullptr, false);
    expand(start());
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e1+Q.e1"}));
    ASSERT_EQ(sink.records.size(), 2u);
    dbm::fed_t above3 = xBetween(3, 10);
    dbm::constrain(above3, 0, 1, dbm::lessThan(-3));
    EXPECT_EQ(sink.records[0].state->getZone().relation(above3), dbm::Equal);
    EXPECT_FALSE(sink.records[0].predicate);
    EXPECT_EQ(sink.records[1].state->getZone().relation(xBetween(0, 3)), dbm::Equal);
    EXPECT_TRUE(sink.records[1].predicate);
}

TEST_F(PriorityFilterTest, DominatedTransitionsWithoutGuardsAreDropped) {
    struct Case {
        const char* what;
        bool total;
        bool clocks;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"partial order with clocks", false, true, {"P.e0+Q.e0", "P.e0+R.e0"}},
        {"partial order without clocks", false, false, {"P.e0+Q.e0", "P.e0+R.e0"}},
        {"total order without clocks: the top class", true, false, {"P.e0+Q.e0", "P.e0+R.e0"}},
        {"total order with clocks", true, true, {"P.e0+Q.e0", "P.e0+R.e0"}},
    };
    for (const Case& cs : cases) {
        clockX = nullptr;
        build(nullptr, nullptr, cs.total, cs.clocks, true);
        SymbolicState* source = start();
        expand(source);
        EXPECT_EQ(recordedTransitions(), cs.expected) << cs.what;
        // Without clocks under a partial order the last transition takes the source itself.
        const bool sourcePassedOn = !cs.clocks && !cs.total;
        ASSERT_EQ(sink.records.size(), 2u);
        EXPECT_EQ(sink.records[1].state == source, sourcePassedOn) << cs.what;
        sink.clear();
        expectPoolBalanced(cs.what);
        stages.clear();
    }
}

TEST_F(PriorityFilterTest, TotalOrderConfinesEachClassToWhereHigherClassesAreDisabled) {
    // a: x > 3, b: x > 1. a's class fires where x > 3; b's class gets a clone confined to x <= 3, of
    // which its guard leaves 1 < x <= 3.
    build(clockAbove(3), clockAbove(1), true);
    expand(start());
    std::vector<std::string> transitions = recordedTransitions();
    EXPECT_EQ(transitions, std::vector<std::string>({"P.e0+Q.e0", "P.e1+Q.e1"}));
    ASSERT_EQ(sink.records.size(), 2u);
    dbm::fed_t oneToThree = xBetween(1, 3);
    dbm::constrain(oneToThree, 0, 1, dbm::lessThan(-1));
    EXPECT_EQ(sink.records[1].state->getZone().relation(oneToThree), dbm::Equal);
    EXPECT_TRUE(sink.records[1].predicate);
}

TEST_F(PriorityFilterTest, ProcessPrioritiesCountTheBroadcastSenderOnly) {
    // R (priority 0) broadcasts to Q (priority 2) on d; S (priority 1) has an internal edge. The
    // broadcast counts R only, so S's edge dominates it. On handshake h, R with Q counts 2 and
    // dominates S's edge.
    for (bool broadcast : {true, false}) {
        ChannelRegistry::clear();
        const int32_t channel = ChannelRegistry::add(false, broadcast, broadcast ? "d" : "h");
        system = SystemHandle(new System());
        system->reserveLocations(3);
        system->addClock("t(0)", 0, false);
        clockX = system->addClock("x", 0, false);
        system->initPriorities(1);
        std::string message;
        ASSERT_TRUE(system->checkPriorities(message));
        system->hasPriorities = true;
        ProcessBuilder q(*system, "Q", {"q"});
        q.addEdge(0, 0, {-channel});
        q.process->priority = 2;
        q.finish();
        ProcessBuilder r(*system, "R", {"r"});
        r.addEdge(0, 0, {channel});
        r.finish();
        ProcessBuilder s(*system, "S", {"s"});
        s.addEdge(0, 0);
        s.process->priority = 1;
        s.finish();
        finishSystem();
        buildChain({"transition-filter", "copy-filter", "successor-filter"});
        expand(initialState(xBetween(0, 10)));
        EXPECT_EQ(recordedTransitions(), std::vector<std::string>({broadcast ? "S.e0" : "R.e0+Q.e0"}));
        sink.clear();
        expectPoolBalanced(broadcast ? "broadcast" : "handshake");
        stages.clear();
    }
}

TEST_F(PriorityFilterTest, StateWithoutTransitionsGoesBackAndTheEndIsSignalled) {
    beginSystem(1);
    ProcessBuilder lonely(*system, "P", {"p"});
    lonely.finish();
    system->initPriorities(ChannelRegistry::size());
    finishSystem();
    buildChain({"transition-filter", "copy-filter"});
    expand(initialState(xBetween(0, 10)));
    EXPECT_TRUE(sink.records.empty());
    EXPECT_EQ(sink.nullPuts, 1);
}

TEST_F(PriorityFilterTest, ReusedChainAfterAnErrorGivesWhatAFreshOneGives) {
    // The clock guard of b's receiver fails while the priority stage releases b: no state is lost,
    // and the next expansion needs no new start.
    build(clockAbove(3), nullptr, false);
    system->getProcess(1)->getEdges()[1]->setGuard(constant(1), failingWhenSet(fail), "boom");
    SymbolicState* failingState = start();
    failingState->getVariables()[0] = 1;
    EXPECT_THROW(expand(failingState), CannotEvaluateExpression);
    sink.clear();
    expectPoolBalanced("after the failure");
    expand(start());
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e1+Q.e1"}));
}

}  // namespace
