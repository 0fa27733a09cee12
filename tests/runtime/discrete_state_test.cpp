// The discrete part of a state: value vectors that never show values they were not given, the
// location slots of spawned processes, and the urgency tests that decide whether time may pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/channel_registry.h"
#include "runtime/discrete_state.h"
#include "runtime/state_decorators.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"
#include "support/test_expressions.h"

namespace {

std::vector<int32_t> valuesOf(const IntValueVector& vector) {
    // total() counts the fixed and the added values together, so init(3, 1) gives four. The result
    // is a copy that later changes to the vector do not touch.
    return std::vector<int32_t>(vector.getValues(), vector.getValues() + vector.total());
}

TEST(ValueVectors, AddedValuesStartAtZero) {
    IntValueVector vector;
    vector.init(3, 1);
    EXPECT_EQ(valuesOf(vector), (std::vector<int32_t>{0, 0, 0, 0}));
    vector.getValues()[3] = 9;
    // extend(0) succeeds and adds nothing, and extend(2) must keep the 9 already stored. The
    // extended size counts the added places only: 1 + 0 + 2 = 3.
    EXPECT_TRUE(vector.extend(0));
    EXPECT_TRUE(vector.extend(2));
    EXPECT_EQ(valuesOf(vector), (std::vector<int32_t>{0, 0, 0, 9, 0, 0}));
    EXPECT_EQ(vector.getExtendedSize(), 3);
    DoubleValueVector doubles;
    doubles.init(2, 0);
    EXPECT_EQ(doubles.getValues()[1], 0.0);
}

TEST(ValueVectors, AssignGrowsForALargerSourceAndZeroesBeyondASmallerOne) {
    IntValueVector small;
    small.init(2, 1);
    small.getValues()[0] = 1;
    small.getValues()[2] = 3;
    IntValueVector large;
    large.init(2, 3);
    for (int32_t i = 0; i < 5; ++i)
        large.getValues()[i] = 7;
    IntValueVector target(small);
    target.assign(large);
    EXPECT_EQ(target.getExtendedSize(), 3);
    EXPECT_EQ(valuesOf(target), (std::vector<int32_t>{7, 7, 7, 7, 7}));
    // The target holds five 7s and the source gives only three values, so places 3 and 4 must be
    // zeroed or old values would show through.
    target.assign(small);
    EXPECT_EQ(target.getExtendedSize(), 3) << "the larger array is kept";
    EXPECT_EQ(valuesOf(target), (std::vector<int32_t>{1, 0, 3, 0, 0}));
}

TEST(ValueVectors, VectorsOfDifferentLengthsAreEqualWhenTheRestIsZero) {
    IntValueVector shorter;
    shorter.init(2, 0);
    shorter.getValues()[1] = 4;
    IntValueVector longer;
    longer.init(2, 2);
    longer.getValues()[1] = 4;
    EXPECT_TRUE(shorter.equals(longer));
    EXPECT_TRUE(longer.equals(shorter));
    // Index 3 lies past the end of the shorter vector, so a comparison limited to the common
    // length would miss this difference.
    longer.getValues()[3] = 1;
    EXPECT_FALSE(shorter.equals(longer));
    EXPECT_FALSE(longer.equals(shorter));
}

// A test adds its channels and processes, calls finaliseProcesses and only then takes a state from
// initialState, which walks the static processes of the system.
class UrgencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The channel registry is shared by the whole test program, so channels of an earlier test
        // would change the numbering and the urgency here.
        ChannelRegistry::clear();
        system = SystemHandle(new System());
        system->reserveLocations(8);
        system->addClock("t(0)", 0, false);
    }
    void TearDown() override { ChannelRegistry::clear(); }

    // A state with every static process in its location 0.
    SymbolicState* initialState() {
        SymbolicState* state = system->newSymbolicState();
        for (const ProcessHandle& process : system->getStaticProcesses())
            state->setLocation(process->getIndex(), process->getLocations()[0]);
        return state;
    }

    SystemHandle system;
    std::vector<std::string> guardLog;
};

TEST_F(UrgencyTest, WithoutUrgentChannelsNoGuardIsEvaluated) {
    ChannelRegistry::add(false, false, "c");
    ProcessBuilder sender(*system, "S", {"a", "b"});
    // The cleared registry numbers its first channel 1; a positive number sends and a negative one
    // receives. S and R could thus synchronise, and only the missing urgency keeps the guard from
    // being read.
    sender.addEdge(0, 1, {1}).setGuard(ExpressionHandle(new AccessExpression({}, {}, 1, &guardLog, "send")),
                                       ExpressionHandle(new Constant(1)), "");
    sender.finish();
    ProcessBuilder receiver(*system, "R", {"a", "b"});
    receiver.addEdge(0, 1, {-1});
    receiver.finish();
    system->finaliseProcesses();
    SymbolicState* state = initialState();
    EXPECT_FALSE(state->hasUrgentSynchronisation(-1, nullptr));
    EXPECT_TRUE(state->canDelay(-1));
    EXPECT_TRUE(guardLog.empty());
    state->release();
}

