// The search orders: first in first out, last in first out, and lowest priority first with the newest
// first among equals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "explorer/property_values.h"
#include "explorer/state_order.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "support/store_fixture.h"

namespace {

// Checks in which order keys come back out of the state orders, which are built either through
// createStateOrder from a kind number or directly. The shared run helper pushes named keys with
// chosen priorities, drains the order and returns the names as one string, so a whole order
// compares as text. A priority travels in the first meta value of the pushed state, where
// metaCost, set as PRIORITYFUNCTION, is expected to find it. The queue tests push null states,
// since a queue looks at the key alone.
class StateOrderTest : public StoreFixture {
  protected:
    // Pushes each name with a state whose meta value is its priority, then pops everything.
    std::string run(StateOrder<char>& order, const std::vector<std::pair<char, int32_t>>& pushes) {
        // One state serves all pushes and its meta value is overwritten each time, so an order has
        // to read the priority during push; one that read it at pop would see the last priority
        // for every key.
        SymbolicState* state = system->newSymbolicState();
        for (const auto& [name, priority] : pushes) {
            state->getMetaVector().getValues()[0] = priority;
            order.push(state, name);
        }
        // Released before the first pop: popping yields keys only and must not touch the state
        // again.
        state->release();
        std::string popped;
        char name;
        while (order.pop(name))
            popped += name;
        return popped;
    }
};

TEST_F(StateOrderTest, OrdersPopInTheirStrategysOrder) {
    const std::vector<std::pair<char, int32_t>> pushes = {{'a', 5}, {'b', 3}, {'c', 5}, {'d', 3}};
    struct Case {
        int32_t kind;
        const char* popped;
    };
    // Kind 2 puts the two keys of priority 3 before those of priority 5 and the later push first
    // in each pair: d, b, then c, a.
    const Case cases[] = {{0, "abcd"}, {1, "dcba"}, {2, "dbca"}};
    for (const Case& c : cases) {
        std::unique_ptr<StateOrder<char>> order = createStateOrder<char>(c.kind);
        order->setProperty(pipeline::property::PRIORITYFUNCTION, propertyValueOf(metaCost));
        EXPECT_EQ(run(*order, pushes), c.popped) << "order " << c.kind;
        EXPECT_EQ(order->size(), 0);
        char none;
        EXPECT_FALSE(order->pop(none));
    }
    int32_t unknown = 7;
    EXPECT_EQ(createStateOrder<char>(unknown), nullptr);
}

TEST_F(StateOrderTest, QueueKeepsItsOrderWhileItGrowsAndWraps) {
    QueueOrder<int32_t> queue;
    int32_t expected = 0;
    int32_t popped;
    // Two keys go in and one comes out per round, so the front moves on while the content grows by
    // one. Round i pops i; after 100 rounds 0 to 99 are out and 100 to 199 remain, which brings
    // expected to 200 in the end.
    for (int32_t i = 0; i < 100; ++i) {
        queue.push(nullptr, 2 * i);
        queue.push(nullptr, 2 * i + 1);
        ASSERT_TRUE(queue.pop(popped));
        EXPECT_EQ(popped, expected++);
    }
    EXPECT_EQ(queue.size(), 100);
    while (queue.pop(popped))
        EXPECT_EQ(popped, expected++);
    EXPECT_EQ(expected, 200);
}

TEST_F(StateOrderTest, PushAheadFrontsTheQueueAndIsAPlainPushOfTheOtherOrders) {
    struct Case {
        int32_t kind;
        const char* popped;
    };
    // Pushes a (priority 5), b (3), then ahead c (5), then d (3), then ahead e (5).
    const Case cases[] = {{0, "ecabd"}, {1, "edcba"}, {2, "dbeca"}};
    // Kind 0 goes from a b to c a b, then c a b d, then e c a b d. Kind 2 ignores the ahead flag:
    // d and b with priority 3 lead, then e, c, a with priority 5, newest first.
    for (const Case& c : cases) {
        std::unique_ptr<StateOrder<char>> order = createStateOrder<char>(c.kind);
        order->setProperty(pipeline::property::PRIORITYFUNCTION, propertyValueOf(metaCost));
        SymbolicState* state = system->newSymbolicState();
        auto pushWith = [&](char name, int32_t priority, bool ahead) {
            state->getMetaVector().getValues()[0] = priority;
            if (ahead) {
                order->pushAhead(state, name);
            } else {
                order->push(state, name);
            }
        };
        pushWith('a', 5, false);
        pushWith('b', 3, false);
        pushWith('c', 5, true);
        pushWith('d', 3, false);
        pushWith('e', 5, true);
        state->release();
        std::string popped;
        char name;
        while (order->pop(name))
            popped += name;
        EXPECT_EQ(popped, c.popped) << "order " << c.kind;
    }
}

TEST_F(StateOrderTest, QueueKeepsBothEndsWhileItGrowsAndWraps) {
    // Every round pushes one key at each end and pops one from the front: the keys pushed ahead come
    // out newest first, and those pushed behind stay in their order after them.
    QueueOrder<int32_t> queue;
    int32_t popped;
    // Each key pushed ahead leaves in its own round, so only the keys from 1000 on pile up, one
    // per round, while both ends of the queue keep moving.
    for (int32_t i = 0; i < 100; ++i) {
        queue.push(nullptr, 1000 + i);
        queue.pushAhead(nullptr, i);
        ASSERT_TRUE(queue.pop(popped));
        EXPECT_EQ(popped, i);
    }
    EXPECT_EQ(queue.size(), 100);
    queue.pushAhead(nullptr, -1);
    ASSERT_TRUE(queue.pop(popped));
    EXPECT_EQ(popped, -1);
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(queue.pop(popped));
        EXPECT_EQ(popped, 1000 + i);
    }
    EXPECT_FALSE(queue.pop(popped));
}

