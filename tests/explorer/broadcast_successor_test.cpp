// The successor stage for guarded broadcast receivers: how one broadcast splits the zone into parts,
// which equal parts of two groups survive, and that held groups never outlive an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/successor_filter.h"
#include "explorer/successor_filter_broadcast.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/runtime_errors.h"
#include "support/successor_chain.h"

namespace {

class BroadcastSuccessorTest : public SuccessorChainFixture {
  protected:
    void SetUp() override {
        SuccessorChainFixture::SetUp();
        configuration->set("successor-filter", createSuccessorFilterBroadcast);
        shout = ChannelRegistry::add(false, true, "shout");
    }

    // P sends on the broadcast channel; Q has one receiving edge per given clock guard.
    void build(const std::vector<ExpressionHandle>& receiverGuards) {
        beginSystem(3);
        fail = system->addStateVariable("fail", 0, 1, 0, false);
        ProcessBuilder p(*system, "P", {"p"});
        p.addEdge(0, 0, {shout});
        p.finish();
        ProcessBuilder q(*system, "Q", {"q", "heard"});
        for (const ExpressionHandle& guard : receiverGuards)
            q.addEdge(0, 1, {-shout}).setGuard(constant(1), guard, "guard");
        q.finish();
        finishSystem();
        buildChain({"transition-filter", "copy-filter", "successor-filter"});
    }

    // The zone a predicate leaves of 0 <= x <= 10.
    dbm::fed_t predicateZone(const ExpressionHandle& predicate) {
        SymbolicState* probe = initialState(xBetween(0, 10));
        predicate->evaluate(*probe);
        dbm::fed_t zone = probe->getZone();
        probe->release();
        return zone;
    }

    int32_t shout = 0;
    Variable* fail = nullptr;
};

TEST_F(BroadcastSuccessorTest, ReceiverGuardSplitsTheZoneIntoPartsWithAndWithoutTheReceiver) {
    build({clockAtLeast(5)});
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0", "P.e0+Q.e0"}));
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].state->getZone().relation(xBetween(0, 5, true)), dbm::Equal);
    ASSERT_TRUE(sink.records[0].predicate);
    EXPECT_EQ(predicateZone(sink.records[0].predicate).relation(xBetween(0, 5, true)), dbm::Equal);
    EXPECT_EQ(sink.records[1].state->getZone().relation(xBetween(5, 10)), dbm::Equal);
    EXPECT_FALSE(sink.records[1].predicate);
    EXPECT_EQ(sink.records[1].state->getLocation(1)->getName(), "heard");
    EXPECT_EQ(sink.records[0].state->getLocation(1)->getName(), "q");
}

TEST_F(BroadcastSuccessorTest, GuardCoveringOrMissingTheZoneGivesOneSuccessor) {
    struct Case {
        const char* what;
        ExpressionHandle guard;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"covering", clockAtMost(20), "P.e0+Q.e0"},
        {"unsatisfiable", clockAtLeast(12), "P.e0"},
        {"unguarded", constant(1), "P.e0+Q.e0"},
    };
    for (const Case& c : cases) {
        build({c.guard});
        expand(initialState(xBetween(0, 10)));
        EXPECT_EQ(recordedTransitions(), std::vector<std::string>({c.expected})) << c.what;
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_FALSE(sink.records[0].predicate) << c.what;
        EXPECT_EQ(sink.records[0].state->getZone().relation(xBetween(0, 10)), dbm::Equal) << c.what;
        sink.clear();
        expectPoolBalanced(c.what);
        stages.clear();
    }
}

TEST_F(BroadcastSuccessorTest, OfEqualPartsOfTwoGroupsTheLaterGroupsStays) {
    // Two receiving edges with the same guard: each group has [P] on x < 5; the first group's goes.
    build({clockAtLeast(5), clockAtLeast(5)});
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e0", "P.e0+Q.e1"}));
}

TEST_F(BroadcastSuccessorTest, ReceiverStaysOutOnlyWhereNoneOfItsEdgesIsEnabled) {
    // Q may hear by x >= 5 or by x <= 2: it stays out only for 2 < x < 5, whichever group finds that.
    build({clockAtLeast(5), clockAtMost(2)});
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e0", "P.e0+Q.e1"}));
    ASSERT_EQ(sink.records.size(), 3u);
    dbm::fed_t between = xBetween(0, 5, true);
    between -= xBetween(0, 2);
    EXPECT_EQ(sink.records[1].state->getZone().relation(between), dbm::Equal);
    ASSERT_TRUE(sink.records[1].predicate);
    EXPECT_EQ(predicateZone(sink.records[1].predicate).relation(between), dbm::Equal);
    EXPECT_EQ(sink.records[2].state->getZone().relation(xBetween(0, 2)), dbm::Equal);
    sink.clear();
    stages.clear();

    // With an unguarded receiving edge beside, Q always hears.
    build({constant(1), clockAtMost(2)});
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e0+Q.e1"}));
}

TEST_F(BroadcastSuccessorTest, SenderWithoutReceiversIsAppliedAtOnce) {
    build({});
    SuccessorFilterBroadcast successor;
    successor.setSink(&sink);
    successor.setProperty(pipeline::property::SYSTEM, system.get());
    const Edge* const alone[] = {system->getProcess(0)->getEdges()[0].get(), nullptr};
    Successor item{initialState(xBetween(0, 10)), alone, nullptr};
    EXPECT_TRUE(successor.put(&item));
    EXPECT_EQ(sink.records.size(), 1u);
    EXPECT_FALSE(successor.put(nullptr)) << "the end of the state";
}

TEST_F(BroadcastSuccessorTest, FailingReceiverGuardDropsTheHeldGroups) {
    // The second group fails while the first is held: every state goes back, and the next
    // expansion, without a new start, gives what a fresh chain gives.
    build({clockAtMost(20), clockAtLeast(3)});
    system->getProcess(1)->getEdges()[1]->setGuard(constant(1), failingWhenSet(fail), "boom");
    SymbolicState* failingState = initialState(xBetween(0, 10));
    failingState->getVariables()[0] = 1;
    EXPECT_THROW(expand(failingState), CannotEvaluateExpression);
    EXPECT_TRUE(sink.records.empty());
    expectPoolBalanced("after the failure");
    expand(initialState(xBetween(0, 10)));
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P.e0+Q.e0", "P.e0+Q.e1"}));
}

TEST_F(BroadcastSuccessorTest, BlockingStageDropsSuccessorsWhosePredicateFails) {
    build({});
    BlockingSuccessorFilter blocking;
    blocking.setSink(&sink);
    const Edge* const alone[] = {system->getProcess(0)->getEdges()[0].get(), nullptr};
    for (int32_t bound : {12, 5}) {
        Successor item{initialState(xBetween(0, 10)), alone, clockAtLeast(bound)};
        EXPECT_EQ(blocking.put(&item), bound == 5);
    }
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].state->getZone().relation(xBetween(5, 10)), dbm::Equal);
    EXPECT_TRUE(blocking.put(nullptr));
}

}  // namespace