TEST_F(UrgencyTest, UrgentPairsAreFormedBetweenDifferentProcessesWithEnabledGuards) {
    const int32_t urgent = ChannelRegistry::add(true, false, "u");
    // B both sends and receives on u, so it would offer a full pair by itself if processes were
    // not told apart.
    ProcessBuilder both(*system, "B", {"a", "b"});
    both.addEdge(0, 1, {urgent});
    both.addEdge(0, 1, {-urgent});
    both.finish();
    ProcessBuilder sender(*system, "S", {"a", "b"});
    Edge& send = sender.addEdge(0, 1, {urgent});
    sender.finish();
    ProcessBuilder receiver(*system, "R", {"a", "b"});
    Edge& receive = receiver.addEdge(0, 1, {-urgent});
    receiver.finish();
    system->finaliseProcesses();
    SymbolicState* state = initialState();
    // One character per process in the order they were built, B, S, R; a non-zero one takes the
    // process into the group.
    const char onlyBoth[] = {1, 0, 0};
    EXPECT_FALSE(state->hasUrgentSynchronisation(-1, onlyBoth)) << "a process does not pair with itself";
    const char bothAndSender[] = {1, 1, 0};
    EXPECT_TRUE(state->hasUrgentSynchronisation(-1, bothAndSender)) << "S's send meets B's receive";
    EXPECT_TRUE(state->hasUrgentSynchronisation(-1, nullptr));
    EXPECT_FALSE(state->canDelay(-1));
    // A constant 0 as the first guard argument disables the edge whatever the clocks are. Guards
    // are read again at each call, so the same state can be asked once more after the change.
    receive.setGuard(ExpressionHandle(new Constant(0)), ExpressionHandle(new Constant(1)), "");
    const char senderAndReceiver[] = {0, 1, 1};
    EXPECT_FALSE(state->hasUrgentSynchronisation(senderAndReceiver)) << "the receiver's guard is disabled";
    send.setGuard(ExpressionHandle(new Constant(0)), ExpressionHandle(new Constant(1)), "");
    // The group leaves R out and S can no longer send, so only B's own send and receive remain,
    // and those do not pair.
    EXPECT_TRUE(state->canDelay(bothAndSender)) << "the sender's guard is disabled";
    state->release();
}

TEST_F(UrgencyTest, EnabledUrgentBroadcastSendForbidsDelayWithoutReceivers) {
    const int32_t urgentBroadcast = ChannelRegistry::add(true, true, "ub");
    ProcessBuilder sender(*system, "S", {"a", "b"});
    // No process receives here, yet a broadcast send needs no partner, so its guard alone decides
    // whether time may pass.
    Edge& send = sender.addEdge(0, 1, {urgentBroadcast});
    sender.finish();
    system->finaliseProcesses();
    SymbolicState* state = initialState();
    EXPECT_TRUE(state->hasUrgentSynchronisation(nullptr));
    EXPECT_FALSE(state->canDelay(nullptr));
    send.setGuard(ExpressionHandle(new Constant(0)), ExpressionHandle(new Constant(1)), "");
    EXPECT_TRUE(state->canDelay(nullptr));
    state->release();
}

TEST_F(UrgencyTest, CommittedOrUrgentLocationsForbidDelayAndEndedSlotsAreSkipped) {
    // Each character marks the location at its position: c for committed, u for urgent, and the
    // dot for a plain one.
    ProcessBuilder committed(*system, "C", {"c", "a"}, false, "c.");
    committed.finish();
    ProcessBuilder urgent(*system, "U", {"u", "a"}, false, "u.");
    urgent.finish();
    system->finaliseProcesses();
    SymbolicState* state = initialState();
    EXPECT_TRUE(state->isCommitted());
    EXPECT_TRUE(state->isCommitted(-1));
    EXPECT_FALSE(state->canDelay(-1)) << "no urgent channel needed";
    const char onlyUrgent[] = {0, 1};
    EXPECT_FALSE(state->canDelay(onlyUrgent));
    EXPECT_TRUE(state->isUrgentOrCommitted(onlyUrgent));
    state->setLocation(0, committed.locations[1]);
    state->setLocation(1, urgent.locations[1]);
    EXPECT_TRUE(state->canDelay(-1));
    ASSERT_TRUE(state->extendLocations(0));
    // This adds slots 2 and 3 behind the two static processes. They hold null until a location is
    // set, so the location tests must step over them rather than follow the pointer.
    ASSERT_TRUE(state->extendLocations(2));
    EXPECT_EQ(state->getLocation(2), nullptr);
    EXPECT_EQ(state->getLocation(3), nullptr);
    EXPECT_FALSE(state->isCommitted()) << "ended slots are skipped";
    state->setLocation(3, committed.locations[0]);
    EXPECT_TRUE(state->isCommitted());
    EXPECT_FALSE(state->isCommitted(-1)) << "the group covers the static processes only";
    // The cast picks the overload that takes a group mask. A null mask covers slot 3 as well,
    // whereas -1 stops at the static processes.
    EXPECT_TRUE(state->isUrgentOrCommitted(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(state->isUrgentOrCommitted(-1));
    delete state;
}

}  // namespace