TEST_F(StateOrderTest, RandomisedPriorityOrderQueuesAnOddDrawAtTheBack) {
    // The expected string is worked out from the same random sequence that the order will draw
    // from: one lrand48 per push, whose lowest bit decides the end. Were only b and d to draw odd
    // numbers, the result would be f e c a, then b d.
    srand48(12345);
    std::vector<bool> toBack;
    for (int32_t i = 0; i < 6; ++i)
        toBack.push_back((lrand48() & 1) != 0);
    // Equal priorities: the list is the front pushes newest first, then the back pushes oldest first.
    std::string expected;
    for (int32_t i = 5; i >= 0; --i)
        if (!toBack[static_cast<size_t>(i)]) expected += static_cast<char>('a' + i);
    for (int32_t i = 0; i < 6; ++i)
        if (toBack[static_cast<size_t>(i)]) expected += static_cast<char>('a' + i);

    PriorityOrder<char> order;
    order.setProperty(pipeline::property::PRIORITYFUNCTION, propertyValueOf(metaCost));
    int32_t on = 1;
    order.setProperty(pipeline::property::RANDOMISE, &on);
    // Seeding again replays the six draws made above. Any further draw before or between the
    // pushes would shift the sequence and break the match.
    srand48(12345);
    EXPECT_EQ(run(order, {{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}, {'e', 1}, {'f', 1}}), expected);
}

TEST_F(StateOrderTest, ClonesAreEmptyAndWithoutSettings) {
    PriorityOrder<char> order;
    order.setProperty(pipeline::property::PRIORITYFUNCTION, propertyValueOf(metaCost));
    SymbolicState* state = system->newSymbolicState();
    order.push(state, 'a');
    std::unique_ptr<StateOrder<char>> clone = order.clone();
    EXPECT_EQ(clone->size(), 0);
    EXPECT_TRUE(clone->needsState());
    // The clone did not take over the priority function, so it cannot rank the key. The push must
    // fail before the key is stored, as the size check after it shows.
    EXPECT_THROW(clone->push(state, 'b'), Bug);
    EXPECT_EQ(clone->size(), 0);
    state->release();
    EXPECT_FALSE(QueueOrder<char>().needsState());
    EXPECT_FALSE(StackOrder<char>().needsState());
}

}  // namespace
