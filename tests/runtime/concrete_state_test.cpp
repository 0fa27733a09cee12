// Concrete states: clock tests with their tolerance, copies after the System grew, the shared spawn
// bookkeeping, ending a spawned process, and the supremum and infimum of a clock value.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/concrete_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;
using dbm::lessThan;

// Gives each test its own system with two clocks, one variable and a process P with two locations.
// Tests may add clocks and processes to it without affecting one another. The fixture holds the
// system for the whole test, as the states are built from a plain pointer to it.
class ConcreteStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(2);
        system->addClock("t(0)", 0, false);
        system->addClock("x", 0, false);
        system->addStateVariable("n", 0, 10, 0, false);
        ProcessBuilder builder(*system, "P", {"a", "b"});
        builder.finish();
        // The builder ends with SetUp, so the location pointers are copied out for the tests.
        locations = builder.locations;
    }

    SystemHandle system;
    std::vector<Location*> locations;
};

// A non-strict bound forgives a tiny excess: 5 + 5e-15 still counts as <= 5, while 5.001 does not.
// A strict bound gets no such allowance in its favour, so 5.0 fails < 5.
TEST_F(ConcreteStateTest, ClockTestsUseTheToleranceForNonStrictBoundsOnly) {
    ConcreteState state(system.get());
    struct Case {
        double x;
        dbm::RawBound bound;
        bool holds;
    };
    const Case cases[] = {
        {5.0, lessEqual(5), true}, {5 + 5e-15, lessEqual(5), true}, {5.001, lessEqual(5), false},
        {5.0, lessThan(5), false}, {4.999, lessThan(5), true},      {-1e-15, lessEqual(0), true},
    };
    for (const Case& c : cases) {
        state.setClockValue(1, c.x);
        const dbm::ClockConstraint constraint{1, 0, c.bound};
        // The same question goes through three routes: a batch of one constraint, a raw bound, and
        // a floating-point bound with its strictness given apart. They have to agree, or a guard's
        // outcome would depend on the kind of expression that asked.
        EXPECT_EQ(state.constrain(&constraint, 1), c.holds) << c.x << " " << c.bound;
        EXPECT_EQ(state.satisfies(1, 0, c.bound), c.holds) << c.x << " " << c.bound;
        EXPECT_EQ(
            state.satisfies(1, 0, static_cast<double>(dbm::boundValue(c.bound)), dbm::isStrict(c.bound)),
            c.holds)
            << c.x << " " << c.bound;
    }
    // An empty batch holds, and with a count of 0 the pointer may be null.
    EXPECT_TRUE(state.constrain(nullptr, 0));
    double value = 0;
    state.getClockValue(1, value);
    EXPECT_EQ(value, -1e-15) << "constraints change nothing";
    state.resetClock(1, 3);
    // The destination comes first: clock 0 takes over the 3 that clock 1 was just reset to.
    state.copyClock(0, 1);
    EXPECT_EQ(state.getClockValuation().values[0], 3.0);
    EXPECT_EQ(state.asConcrete(), &state);
    EXPECT_EQ(state.asSymbolic(), nullptr);
}

// The copy takes its size from the system as it is now, not from the original, which was built
// with two clocks. Old values keep their places and the two added clocks start at 0. They are
// counted as extended because they were added with true as the last argument.
TEST_F(ConcreteStateTest, CopyAfterTheSystemGainedClocksHasThemAtZero) {
    ConcreteState original(system.get());
    original.setClockValue(1, 2.5);
    original.getVariables()[0] = 4;
    system->addClock("z", 0, true);
    system->addClock("w", 0, true);
    ConcreteState copy(original);
    const ClockValuation& clocks = copy.getClockValuation();
    ASSERT_EQ(clocks.total, 4);
    EXPECT_EQ(clocks.baseCount, 2);
    EXPECT_EQ(clocks.extendedCount, 2);
    EXPECT_EQ(clocks.values[1], 2.5);
    EXPECT_EQ(clocks.values[2], 0.0);
    EXPECT_EQ(clocks.values[3], 0.0);
    EXPECT_EQ(copy.getVariables()[0], 4);
}

TEST_F(ConcreteStateTest, CopySharesButDoesNotOwnTheSpawnBookkeeping) {
    auto* records = new std::vector<SpawnRecord>(1);
    ConcreteState* owner = new ConcreteState(system.get());
    // The true hands ownership of the records to this state. Other states may share the pointer,
    // so the owner must outlive their use of it.
    owner->setSpawnRecords(records, true);
    {
        ConcreteState copy(*owner);
        EXPECT_EQ(copy.getSpawnRecords(), records);
    }
    // The copy has been destroyed by now. Had it deleted the shared records, this read would touch
    // freed memory.
    EXPECT_EQ(records->size(), 1u) << "the copy left it intact";
    delete owner;
}

