// The coloured state store: identity of discrete parts, DBM-by-DBM inclusion with costs, colours,
// held nodes, the node hash and the return to an empty store.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "explorer/css.h"
#include "foundation/base/exceptions.h"
#include "foundation/base/murmur_hash.h"
#include "support/store_fixture.h"

namespace {

// Checks the state store on a small system, one rule per test: how keys are hashed, when stored
// DBMs cover or dominate new ones, what colours select, and when memory is given back. A state is
// turned into a key from its discrete part, each DBM of its zone is stored as a node of its own
// under a colour, and later states are related to those nodes through the same key. Relating
// changes both sides, since covered DBMs leave the incoming zone and dominated nodes may leave the
// store. Tear-down reverses set-up: the states go first, then the store, then the base fixture.
class CSSTest : public StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store = CSSHandle(new CSS(*system, false));
        colour = store->newColour();
    }
    void TearDown() override {
        for (SymbolicState* state : states)
            state->release();
        store.release();
        StoreFixture::TearDown();
    }
    // The test hands its reference over here and must not release the state itself, because
    // TearDown releases each kept state once.
    SymbolicState* keep(SymbolicState* state) {
        states.push_back(state);
        return state;
    }
    // Stores every DBM of the state under the colour.
    void storeState(SymbolicState* state, int32_t as) {
        const CSS::Key key = store->makeKey(*state);
        // A state with two boxes therefore adds two to the colour's count.
        for (const dbm::matrix_t& dbm : state->getZone())
            store->insert(key, dbm, as, store->newNode(false), false);
    }
    // The answer is true when nothing of the zone is left over. The zone passed in is the state's
    // own, so after a call that returns false it holds only the DBMs that were not covered.
    bool covered(SymbolicState* state, const ColourSet& search, const ColourSet& removable) {
        const CSS::Key key = store->makeKey(*state);
        return store->relate(key, state->getZone(), search, removable);
    }

    CSSHandle store;
    // Recolouring a node to 0 takes it out of the store, so SetUp replaces this value with a real
    // colour before anything is stored.
    int32_t colour = 0;
    std::vector<SymbolicState*> states;
};

TEST_F(CSSTest, NodeHashIsTheLookup2MixOfTheTwoHashes) {
    struct Case {
        uint32_t locationHash;
        uint32_t variableHash;
        uint32_t mixed;
    };
    // The rows for (1, 0) and (0, 1) give different results, so the two hashes cannot be swapped.
    // The expected values are fixed numbers, so a change to the mixing shows up here even if
    // makeKey changes along with it.
    const Case cases[] = {
        {0, 0, 0},
        {1, 0, 0x8ec212aa},
        {0, 1, 0x77f7da8a},
        {0xdeadbeef, 0x12345678, 0x7f5cafc6},
        {0xffffffff, 0xffffffff, 0x5adb0168},
        {0x80000000, 1, 0x8af170df},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSS::mixHashes(c.locationHash, c.variableHash), c.mixed) << std::hex << c.locationHash;
}

TEST_F(CSSTest, KeyHashesLocationNumbersAndIntegersButNotMetaValues) {
    SymbolicState* state = keep(makeState(1, 2, 3, -4, {{0, 5}}, 7));
    const CSS::Key key = store->makeKey(*state);
    // The key is built from location numbers, not from the arguments of makeState: the first
    // process's 1 stays 1, but the second process's 2 is hashed as 5.
    const int32_t numbers[] = {1, 5};
    const int32_t values[] = {3, -4};
    EXPECT_EQ(key.locationHash, base::murmurHash2(numbers, sizeof numbers, 0));
    EXPECT_EQ(key.variableHash, base::murmurHash2(values, sizeof values, 0));
    EXPECT_EQ(key.hash, CSS::mixHashes(key.locationHash, key.variableHash));
    SymbolicState* otherMeta = keep(makeState(1, 2, 3, -4, {{0, 5}}, 8));
    EXPECT_EQ(store->makeKey(*otherMeta).hash, key.hash);
}

TEST_F(CSSTest, EqualDiscretePartsWithDifferentMetaValuesAreOneState) {
    storeState(keep(makeState(0, 1, 2, 3, {{0, 10}}, 5)), colour);
    SymbolicState* sameButMeta = keep(makeState(0, 1, 2, 3, {{2, 4}}, 9));
    EXPECT_NE(store->find(store->makeKey(*sameButMeta), {colour}), nullptr);
    EXPECT_TRUE(covered(sameButMeta, {colour}, {colour}));
    // Only the second integer differs from the stored state, 4 instead of 3. The meta value is the
    // same and the box lies inside the stored one, so the discrete part alone must prevent the
    // match.
    SymbolicState* otherValue = keep(makeState(0, 1, 2, 4, {{2, 4}}, 5));
    EXPECT_EQ(store->find(store->makeKey(*otherValue), {colour}), nullptr);
    EXPECT_FALSE(covered(otherValue, {colour}, {colour}));
}

