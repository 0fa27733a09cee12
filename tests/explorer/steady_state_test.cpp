// Once warmed up, storing, finding, handing out and dropping states allocates nothing beyond the
// store's pools: a search pays for memory only when it keeps more states.
#include <gtest/gtest.h>

#include <memory>

#include "explorer/css_passed_waiting_list.h"
#include "explorer/property_values.h"
#include "foundation/pipeline/property_keys.h"
#include "support/allocation_counter.h"
#include "support/store_fixture.h"

namespace property = pipeline::property;

namespace {

// Runs a passed/waiting list through repeated rounds of putting, getting and releasing states and
// compares the allocation count before and after. A few warm-up rounds let the pools fill, after
// which 100 more must leave the count unchanged. This is repeated for each of the three state
// orders, each with its own store and list.
class SteadyStateTest : public StoreFixture {};

TEST_F(SteadyStateTest, PutGetAndReleaseCyclesAllocateNothing) {
    for (int32_t orderKind : {0, 1, 2}) {
        CSSHandle store(new CSS(*system, orderKind == 1));
        std::unique_ptr<PassedWaitingList> list = createCSSPassedWaitingList();
        RecordingSink goal;
        list->setSink(&goal);
        list->setProperty(property::STATE_ORDER, &orderKind);
        list->setProperty(property::COLOR_STATE_SET, store.get());
        list->setProperty(property::PRIORITYFUNCTION, propertyValueOf(metaCost));
        list->start();
        const dbm::fed_t wide = zoneOf({{0, 5}, {7, 9}});
        // The interval 1 to 2 lies within 0 to 5, so the second put of a round offers a zone the
        // first already covers.
        const dbm::fed_t narrow = zoneOf({{1, 2}});
        SymbolicState* target = system->newSymbolicState();
        auto cycle = [&](int32_t value) {
            Successor successor;
            for (const dbm::fed_t* zone : {&wide, &narrow}) {
                successor.state = system->newSymbolicState();
                successor.state->setLocation(0, locations[0]);
                successor.state->setLocation(1, locations[3]);
                successor.state->getVariables()[0] = value;
                successor.state->getZone() = *zone;
                list->put(&successor);
            }
            SymbolicStateReference* reference;
            while (list->get(reference)) {
                reference->getState(*target);
                reference->release(true);
            }
            // States that reached the sink are given back by hand; otherwise each round would
            // drain the pool and force new allocations.
            for (SymbolicState* state : goal.states)
                state->release();
            goal.states.clear();
        };
        // Values 0, 1, 0 are put here, so the measured rounds, which alternate 0 and 1, bring no
        // state that was not put before.
        for (int32_t warmUp = 0; warmUp < 3; ++warmUp)
            cycle(warmUp % 2);
        const size_t before = allocation_counter::count();
        for (int32_t round = 0; round < 100; ++round)
            cycle(round % 2);
        EXPECT_EQ(allocation_counter::count(), before) << "order " << orderKind;
        target->release();
        // Building another store must move the counter; without this, a counter stuck at one value
        // would pass the check above.
        CSSHandle another(new CSS(*system, false));
        EXPECT_GT(allocation_counter::count(), before) << "the counter sees allocations";
    }
}

}  // namespace
