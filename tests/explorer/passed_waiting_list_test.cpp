// The passed and waiting lists: coverage, replacement of dominated states, cost pruning and its
// sweep, release, the convex-hull and bit-state kinds, enumeration, statistics and the store's state
// after clearing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "explorer/bit_state_passed_waiting_list.h"
#include "explorer/css_passed_waiting_list.h"
#include "explorer/property_values.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "support/store_fixture.h"

namespace property = pipeline::property;

namespace {

// The cost of the sweep tests: the value of j, which survives storage as a passed state.
int32_t secondValue(const SymbolicState& state) {
    return state.getVariables()[1];
}

class PassedWaitingListTest : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = CSSHandle(new CSS(*system, false));
        allocatorBaseline = allocatedBytes(store->getAllocator());
    }
    void TearDown() override {
        list.reset();
        goal.reset();
        store.release();
        StoreFixture::TearDown();
    }

    // kind: 0 exact, 3 convex hull, 2 bit-state; orderKind as "verifier:STATE_ORDER".
    PassedWaitingList& makeList(int32_t kind, int32_t orderKind = 0) {
        list = kind == 3   ? createCHPassedWaitingList()
               : kind == 2 ? createCSSBitStateHashingPassedWaitingList()
                           : createCSSPassedWaitingList();
        goal = std::make_unique<RecordingSink>();
        list->setSink(goal.get());
        list->setProperty(property::STATE_ORDER, &orderKind);
        list->setProperty(property::COLOR_STATE_SET, store.get());
        list->setProperty(property::SYSTEM, system.get());
        list->start();
        return *list;
    }
    bool put(SymbolicState* state) {
        Successor successor;
        successor.state = state;
        return list->put(&successor);
    }
    // The next waiting state as a new state (null when none), released with the given discard.
    SymbolicState* take(bool discard = false) {
        SymbolicStateReference* reference;
        if (!list->get(reference)) return nullptr;
        SymbolicState* state = system->newSymbolicState();
        reference->getState(*state);
        reference->release(discard);
        taken.push_back(state);
        return state;
    }
    void expectStoreAtBaseline() {
        EXPECT_EQ(store->getNodeCount(), 0u);
        EXPECT_EQ(allocatedBytes(store->getAllocator()), allocatorBaseline);
        EXPECT_EQ(allocatedBytes(store->getNodePool()), 0u);
    }

    CSSHandle store;
    uint64_t allocatorBaseline = 0;
    std::unique_ptr<RecordingSink> goal;
    std::unique_ptr<PassedWaitingList> list;
    std::vector<SymbolicState*> taken;

  public:
    ~PassedWaitingListTest() override {
        for (SymbolicState* state : taken)
            state->release();
    }
};

TEST_F(PassedWaitingListTest, IncludedSuccessorIsDroppedBeforeTheGoalStage) {
    for (int32_t kind : {0, 3, 2}) {
        makeList(kind);
        EXPECT_TRUE(put(makeState(0, 0, 1, 1, {{0, 10}})));
        EXPECT_FALSE(put(makeState(0, 0, 1, 1, {{2, 3}}))) << "kind " << kind;
        EXPECT_EQ(goal->states.size(), 1u) << "kind " << kind;
        EXPECT_EQ(list->size(), 1u);
    }
}

TEST_F(PassedWaitingListTest, StrictSupersetReplacesTheStoredStateWhoseEntryIsThenSkipped) {
    makeList(0);
    EXPECT_TRUE(put(makeState(0, 0, 1, 1, {{1, 2}})));
    EXPECT_TRUE(put(makeState(0, 0, 1, 1, {{0, 5}})));
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(list->storedCount(), 1);
    // The replaced node is no longer in the store but still in the queue.
    EXPECT_EQ(store->getNodeCount(), 2u);
    SymbolicState* first = take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getZone().relation(zoneOf({{0, 5}})), dbm::Equal);
    EXPECT_EQ(store->getNodeCount(), 1u);
    EXPECT_EQ(take(), nullptr);
}