TEST_F(CSSTest, ZoneOfSeveralDBMsIsCheckedDBMByDBM) {
    storeState(keep(makeState(0, 0, 0, 0, {{0, 5}})), colour);
    // The discrete part is the same as above and the boxes are disjoint, so this adds a second
    // node next to the first.
    storeState(keep(makeState(0, 0, 0, 0, {{10, 15}})), colour);
    // One DBM inside each stored one, one outside both: only that one is left.
    SymbolicState* partly = keep(makeState(0, 0, 0, 0, {{1, 2}, {11, 12}, {20, 30}}));
    EXPECT_FALSE(covered(partly, {colour}, {colour}));
    // The call to covered has already taken {1, 2} and {11, 12} out of this zone.
    ASSERT_EQ(partly->getZone().size(), 1u);
    EXPECT_EQ(partly->getZone().relation(zoneOf({{20, 30}})), dbm::Equal);
    SymbolicState* wholly = keep(makeState(0, 0, 0, 0, {{1, 2}, {11, 12}}));
    EXPECT_TRUE(covered(wholly, {colour}, {colour}));
    // The smaller boxes dominate nothing, so both stored nodes remain although their colour was
    // removable.
    EXPECT_EQ(store->getCount(colour), 2);
}

TEST_F(CSSTest, CostsDecideBetweenEqualAndIncludedZones) {
    // Has to be set before anything is inserted, because the node's cost is expected to equal the
    // value passed to makeState as the meta value.
    SymbolicState::setCostFunction(metaCost);
    struct Case {
        const char* what;
        Box stored;
        int32_t storedCost;
        Box incoming;
        int32_t incomingCost;
        // 0 means both sides stay, 1 that the stored node is dominated, and 2 that the incoming
        // DBM is covered and its zone is left empty. With equal zones and equal costs both
        // relations hold, and the stored node wins.
        int32_t outcome;
    };
    const Case cases[] = {
        {"equal zone, equal cost: the new DBM goes", {0, 5}, 3, {0, 5}, 3, 2},
        {"equal zone, lower new cost: the stored node is dominated", {0, 5}, 3, {0, 5}, 2, 1},
        {"equal zone, higher new cost: covered", {0, 5}, 3, {0, 5}, 4, 2},
        {"new inside stored, no cheaper: covered", {0, 5}, 3, {1, 2}, 3, 2},
        {"new inside stored, cheaper: kept", {0, 5}, 3, {1, 2}, 2, 0},
        {"new around stored, no dearer: dominates", {1, 2}, 3, {0, 5}, 3, 1},
        {"new around stored, dearer: kept", {1, 2}, 3, {0, 5}, 4, 0},
        {"disjoint: kept", {0, 1}, 3, {3, 4}, 3, 0},
    };
    for (const Case& c : cases) {
        CSSHandle fresh(new CSS(*system, false));
        const int32_t own = fresh->newColour();
        SymbolicState* stored = keep(makeState(0, 0, 0, 0, {c.stored}, c.storedCost));
        CSS::Node* node = fresh->newNode(false);
        fresh->insert(fresh->makeKey(*stored), *stored->getZone().begin(), own, node, false);
        EXPECT_EQ(node->cost, c.storedCost);
        SymbolicState* incoming = keep(makeState(0, 0, 0, 0, {c.incoming}, c.incomingCost));
        EXPECT_EQ(fresh->relateAndEliminate(incoming->getZone(), c.incomingCost, node), c.outcome) << c.what;
        EXPECT_EQ(incoming->getZone().isEmpty(), c.outcome == 2) << c.what;
    }
}

TEST_F(CSSTest, RelateRemovesDominatedNodesOnlyOfRemovableColours) {
    const int32_t other = store->newColour();
    storeState(keep(makeState(0, 0, 0, 0, {{1, 2}})), colour);
    storeState(keep(makeState(0, 0, 0, 0, {{3, 4}})), other);
    // The box from 0 to 5 surrounds both stored boxes, so the removable set alone decides that the
    // first node goes and the second stays.
    EXPECT_FALSE(covered(keep(makeState(0, 0, 0, 0, {{0, 5}})), {}, {colour}));
    EXPECT_EQ(store->getCount(colour), 0);
    EXPECT_EQ(store->getCount(other), 1);
}

