// Boolean arrays packed into slots and named by index, meta boolean arrays, and the checkers'
// bookkeeping variables: "#dist" and "#depth" at most once, "#depth" counting transitions, "#time"
// added and removed.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

TEST(SystemExtension, BoolArrayPacksThirtyTwoElementsToASlotAndNamesThemByIndex) {
    SystemHandle system(new System());
    system->addClock("t(0)", 0, false);
    system->addStateVariable("n", 0, 9, 0, false);
    // 33 elements are one more than a 32-bit slot holds, so the last one must open a second slot.
    std::vector<bool> initial(33, false);
    initial[31] = true;
    initial[32] = true;
    // The second argument is the first index, so the names run from flags[1] to flags[33] while
    // the vector positions run from 0 to 32.
    const std::vector<Variable*> flags = system->addBoolArray("flags", 1, initial);
    ASSERT_EQ(flags.size(), 33u);
    EXPECT_EQ(system->getIntSlotCount(), 3) << "one slot for n, two for the array";
    EXPECT_EQ(flags[0]->getName(), "flags[1]");
    EXPECT_EQ(flags[32]->getName(), "flags[33]");
    // n and the 33 elements each count as a variable, even though they share three slots.
    EXPECT_EQ(system->getStateVariableIndices().size(), 34u);
    EXPECT_EQ(flags[0]->getIndex(), 2u);
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    // Element 31 is the top bit of slot 1, the sign bit of an int32_t, so the comparison is made
    // unsigned. Element 32 starts slot 2 at bit 0, which gives the value 1.
    EXPECT_EQ(static_cast<uint32_t>(state->getVariables()[1]), 1u << 31);
    EXPECT_EQ(state->getVariables()[2], 1);
    EXPECT_EQ(flags[32]->getValue(*state), 1);
    EXPECT_EQ(flags[30]->getValue(*state), 0);
    state->release();
}

TEST(SystemExtension, MetaBoolArrayElementsAreZeroOneVariables) {
    SystemHandle system(new System());
    const std::vector<Variable*> marks = system->addMetaBoolArray("seen", 0, {false, true});
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1]->getName(), "seen[1]");
    EXPECT_EQ(marks[1]->getInitialValue(), 1);
    EXPECT_EQ(marks[0]->getUpperBound(), 1);
    // Meta elements take no integer slots, unlike the packed array of state variables.
    EXPECT_EQ(system->getIntSlotCount(), 0);
}

TEST(SystemExtension, BookkeepingVariablesAreAddedOnce) {
    SystemHandle system(new System());
    system->addDistVariable();
    // The repeated calls add nothing: two variables remain after four calls.
    system->addDistVariable();
    system->addDepthVariable();
    system->addDepthVariable();
    EXPECT_EQ(system->getStaticVariables().size(), 2u);
    EXPECT_EQ(system->findVariable("#dist")->getLowerBound(), INT32_MIN);
    EXPECT_TRUE(system->getAfterUpdate());
}

TEST(SystemExtension, DepthCountsTransitions) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    system->addClock("t(0)", 0, false);
    ProcessBuilder p(*system, "P", {"a"});
    p.addEdge(0, 0);
    p.finish();
    system->finaliseProcesses();
    system->addDepthVariable();
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    // The edge is a self-loop with a neutral update, so it can be applied repeatedly without
    // moving the process, and #depth grows by one per call, from 0 to 3.
    const Edge* transition[] = {p.edges[0].get(), nullptr};
    for (int step = 0; step < 3; ++step)
        system->applyUpdates(*state, transition);
    EXPECT_EQ(system->findVariable("#depth")->getValue(*state), 3);
    state->release();
}

TEST(SystemExtension, TimeClockComesAndGoes) {
    SystemHandle system(new System());
    system->addClock("t(0)", 0, false);
    system->addStateVariable("n", 0, 9, 0, false);
    // Removing a clock that was never added is harmless. The counts are taken afterwards, as the
    // baseline that the later removal must restore.
    system->removeTimeClock();
    const size_t variables = system->getStaticVariables().size();
    const size_t clocks = system->getClockIndices().size();
    Variable* time = system->addTimeClock();
    EXPECT_EQ(time->getName(), "#time");
    // t(0) occupies position 0, so the new clock comes at 1; -1 means there is no time clock.
    EXPECT_EQ(system->getTimeClockPosition(), 1);
    EXPECT_EQ(system->getClockIndices().size(), clocks + 1);
    system->removeTimeClock();
    EXPECT_EQ(system->getStaticVariables().size(), variables);
    EXPECT_EQ(system->getClockIndices().size(), clocks);
    EXPECT_EQ(system->getTimeClockPosition(), -1);
    EXPECT_EQ(system->findVariable("#time"), nullptr);
}

}  // namespace