TEST_F(PassedWaitingListTest, StateDominatedWhileItIsExpandedLeavesTheStoreCleanly) {
    for (bool discard : {false, true}) {
        makeList(0);
        put(makeState(0, 0, 1, 1, {{1, 2}}));
        SymbolicStateReference* reference;
        ASSERT_TRUE(list->get(reference));
        put(makeState(0, 0, 1, 1, {{0, 5}}));
        reference->release(discard);
        EXPECT_EQ(list->size(), 1u);
        EXPECT_EQ(list->storedCount(), 1);
        EXPECT_EQ(store->getNodeCount(), 1u);
    }
}

TEST_F(PassedWaitingListTest, SuccessorDominatingAPassedStateIsExpandedNext) {
    // P's location tells the states apart: 0 is expanded, then 1 and 2 wait. A larger zone of the
    // waiting 1 replaces it and is queued as usual; a larger zone of the expanded 0 comes out next
    // in both orders (breadth first it used to come last: "0210").
    struct Case {
        int32_t order;
        const char* expanded;
    };
    const Case cases[] = {{0, "0021"}, {1, "0012"}};
    for (const Case& c : cases) {
        makeList(0, c.order);
        put(makeState(0, 0, 0, 0, {{1, 2}}));
        std::string expanded;
        expanded += static_cast<char>('0' + take()->getLocation(0)->getNumber());
        put(makeState(1, 0, 0, 0, {{1, 2}}));
        put(makeState(2, 0, 0, 0, {{1, 2}}));
        EXPECT_TRUE(put(makeState(1, 0, 0, 0, {{0, 5}})));
        EXPECT_TRUE(put(makeState(0, 0, 0, 0, {{0, 5}})));
        while (SymbolicState* state = take())
            expanded += static_cast<char>('0' + state->getLocation(0)->getNumber());
        EXPECT_EQ(expanded, c.expanded) << "order " << c.order;
        EXPECT_EQ(list->storedCount(), 3);
    }
}

TEST_F(PassedWaitingListTest, LargerZoneOfAnExploredStateGoesAheadOnlyWhileItsSuccessorsWait) {
    // Breadth first; the integer i tells the states apart. 0 is expanded into 1 and 2, then 1 (into 4
    // when it has a successor), then 2 into 3 and a larger zone of 1. That zone overtakes the waiting
    // states only while 1's successor waits; it is not 2's ancestor, so otherwise it queues behind 3.
    struct Case {
        bool oneHasSuccessor;
        const char* expanded;
    };
    const Case cases[] = {{false, "01231"}, {true, "012143"}};
    for (const Case& c : cases) {
        makeList(0, 0);
        std::string expanded;
        auto expandNext = [&] { expanded += static_cast<char>('0' + take()->getVariables()[0]); };
        put(makeState(0, 0, 0, 0, {{1, 2}}));
        expandNext();
        put(makeState(0, 0, 1, 0, {{1, 2}}));
        put(makeState(0, 0, 2, 0, {{1, 2}}));
        expandNext();
        if (c.oneHasSuccessor) put(makeState(0, 0, 4, 0, {{1, 2}}));
        expandNext();
        put(makeState(0, 0, 3, 0, {{1, 2}}));
        EXPECT_TRUE(put(makeState(0, 0, 1, 0, {{0, 5}})));
        while (SymbolicState* state = take())
            expanded += static_cast<char>('0' + state->getVariables()[0]);
        EXPECT_EQ(expanded, c.expanded) << "1 has a successor: " << c.oneHasSuccessor;
    }
}