TEST_F(CSSTest, EmptyColourSetMatchesEveryColourInLookUpsButNothingInRecolourAll) {
    const int32_t other = store->newColour();
    storeState(keep(makeState(0, 0, 0, 0, {{1, 2}})), colour);
    storeState(keep(makeState(1, 0, 0, 0, {{1, 2}})), other);
    // If the empty set meant every colour here, this call would empty the store and both counts
    // below would be 0.
    store->recolourAll({}, 0);
    EXPECT_EQ(store->getCount(colour), 1);
    EXPECT_EQ(store->getCount(other), 1);
    SymbolicState* probe = keep(makeState(1, 0, 0, 0, {{1, 2}}));
    EXPECT_NE(store->find(store->makeKey(*probe), {}), nullptr);
    EXPECT_EQ(store->find(store->makeKey(*probe), {colour}), nullptr);
    int32_t visited = 0;
    CSS::Iterator all(*store, {});
    CSS::Node* node;
    while (all.next(node))
        ++visited;
    EXPECT_EQ(visited, 2);
    // A target other than 0 moves the nodes instead of removing them, so the two counts become 2
    // and 0.
    store->recolourAll({other}, colour);
    EXPECT_EQ(store->getCount(colour), 2);
    EXPECT_EQ(store->getCount(other), 0);
}

TEST_F(CSSTest, RemovedHeldNodeKeepsItsMemoryUntilItsHolderFreesIt) {
    SymbolicState* state = keep(makeState(0, 0, 0, 0, {{1, 2}}));
    CSS::Node* node = store->newNode(true);
    store->insert(store->makeKey(*state), *state->getZone().begin(), colour, node, true);
    // The node leaves its colour but is still counted as allocated, which is why it can be read
    // below. An unheld node would be freed by this step, so its pointer could not be used
    // afterwards.
    store->recolour(node, 0);
    EXPECT_EQ(store->getCount(colour), 0);
    EXPECT_EQ(node->getColour(), 0);
    EXPECT_TRUE(node->isHeld());
    EXPECT_EQ(store->getNodeCount(), 1u);
    store->freeNode(node);
    EXPECT_EQ(store->getNodeCount(), 0u);
}

TEST_F(CSSTest, GetStateRestoresLocationsValuesMetaAndZone) {
    SymbolicState* original = keep(makeState(2, 1, -3, 7, {{1, 2, 3, 4}}, 9));
    storeState(original, colour);
    SymbolicState* restored = keep(system->newSymbolicState());
    CSS::Iterator nodes(*store, {colour});
    CSS::Node* node;
    ASSERT_TRUE(nodes.next(node));
    store->getState(node, *restored);
    EXPECT_TRUE(restored->equalsDiscrete(*original));
    EXPECT_EQ(restored->getMetaVector().getValues()[0], 9);
    EXPECT_EQ(restored->getZone().relation(original->getZone()), dbm::Equal);
    store->dropMeta(node);
    // 42 is a marker: once the node's meta values are dropped, getState must leave those of the
    // receiving state as they are, not overwrite them with the stored 9.
    restored->getMetaVector().getValues()[0] = 42;
    store->getState(node, *restored);
    EXPECT_EQ(restored->getMetaVector().getValues()[0], 42);
}

TEST_F(CSSTest, RecolouringEverythingAwayReturnsTheStoreToItsBaseline) {
    // Measured after set-up and compared with later, so that whatever the empty store already
    // holds does not count as a leak.
    const uint64_t allocatorBaseline = allocatedBytes(store->getAllocator());
    // The integers i and -i make each of the 50 states distinct, and its two boxes are disjoint,
    // for example 0 to 3 and 10 to 12 for i = 0. Nothing is merged, which gives exactly 100 nodes.
    for (int32_t i = 0; i < 50; ++i)
        storeState(keep(makeState(i % 3, i % 2, i, -i, {{i, i + 3}, {i + 10, i + 12}}, i)), colour);
    EXPECT_EQ(store->getCount(colour), 100);
    EXPECT_GT(allocatedBytes(store->getAllocator()), allocatorBaseline);
    store->recolourAll({colour}, 0);
    EXPECT_EQ(store->getCount(colour), 0);
    EXPECT_EQ(store->getNodeCount(), 0u);
    EXPECT_EQ(allocatedBytes(store->getAllocator()), allocatorBaseline);
    EXPECT_EQ(allocatedBytes(store->getNodePool()), 0u);
}

}  // namespace
