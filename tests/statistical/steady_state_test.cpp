// Once its tables have grown, a delay-and-transition step allocates nothing on the heap.
#include <gtest/gtest.h>

#include <string>

#include "foundation/base/random_generator.h"
#include "support/allocation_counter.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::DelayChain;
using statistical_testing::SimulationModel;
using statistical_testing::TransitionChain;

namespace {

// Nodes that each, at exponential rate 1, broadcast a tick that every other node receives.
std::string tickingNodes() {
    // The modulo keeps ticks inside its declared range int[0,999]: at 999 the update gives 1000 %
    // 1000 = 0. The template parameter id ranges over 0 to 4, so the system line creates five
    // nodes.
    return nta("typedef int[0,4] id_t; broadcast chan tick; int[0,999] ticks; clock x;",
               templ("Node", "const id_t id", "",
                     location("idle", {{"exponentialrate", "1"}}) + init("idle") +
                         transition("idle", "idle",
                                    {{"synchronisation", "tick!"},
                                     {"assignment", "ticks = (ticks + 1) % 1000, x = 0"}}) +
                         transition("idle", "idle", {{"synchronisation", "tick?"}})),
               "system Node;");
}

// A single process without channels or declarations, so its steps involve no synchronisation, in
// contrast to the broadcasting nodes.
std::string exponentialSelfLoop() {
    return nta(
        "",
        templ("P", "", "", location("l0", {{"exponentialrate", "3"}}) + init("l0") + transition("l0", "l0")),
        "system P;");
}

TEST(SteadyStateTest, StepsAllocateNothingOnceWarm) {
    base::RandomGenerator::setSeed(43);
    for (const std::string& xml : {tickingNodes(), exponentialSelfLoop()}) {
        SimulationModel model(xml);
        DelayChain delay(model.system());
        TransitionChain transitions(model.system());
        // Replaces the log that DelayChain installed as sink, so one put on the delay stage also
        // drives the transition stage.
        delay.delay.setSink(&transitions.transitions);
        // Both stages must work on the same stored-delay flags, so the delay stage's own replace
        // the all-true vector of TransitionChain.
        transitions.transitions.setHasStoredDelay(&delay.delay.hasStoredDelay());
        auto state = model.initialState();
        for (int step = 0; step < 100; ++step)
            ASSERT_TRUE(delay.delay.put(state.get()));
        // Read only after the 100 warm-up steps, so that allocations for growing tables are not
        // counted.
        const size_t before = allocation_counter::count();
        for (int step = 0; step < 10000; ++step)
            delay.delay.put(state.get());
        EXPECT_EQ(before, allocation_counter::count());
        // The measured loop drops the result of put, so this total shows that the steps were
        // really taken: 100 + 10000 = 10100.
        EXPECT_EQ(10100, transitions.steps);
        EXPECT_FALSE(delay.error);
    }
}

}  // namespace