TEST_F(PassedWaitingListTest, LargerZoneOfAnExploredStateGoesAheadWhenNoDeeperOrFarBelowIt) {
    // Breadth first; the integer i tells the states apart. The root 0 is expanded into 1 and 2, and 1
    // is explored, with no successors, at depth 1 or, after `grown` larger zones of it that overtook
    // the queue as they came round a cycle from it, at depth 1 + grown. Then a chain of `chain`
    // states (i = 2, 3, ...) is expanded, each the only successor of the one before; the last one
    // puts 99 and then a larger zone of 1, which is neither its ancestor nor has successors waiting.
    // The zone goes ahead of 99 when it is no deeper than the explored 1 or at least 64 generations
    // below it.
    struct Case {
        int32_t grown;
        int32_t chain;
        bool ahead;
    };
    const Case cases[] = {{0, 1, false}, {0, 63, false}, {0, 64, true}, {1, 1, true}, {2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grown " << c.grown << ", chain " << c.chain);
        makeList(0, 0);
        auto expandNext = [&] {
            SymbolicState* state = take();
            return state != nullptr ? state->getVariables()[0] : -1;
        };
        put(makeState(0, 0, 0, 0, {{1, 2}}));
        ASSERT_EQ(expandNext(), 0);
        put(makeState(0, 0, 1, 0, {{1, 2}}));
        put(makeState(0, 0, 2, 0, {{1, 2}}));
        ASSERT_EQ(expandNext(), 1);
        for (int32_t grown = 1; grown <= c.grown; ++grown) {
            put(makeState(0, 0, 1, 0, {{1, 2 + grown}}));
            ASSERT_EQ(expandNext(), 1);
        }
        ASSERT_EQ(expandNext(), 2);
        for (int32_t link = 1; link < c.chain; ++link) {
            put(makeState(0, 0, 2 + link, 0, {{1, 2}}));
            ASSERT_EQ(expandNext(), 2 + link);
        }
        put(makeState(0, 0, 99, 0, {{1, 2}}));
        EXPECT_TRUE(put(makeState(0, 0, 1, 0, {{0, 9}})));
        const int32_t first = expandNext();
        const int32_t second = expandNext();
        EXPECT_EQ(first, c.ahead ? 1 : 99);
        EXPECT_EQ(second, c.ahead ? 99 : 1);
        EXPECT_EQ(expandNext(), -1);
    }
}

TEST_F(PassedWaitingListTest, CostBoundPrunesSuccessorsAndSweepsAtThe1001stGet) {
    makeList(0);
    list->setProperty(property::PRUNING, propertyValueOf(secondValue));
    put(makeState(0, 0, 0, 5, {{0, 1}}));
    put(makeState(0, 0, 0, 2, {{0, 1}}));
    take();
    take();
    EXPECT_EQ(list->storedCount(), 2);
    int32_t bound = 4;
    list->setProperty(property::MINCOST, &bound);
    EXPECT_FALSE(put(makeState(0, 0, 0, 4, {{0, 1}})));
    EXPECT_TRUE(put(makeState(0, 0, 0, 3, {{0, 1}})));
    EXPECT_NE(take(), nullptr);
    for (int32_t get = 2; get <= 1000; ++get)
        EXPECT_EQ(take(), nullptr);
    EXPECT_EQ(list->storedCount(), 3);
    EXPECT_EQ(take(), nullptr);
    EXPECT_EQ(list->storedCount(), 2);
    for (int32_t get = 0; get < 2000; ++get)
        take();
    EXPECT_EQ(list->storedCount(), 2);
}

TEST_F(PassedWaitingListTest, ReleaseWithDiscardLetsTheStateBeStoredAgain) {
    for (bool discard : {true, false}) {
        makeList(0);
        put(makeState(1, 2, 3, 4, {{0, 1}}));
        SymbolicState* state = take(discard);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->storeFlag, 1);
        EXPECT_EQ(put(makeState(1, 2, 3, 4, {{0, 1}})), discard);
    }
}

TEST_F(PassedWaitingListTest, ConvexHullListKeepsOneHullPerDiscreteState) {
    makeList(3);
    EXPECT_TRUE(put(makeState(0, 0, 1, 1, {{0, 1}})));
    EXPECT_TRUE(put(makeState(0, 0, 1, 1, {{3, 4}})));
    EXPECT_EQ(list->storedCount(), 1);
    EXPECT_EQ(goal->states.back()->getZone().relation(zoneOf({{0, 4}})), dbm::Equal);
    EXPECT_FALSE(put(makeState(0, 0, 1, 1, {{2, 2}})));
    SymbolicState* hull = take();
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getZone().relation(zoneOf({{0, 4}})), dbm::Equal);
    EXPECT_EQ(take(), nullptr);
}

