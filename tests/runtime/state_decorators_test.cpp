// Decorators: simultaneous updates, updates on private copies, swallowed clock operations, and no
// spawned processes seen through any of them.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/concrete_state.h"
#include "runtime/state_decorators.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "support/network_builder.h"

namespace {

class StateDecoratorTest : public ::testing::Test {
  protected:
    // The variables and the spawned process are entered before the state is built, as the state is
    // laid out from the system. The values 1 and 2 differ, so a swap can be told from a lost
    // write.
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(1);
        system->addClock("t(0)", 0, false);
        system->addClock("c", 0, false);
        x = system->addStateVariable("x", 0, 10, 0, false);
        y = system->addStateVariable("y", 0, 10, 0, false);
        meta = system->addStateMetaVariable("m", 0, 10, 0);
        d = system->addFPVariable("d", 0, false);
        ProcessBuilder builder(*system, "P", {"a"});
        builder.finish();
        // The true enters it as a spawned process, so the bare state counts one.
        system->addProcess(ProcessHandle(new Process(0, "spawned")), true);
        state = std::make_unique<ConcreteState>(system.get());
        state->setLocation(0, builder.locations[0]);
        x->setValue(*state, 1);
        y->setValue(*state, 2);
        d->setDoubleValue(*state, 1.5);
    }

    SystemHandle system;
    Variable* x;
    Variable* y;
    Variable* meta;
    Variable* d;
    std::unique_ptr<ConcreteState> state;
};

// Swaps x and y: x takes 2, and y must still read the old x, 1. Run one after the other on the
// state itself, the two updates would leave 2 in both.
TEST_F(StateDecoratorTest, ModestStateRunsUpdatesOnTheValuesFromBeforeTheStep) {
    int32_t buffer[2];
    ModestState step(state.get(), buffer, 2);
    x->setValue(step, y->getValue(step));
    y->setValue(step, x->getValue(step));
    EXPECT_EQ(x->getValue(step), 1) << "a write is unseen through the read-only accessor";
    // Writes wait for commit; until then the state underneath keeps its values.
    EXPECT_EQ(state->getVariables()[0], 1);
    step.commit();
    EXPECT_EQ(state->getVariables()[0], 2);
    EXPECT_EQ(state->getVariables()[1], 1);
}

TEST_F(StateDecoratorTest, SimulatingDecoratorWritesOnlyItsBuffers) {
    // The arrays belong to the caller and need no filling: y is never written here, yet
    // integers[1] ends as 2, taken from the state. They have one slot for each integer and each
    // meta variable and must outlive the decorator.
    int32_t integers[2];
    int32_t metas[1];
    SimulatingStateDecorator simulation(state.get(), integers, metas);
    EXPECT_TRUE(x->setValue(simulation, 7));
    EXPECT_TRUE(meta->setValue(simulation, 5));
    EXPECT_EQ(d->getDoubleValue(simulation), 1.5) << "the doubles are seen as they were";
    EXPECT_TRUE(d->setDoubleValue(simulation, d->getDoubleValue(simulation) * 2));
    EXPECT_EQ(integers[0], 7);
    EXPECT_EQ(integers[1], 2);
    EXPECT_EQ(metas[0], 5);
    EXPECT_EQ(d->getDoubleValue(simulation), 3.0);
    EXPECT_EQ(state->getVariables()[0], 1);
    EXPECT_EQ(state->getMetaVariables()[0], 0);
    EXPECT_EQ(d->getDoubleValue(*state), 1.5);
}

TEST_F(StateDecoratorTest, ClockTestsAreTrueAndClockChangesIgnoredThroughConstAndSimulatingDecorators) {
    state->setClockValue(1, 4);
    int32_t integers[2];
    int32_t metas[1];
    ConstStateDecorator constant(state.get());
    SimulatingStateDecorator simulation(state.get(), integers, metas);
    for (PublicState* decorator :
         {static_cast<PublicState*>(&constant), static_cast<PublicState*>(&simulation)}) {
        // Demands a clock value of -1 or less, which the value 4 cannot meet, so the true answers
        // show that the clock is not consulted.
        const dbm::ClockConstraint never{1, 0, dbm::lessEqual(-1)};
        EXPECT_TRUE(decorator->constrain(&never, 1));
        EXPECT_TRUE(decorator->satisfies(1, 0, -1.0, true));
        EXPECT_TRUE(decorator->satisfies(1, 0, dbm::lessThan(-1)));
        decorator->resetClock(1, 0);
        decorator->copyClock(1, 0);
        decorator->setClockValue(1, 9);
        // Still 4 after a reset, a copy from clock 0 and a write of 9: changes are dropped while
        // reads pass through.
        double value = 0;
        decorator->getClockValue(1, value);
        EXPECT_EQ(value, 4.0);
        EXPECT_EQ(decorator->getLocation(0), state->getLocation(0));
        EXPECT_EQ(decorator->getSystem(), system.get());
        EXPECT_EQ(decorator->asConcrete(), nullptr);
    }
    // This decorator hands out no vector, so a caller must expect null here.
    EXPECT_EQ(constant.getVariables(), nullptr);
}

TEST_F(StateDecoratorTest, NoDecoratorReportsSpawnedProcesses) {
    // Without a spawned process in the state the zeros below would prove nothing.
    ASSERT_EQ(state->getExtendedProcessCount(), 1);
    int32_t integers[2];
    int32_t metas[1];
    int32_t buffer[2];
    StateDecorator forwarding(state.get());
    ConstStateDecorator constant(state.get());
    SimulatingStateDecorator simulation(state.get(), integers, metas);
    ModestState modest(state.get(), buffer, 2);
    for (PublicState* decorator :
         {static_cast<PublicState*>(&forwarding), static_cast<PublicState*>(&constant),
          static_cast<PublicState*>(&simulation), static_cast<PublicState*>(&modest)})
        EXPECT_EQ(decorator->getExtendedProcessCount(), 0);
    // The plain decorator does pass on the concrete state and lets writes through, so hiding
    // spawned processes is an exception to its forwarding.
    EXPECT_EQ(forwarding.asConcrete(), state.get());
    EXPECT_TRUE(x->setValue(forwarding, 3));
    EXPECT_EQ(state->getVariables()[0], 3);
}

}  // namespace
