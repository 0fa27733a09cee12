// The passed lists of the depth-first checkers: pruning by inserted states, what put and insert may
// remove, the convex hull passed on, and the nodes given back on removal, clearing and destruction.
#include <gtest/gtest.h>

#include <memory>

#include "explorer/passed_list.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "support/store_fixture.h"

namespace property = pipeline::property;

namespace {

// Places a passed list between hand-made states and a recording sink. The store is kept across
// makeList calls, so one test can run several kinds of list on it.
class PassedListTest : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = CSSHandle(new CSS(*system, true));
    }
    void TearDown() override {
        // The list goes first because its destruction gives nodes back to the store, and the store
        // goes before the base fixture takes down the system it was built on.
        list.reset();
        next.reset();
        store.release();
        StoreFixture::TearDown();
    }
    // 0: CSS, 2: bit-state, 3: convex hull.
    PassedList& makeList(int32_t kind) {
        // The old list is destroyed here, before its sink is replaced below, so it does not
        // outlive the sink it points to.
        list = kind == 2   ? createBitStatePassedList()
               : kind == 3 ? createCHPassedList()
                           : createCSSPassedList();
        next = std::make_unique<RecordingSink>();
        list->setSink(next.get());
        list->setProperty(property::COLOR_STATE_SET, store.get());
        list->start();
        return *list;
    }
    // Hands the state over, so callers do not release it. False means that nothing was passed on.
    bool put(SymbolicState* state) {
        Successor successor;
        successor.state = state;
        return list->put(&successor);
    }
    // Inserting leaves the caller's reference alone, so it is released here.
    void insert(SymbolicState* state) {
        list->insert(*state);
        state->release();
    }

    CSSHandle store;
    std::unique_ptr<PassedList> list;
    std::unique_ptr<RecordingSink> next;
};

TEST_F(PassedListTest, InsertedStateIsDroppedByEveryKind) {
    for (int32_t kind : {0, 2, 3}) {
        makeList(kind);
        SymbolicState* state = makeState(1, 1, 2, 3, {{0, 4}});
        // Calls the list directly because the helper would release the state, which is still
        // needed for put.
        list->insert(*state);
        EXPECT_FALSE(put(state)) << "kind " << kind;
        // The zone is the same and one other value differs, so the stored state must not cover it.
        EXPECT_TRUE(put(makeState(1, 1, 2, 4, {{0, 4}}))) << "kind " << kind;
        EXPECT_EQ(next->states.size(), 1u);
    }
}

// The stored 0 to 1 is taken out of the successor's zone and just 5 to 6 goes on. The hull list is
// left out, since it passes on a union instead.
TEST_F(PassedListTest, SuccessorGoesOnWithOnlyItsUnstoredDBMs) {
    for (int32_t kind : {0, 2}) {
        makeList(kind);
        insert(makeState(0, 0, 0, 0, {{0, 1}}));
        EXPECT_TRUE(put(makeState(0, 0, 0, 0, {{0, 1}, {5, 6}})));
        ASSERT_EQ(next->states.size(), 1u);
        EXPECT_EQ(next->states[0]->getZone().relation(zoneOf({{5, 6}})), dbm::Equal) << "kind " << kind;
    }
}

TEST_F(PassedListTest, PutNeverRemovesStoredStatesButInsertDoes) {
    makeList(0);
    auto& own = static_cast<CSSPassedList&>(*list);
    insert(makeState(0, 0, 0, 0, {{1, 2}}));
    EXPECT_TRUE(put(makeState(0, 0, 0, 0, {{0, 5}})));
    // The wider 0 to 5 was passed on, but put neither stored it nor removed the 1 to 2 it covers.
    EXPECT_EQ(store->getCount(own.getColour()), 1);
    insert(makeState(0, 0, 0, 0, {{0, 5}}));
    // Still one, but now it is 0 to 5 in place of 1 to 2. The last put proves it, as 1 to 2 would
    // not cover 3 to 4.
    EXPECT_EQ(store->getCount(own.getColour()), 1);
    EXPECT_EQ(store->getNodeCount(), 1u);
    EXPECT_FALSE(put(makeState(0, 0, 0, 0, {{3, 4}})));
}

TEST_F(PassedListTest, ConvexHullListPassesOnTheUnionWithTheStoredHull) {
    makeList(3);
    auto& own = static_cast<CSSPassedList&>(*list);
    insert(makeState(0, 0, 0, 0, {{0, 1}}));
    insert(makeState(0, 0, 0, 0, {{3, 4}}));
    EXPECT_EQ(store->getCount(own.getColour()), 1);
    // The hull of 0 to 1 and 3 to 4 is 0 to 4, so 2 is dropped although no inserted state
    // contained it.
    EXPECT_FALSE(put(makeState(0, 0, 0, 0, {{2, 2}})));
    EXPECT_TRUE(put(makeState(0, 0, 0, 0, {{3, 6}})));
    ASSERT_EQ(next->states.size(), 1u);
    // Joining 3 to 6 with the stored 0 to 4 gives 0 to 6, wider than the state that was put.
    EXPECT_EQ(next->states[0]->getZone().relation(zoneOf({{0, 6}})), dbm::Equal);
}

TEST_F(PassedListTest, BitStateListSizesItsTableFromThePassedSize) {
    BitStatePassedList bitState;
    EXPECT_EQ(bitState.getBits(), 27);
    int32_t three = 3;
    bitState.setProperty(property::PASSEDSIZE, &three);
    // A small size is not taken as it is: 3 gives 5 bits, while 32 below is kept and 33 is
    // refused.
    EXPECT_EQ(bitState.getBits(), 5);
    int32_t tooMany = 33;
    EXPECT_THROW(bitState.setProperty(property::PASSEDSIZE, &tooMany), Bug);
    int32_t most = 32;
    bitState.setProperty(property::PASSEDSIZE, &most);
    EXPECT_EQ(bitState.getBits(), 32);
}

TEST_F(PassedListTest, NodesAreFreedWhenRemovedClearedOrDestroyed) {
    for (int32_t kind : {0, 3}) {
        makeList(kind);
        insert(makeState(0, 0, 0, 0, {{1, 2}}));
        insert(makeState(0, 0, 0, 0, {{0, 5}}));
        // One node remains for either kind: the plain list drops the covered 1 to 2, and the hull
        // of both is 0 to 5.
        EXPECT_EQ(store->getNodeCount(), 1u) << "kind " << kind;
        insert(makeState(1, 0, 0, 0, {{0, 5}}));
        list->clear();
        EXPECT_EQ(store->getNodeCount(), 0u);
        EXPECT_EQ(allocatedBytes(store->getNodePool()), 0u);
        // Shows that a cleared list can still be used, and gives its destruction a node to free.
        insert(makeState(1, 0, 0, 0, {{0, 5}}));
        list.reset();
        EXPECT_EQ(store->getNodeCount(), 0u);
        EXPECT_EQ(allocatedBytes(store->getAllocator()), 0u);
    }
}

}  // namespace