TEST_F(PassedWaitingListTest, ConvexHullListKeepsAMarkedDiscreteStateExactlyUntilItsStoreChanges) {
    makeList(3);
    SymbolicState* probe = makeState(0, 0, 1, 1, {{5, 6}});
    EXPECT_TRUE(list->keepExact(*probe));
    EXPECT_FALSE(list->keepExact(*probe));
    // A mark is not a stored state.
    EXPECT_EQ(list->storedCount(), 0);
    auto putBothApart = [&](int32_t i) {
        EXPECT_TRUE(put(makeState(0, 0, i, 1, {{0, 1}})));
        EXPECT_TRUE(put(makeState(0, 0, i, 1, {{3, 4}})));
        return goal->states.back()->getZone().relation(zoneOf({{3, 4}})) == dbm::Equal;
    };
    // Marked: disjoint successors stay apart and a covered one is dropped; another discrete state
    // still gets a hull.
    EXPECT_TRUE(putBothApart(1));
    EXPECT_EQ(list->storedCount(), 2);
    EXPECT_FALSE(put(makeState(0, 0, 1, 1, {{3, 3}})));
    EXPECT_FALSE(putBothApart(2));
    EXPECT_EQ(list->storedCount(), 3);
    // The mark outlives clearing, which a refined search starts with.
    list->clear();
    EXPECT_EQ(list->storedCount(), 0);
    EXPECT_FALSE(list->keepExact(*probe));
    EXPECT_TRUE(putBothApart(1));
    EXPECT_EQ(list->storedCount(), 2);
    // A new store has no marks, and the old one is left empty.
    CSSHandle next(new CSS(*system, false));
    list->setProperty(property::COLOR_STATE_SET, next.get());
    expectStoreAtBaseline();
    EXPECT_FALSE(putBothApart(1));
    EXPECT_EQ(list->storedCount(), 1);
    EXPECT_TRUE(list->keepExact(*probe));
    list.reset();
    EXPECT_EQ(next->getNodeCount(), 0u);
    probe->release();
}

TEST_F(PassedWaitingListTest, BitStateListTreatsStatesOfOneBitAsOnePassedState) {
    CSSBitStateHashingPassedWaitingList bitState;
    int32_t three = 3;
    bitState.setProperty(property::PASSEDSIZE, &three);
    EXPECT_EQ(bitState.getBits(), 5);
    int32_t tooMany = 33;
    EXPECT_THROW(bitState.setProperty(property::PASSEDSIZE, &tooMany), Bug);

    // Two different states whose bit indices agree in 5 bits, and one whose index differs.
    auto indexOf = [&](SymbolicState* state) {
        const CSS::Key key = store->makeKey(*state);
        return bitStateHash(*state->getZone().begin(), bitStateSeed(key.locationHash, *state)) >> 27;
    };
    SymbolicState* first = makeState(0, 0, 0, 0, {{0, 1}});
    const uint32_t firstIndex = indexOf(first);
    std::pair<int32_t, int32_t> colliding{0, 0};
    std::pair<int32_t, int32_t> apart{0, 0};
    for (int32_t i = -10; i <= 10; ++i) {
        for (int32_t j = -10; j <= 10; ++j) {
            if (i == 0 && j == 0) continue;
            SymbolicState* candidate = makeState(0, 0, i, j, {{0, 1}});
            (indexOf(candidate) == firstIndex ? colliding : apart) = {i, j};
            candidate->release();
        }
    }
    ASSERT_NE(colliding, std::make_pair(0, 0));
    ASSERT_NE(apart, std::make_pair(0, 0));

    makeList(2);
    list->setProperty(property::PASSEDSIZE, &three);
    list->start();
    EXPECT_TRUE(put(first));
    EXPECT_NE(take(), nullptr);
    EXPECT_TRUE(put(makeState(0, 0, colliding.first, colliding.second, {{0, 1}})));
    EXPECT_TRUE(put(makeState(0, 0, apart.first, apart.second, {{0, 1}})));
    SymbolicState* next = take();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getVariables()[0], apart.first);
    EXPECT_EQ(next->getVariables()[1], apart.second);
    EXPECT_EQ(next->traceIndex, -1);
    EXPECT_EQ(take(), nullptr);
}

