// Once warmed up, expanding states through transition -> copy -> successor -> delay allocates
// nothing: states come from the pool, transitions are interned once, zones reuse pooled matrices, and
// the splitting stage recycles its parts and keeps the predicates it made.
#include <gtest/gtest.h>

#include "explorer/successor_filter_broadcast.h"
#include "runtime/channel_registry.h"
#include "support/allocation_counter.h"
#include "support/successor_chain.h"

namespace {

// Gives every target straight back, as a list does with a state it already holds.
class ReleasingSink : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override {
        ++count;
        successor->state->release();
        return true;
    }
    int64_t count = 0;
};

class SuccessorSteadyStateTest : public SuccessorChainFixture {};

TEST_F(SuccessorSteadyStateTest, ExpandingStatesAllocatesNothingOnceWarmedUp) {
    // P and Q hand over on a, Q broadcasts b to P and R with clock-guarded receivers (a part that
    // leaves both out has a conjoined predicate), R has an internal edge with an update.
    for (bool splittingStage : {false, true}) {
        ChannelRegistry::clear();
        const int32_t a = ChannelRegistry::add(false, false, "a");
        const int32_t b = ChannelRegistry::add(false, true, "b");
        beginSystem(6);
        Variable* v = system->addStateVariable("v", 0, 1, 0, false);
        ProcessBuilder p(*system, "P", {"p0", "p1"});
        p.addEdge(0, 1, {a}).setGuard(constant(1), clockAtLeast(2), "x >= 2");
        p.addEdge(1, 0, {-b}).setGuard(constant(1), clockAtLeast(5), "x >= 5");
        p.locations[1]->setInvariant(clockAtMost(9), "x <= 9");
        p.finish();
        ProcessBuilder q(*system, "Q", {"q0", "q1"});
        q.addEdge(0, 1, {-a});
        q.addEdge(1, 0, {b}).setAssignment(assign(clockX, 0), "x = 0");
        q.finish();
        ProcessBuilder r(*system, "R", {"r0", "r1"});
        r.addEdge(0, 1).setAssignment(assign(v, 1), "v = 1");
        r.addEdge(1, 0, {-b}).setGuard(constant(1), clockAtMost(3), "x <= 3");
        r.finish();
        finishSystem();
        if (splittingStage) configuration->set("successor-filter", createSuccessorFilterBroadcast);
        buildChain({"transition-filter", "copy-filter", "successor-filter", "delay-filter"});
        ReleasingSink releasing;
        dynamic_cast<pipeline::Generator<Successor>*>(stages.back().get())->setSink(&releasing);

        auto expandAll = [&]() {
            for (int32_t pAt = 0; pAt < 2; ++pAt)
                for (int32_t qAt = 0; qAt < 2; ++qAt)
                    for (int32_t rAt = 0; rAt < 2; ++rAt) {
                        SymbolicState* state = initialState(xBetween(0, 10));
                        state->setLocation(0, p.locations[static_cast<size_t>(pAt)]);
                        state->setLocation(1, q.locations[static_cast<size_t>(qAt)]);
                        state->setLocation(2, r.locations[static_cast<size_t>(rAt)]);
                        expand(state);
                    }
        };
        for (int32_t warmUp = 0; warmUp < 3; ++warmUp)
            expandAll();

        const int64_t warmCount = releasing.count;
        const size_t before = allocation_counter::count();
        for (int32_t round = 0; round < 50; ++round)
            expandAll();
        EXPECT_EQ(allocation_counter::count(), before)
            << (splittingStage ? "splitting stage" : "plain stage");
        EXPECT_EQ(releasing.count, warmCount * 53 / 3) << "every round gives the same successors";
        stages.clear();
        expectPoolBalanced("after the rounds");
    }
}

}  // namespace
