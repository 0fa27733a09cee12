// The cycle every search step runs (take a state, clone it, apply a guard, compare, give it back)
// allocates nothing once the pools are warm.
#include <gtest/gtest.h>

#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/allocation_counter.h"
#include "support/network_builder.h"

namespace {

TEST(StateCycle, AllocatesNothingAfterWarmUp) {
    SystemHandle system(new System());
    system->reserveLocations(1);
    for (const char* clock : {"t(0)", "x", "y", "z"})
        system->addClock(clock, 0, false);
    system->addStateVariable("n", 0, 10, 0, false);
    ProcessBuilder builder(*system, "P", {"a"});
    builder.finish();
    ExpressionHandle one(new Constant(1));
    ExpressionHandle guard(
        new ClockExpr(ClockExpr::Term(ExpressionHandle(new Constant(2)), ExpressionHandle(new Constant(0)),
                                      ExpressionHandle(new Constant(7)), false, {2}, {0}, 7, 7, {})));
    guard = conjoin(guard, ExpressionHandle(new ClockExpr(ClockExpr::Term(
                               one, ExpressionHandle(new Constant(3)), ExpressionHandle(new Constant(4)),
                               true, {1}, {3}, 4, 4, {}))));
    // Held throughout and released after the count is compared, so it takes no part in the rounds'
    // traffic with the pool.
    SymbolicState* source = system->newSymbolicState();
    source->setLocation(0, builder.locations[0]);
    source->getZone().setInit();
    dbm::up(source->getZone());
    // One round takes a pooled state, fills it from the source, clones it, narrows the clone by
    // the guard and compares. Subset and not Equal is expected, which proves that the guard cut
    // the zone.
    const auto cycle = [&] {
        SymbolicState* state = system->newSymbolicState();
        source->copyDiscreteTo(*state);
        state->getZone() = source->getZone();
        SymbolicState* successor = state->clone();
        const bool enabled = guard->evaluate(*successor) != 0;
        const dbm::Relation relation = successor->relation(*source);
        // Both states must go back in every round, or the next one would find the pool short and
        // allocate.
        successor->release();
        state->release();
        return enabled && relation == dbm::Subset;
    };
    // These rounds may allocate while the pools fill, so the count is read after them.
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        ASSERT_TRUE(cycle());
    const size_t before = allocation_counter::count();
    for (int round = 0; round < 100; ++round)
        ASSERT_TRUE(cycle());
    EXPECT_EQ(allocation_counter::count(), before);
    source->release();
    // A control: a state built outside the pool must raise the count, since a counter that never
    // moved would pass the check above as well.
    delete new SymbolicState(system.get());
    EXPECT_GT(allocation_counter::count(), before) << "the counter sees allocations";
}

}  // namespace