TEST_F(ConcreteStateTest, RemovingASpawnedProcessMovesTheLastLiveInstanceIntoItsPlace) {
    auto* records = new std::vector<SpawnRecord>(1);
    std::vector<ProcessHandle> spawned;
    for (int32_t instance = 0; instance < 3; ++instance) {
        // Process P already holds index 0, so the three spawned processes get the indices 1 to 3,
        // which are the slots filled below.
        ProcessHandle process(new Process(0, "S"));
        system->addProcess(process, true);
        process->spawnPosition = instance;
        (*records)[0].instances.push_back(process);
        (*records)[0].activeIndices.push_back(process->getIndex());
        spawned.push_back(process);
    }
    (*records)[0].liveCount = 3;
    // Built only after the spawned processes were added, so that the state has slots for them. It
    // takes ownership of the records, and the pointer stays valid for the checks below as long as
    // the state lives.
    ConcreteState state(system.get());
    state.setSpawnRecords(records, true);
    for (int32_t slot = 1; slot < 4; ++slot)
        state.setLocation(slot, locations[0]);
    EXPECT_EQ(state.getExtendedProcessCount(), 3);
    // Live instances must stay packed at the front of the record. Removing S0 from S0, S1, S2
    // swaps it with the last live one, giving S2, S1, S0 with a live count of 2. The moved process
    // has its spawnPosition updated, and the active indices are reordered to match.
    state.removeProcess(spawned[0]->getIndex());
    const SpawnRecord& record = (*records)[0];
    EXPECT_EQ(state.getLocation(spawned[0]->getIndex()), nullptr);
    EXPECT_EQ(record.liveCount, 2);
    EXPECT_EQ(record.instances[0].get(), spawned[2].get());
    EXPECT_EQ(spawned[2]->spawnPosition, 0);
    EXPECT_EQ(record.instances[2].get(), spawned[0].get()) << "kept just past the live ones";
    EXPECT_EQ(record.activeIndices, (std::vector<int32_t>{spawned[2]->getIndex(), spawned[1]->getIndex()}));
    // S1 is already the last live instance, so nothing has to move: the count drops to 1 and S1
    // stays at position 1, now just past the live part.
    state.removeProcess(spawned[1]->getIndex());
    EXPECT_EQ(record.liveCount, 1);
    EXPECT_EQ(record.instances[1].get(), spawned[1].get()) << "the last live instance leaves the order";
    EXPECT_THROW(state.removeProcess(spawned[1]->getIndex()), Bug) << "not live any more";
}

// Only locations and variables are carried over. The clock values of the concrete state are not,
// so the target ends up with a single zone that allows any clock values.
TEST_F(ConcreteStateTest, DiscretePartCopiesIntoASymbolicStateWithAnUnconstrainedZone) {
    ConcreteState concrete(system.get());
    concrete.setLocation(0, locations[1]);
    concrete.getVariables()[0] = 6;
    SymbolicState* symbolic = system->newSymbolicState();
    concrete.copyDiscreteTo(*symbolic);
    EXPECT_EQ(symbolic->getLocation(0), locations[1]);
    EXPECT_EQ(symbolic->getVariables()[0], 6);
    ASSERT_EQ(symbolic->getZone().size(), 1u);
    EXPECT_TRUE(symbolic->getZone().isUnbounded());
    // The state is held by a plain pointer, so the test has to give it back itself.
    symbolic->release();
}

// The same rounding on a real concrete state: 2.3 gives <= 3, raw 7, and <= 2, raw 5. The value
// 3e9 lies beyond the range of a bound, so the infimum becomes infinity just like the supremum.
TEST_F(ConcreteStateTest, SupremumAndInfimumOfAClockValue) {
    ConcreteState state(system.get());
    ExpressionHandle sup(new ClockSupExpr(ExpressionHandle(new Constant(1)), {1}));
    ExpressionHandle inf(new ClockInfExpr(ExpressionHandle(new Constant(1)), {1}));
    state.setClockValue(1, 2.3);
    EXPECT_EQ(sup->evaluate(state), 7);
    EXPECT_EQ(inf->evaluate(state), 5);
    state.setClockValue(1, 3e9);
    EXPECT_EQ(sup->evaluate(state), dbm::infinity);
    EXPECT_EQ(inf->evaluate(state), dbm::infinity);
}

}  // namespace