TEST_F(PassedWaitingListTest, EnumerationGivesEveryStoredStateOnceOrNothingForBitState) {
    makeList(2);
    put(makeState(0, 0, 0, 0, {{0, 1}}));
    EXPECT_EQ(list->enumerate(), nullptr);

    makeList(0);
    for (int32_t value = 0; value < 3; ++value)
        put(makeState(0, 0, value, 0, {{0, 1}, {3, 4}}));
    take();
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> states = list->enumerate();
    ASSERT_NE(states, nullptr);
    std::multiset<std::pair<int32_t, int32_t>> seen;
    SymbolicStateReference* reference;
    SymbolicState* state = system->newSymbolicState();
    while (states->get(reference)) {
        reference->getState(*state);
        seen.insert({state->getVariables()[0], state->getZone().begin()->getMatrix()[1 * 3 + 0] >> 1});
        reference->release(true);
    }
    state->release();
    const std::multiset<std::pair<int32_t, int32_t>> expected = {{0, 1}, {0, 4}, {1, 1},
                                                                 {1, 4}, {2, 1}, {2, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list->storedCount(), 6);
}

TEST_F(PassedWaitingListTest, ListsOfferSizeAndLoadToTheirCollector) {
    base::Handle<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    makeList(0);
    list->setProperty(property::STATISTICS, collector.get());
    list->setProperty(property::STATISTICS, collector.get());
    ASSERT_EQ(collector->getStatistics().size(), 2u);
    EXPECT_EQ(collector->getStatistics()[0].name, "Size");
    EXPECT_EQ(collector->getStatistics()[1].name, "Load");
    put(makeState(0, 0, 0, 0, {{0, 1}}));
    put(makeState(0, 0, 1, 0, {{0, 1}}));
    take();
    auto& provider = dynamic_cast<StatisticsProvider&>(*list);
    EXPECT_EQ(provider.getStatistic(1), 2);
    EXPECT_EQ(provider.getStatistic(2), 1);
    EXPECT_EQ(collector->findStatistic("Load")->getValue(), 1);
    EXPECT_THROW(provider.getStatistic(3), Bug);

    makeList(2);
    EXPECT_FALSE(collector->findStatistic("Load").has_value());
    list->setProperty(property::STATISTICS, collector.get());
    ASSERT_EQ(collector->getStatistics().size(), 1u);
    put(makeState(0, 0, 0, 0, {{0, 1}}));
    auto& bitStateProvider = dynamic_cast<StatisticsProvider&>(*list);
    EXPECT_EQ(bitStateProvider.getStatistic(1), 1);
    EXPECT_THROW(bitStateProvider.getStatistic(2), Bug);
    list.reset();
    EXPECT_TRUE(collector->getStatistics().empty());
}

TEST_F(PassedWaitingListTest, ClearingAndDestroyingReturnTheStoreToItsBaseline) {
    for (int32_t kind : {0, 3, 2}) {
        for (bool destroy : {false, true}) {
            makeList(kind);
            for (int32_t value = 0; value < 20; ++value)
                put(makeState(value % 3, 0, value, 0, {{value, value + 1}, {value + 5, value + 6}}));
            take();
            take(true);
            SymbolicStateReference* reference;
            ASSERT_TRUE(list->get(reference));
            put(makeState(0, 0, 0, 0, {{0, 100}}));
            if (destroy) {
                list.reset();
            } else {
                list->clear();
                EXPECT_EQ(list->size(), 0u);
                EXPECT_EQ(list->storedCount(), 0);
            }
            expectStoreAtBaseline();
        }
    }
}

}  // namespace
