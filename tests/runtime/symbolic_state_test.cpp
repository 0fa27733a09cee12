// Symbolic states: the recycling factory, shared zones, the relation with and without a cost, the
// readable zone, and the constraint expressions that need a zone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;
using dbm::lessThan;

// Shares one small network among the tests: clock 0 is the reference t(0) and clock 1 is x, so a
// constraint {1, 0, b} bounds x from above and {0, 1, b} from below. Process 0 has locations a and
// b with an edge each way; n is the only integer variable and m the only meta variable, both at
// position 0.
class SymbolicStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(2);
        system->addClock("t(0)", 0, false);
        system->addClock("x", 0, false);
        system->addStateVariable("n", 0, 10, 0, false);
        system->addStateMetaVariable("m", 0, 10, 0);
        ProcessBuilder builder(*system, "P", {"a", "b"});
        builder.addEdge(0, 1);
        builder.addEdge(1, 0);
        builder.finish();
        locations = builder.locations;
        system->finaliseProcesses();
    }
    // The cost function is static, so one left set would change `relation` in later tests;
    // clearing it here also covers a test that ends early.
    void TearDown() override { SymbolicState::setCostFunction(nullptr); }

    // A state in location 0 whose zone is lower <= x <= upper.
    SymbolicState* stateWith(int32_t lower, int32_t upper) {
        SymbolicState* state = system->newSymbolicState();
        state->setLocation(0, locations[0]);
        state->getZone().setInit();
        dbm::constrain(state->getZone(), 1, 0, lessEqual(upper));
        // A lower bound is written as t(0) - x <= -lower: stateWith(2, 5) yields x <= 5 and t(0) -
        // x <= -2, that is 2 <= x <= 5.
        dbm::constrain(state->getZone(), 0, 1, lessEqual(-lower));
        return state;
    }
    std::string zoneText(const SymbolicState& state) {
        std::ostringstream out;
        state.printZone(out);
        return out.str();
    }

    SystemHandle system;
    std::vector<Location*> locations;
};

TEST_F(SymbolicStateTest, FactoryRecyclesStatesAsTheyWereReleased) {
    SymbolicState* fresh = system->newSymbolicState();
    EXPECT_EQ(fresh->storeFlag, 0);
    EXPECT_EQ(fresh->traceIndex, -1);
    EXPECT_TRUE(fresh->getZone().isEmpty());
    EXPECT_EQ(fresh->getZone().getDimension(), 2u);
    EXPECT_EQ(fresh->getLocation(0), nullptr);
    EXPECT_EQ(fresh->getVariables()[0], 0);
    // Both values are changed before the release so that the recycled state can be told from a
    // fresh one. Code that takes a state from the factory must set what it needs, as the defaults
    // checked above hold only for a new one.
    fresh->storeFlag = 1;
    fresh->getVariables()[0] = 5;
    fresh->release();
    SymbolicState* recycled = system->newSymbolicState();
    EXPECT_EQ(recycled, fresh);
    EXPECT_EQ(recycled->storeFlag, 1) << "not reset";
    EXPECT_EQ(recycled->getVariables()[0], 5);
    recycled->release();
    // Releasing a null state is allowed and does nothing.
    releaseState(nullptr);
}

TEST_F(SymbolicStateTest, CloneSharesTheZoneUntilOneChangesIt) {
    SymbolicState* original = stateWith(0, 10);
    original->getVariables()[0] = 3;
    original->traceIndex = 8;
    SymbolicState* copy = original->clone();
    EXPECT_TRUE(copy->getZone().sharesBodyWith(original->getZone()));
    EXPECT_EQ(copy->getVariables()[0], 3);
    EXPECT_EQ(copy->traceIndex, 8);
    EXPECT_EQ(copy->getLocation(0), locations[0]);
    const dbm::ClockConstraint atMostFive{1, 0, lessEqual(5)};
    // Constraining the copy gives it a zone body of its own, so the original still reads x<=10.
    EXPECT_TRUE(copy->constrain(&atMostFive, 1));
    EXPECT_EQ(zoneText(*original), "x<=10");
    EXPECT_EQ(zoneText(*copy), "x<=5");
    copy->release();
    // `copy` was just released, so the factory hands out that same object. Only the discrete part
    // is taken from the original, which is why the zone still reads x<=5 and must be replaced
    // before it is relied on.
    SymbolicState* discrete = original->cloneDiscrete();
    EXPECT_EQ(discrete, copy) << "the pooled state comes back";
    EXPECT_EQ(zoneText(*discrete), "x<=5") << "cloneDiscrete keeps the pooled zone";
    // Here the zone is supplied by the caller and shared, not copied.
    SymbolicState* withZone = original->cloneWithZone(discrete->getZone());
    EXPECT_TRUE(withZone->getZone().sharesBodyWith(discrete->getZone()));
    discrete->release();
    withZone->release();
    original->release();
}

TEST_F(SymbolicStateTest, RelationComparesDiscretePartsThenZones) {
    SymbolicState* wide = stateWith(0, 10);
    SymbolicState* narrow = stateWith(2, 5);
    narrow->getMetaVariables()[0] = 7;
    // The zone 2 <= x <= 5 lies inside 0 <= x <= 10, so only the zones decide, although m is 7 in
    // one state and 0 in the other.
    EXPECT_EQ(wide->relation(*narrow), dbm::Superset) << "meta values take no part";
    EXPECT_EQ(narrow->relation(*wide), dbm::Subset);
    EXPECT_EQ(wide->relation(*wide), dbm::Equal);
    // Any difference in a variable or a location makes the states incomparable, however their
    // zones are nested.
    narrow->getVariables()[0] = 1;
    EXPECT_EQ(wide->relation(*narrow), dbm::Different);
    narrow->getVariables()[0] = 0;
    narrow->setLocation(0, locations[1]);
    EXPECT_EQ(wide->relation(*narrow), dbm::Different);
    wide->release();
    narrow->release();
}

TEST_F(SymbolicStateTest, WithACostAStateCoversAnotherOnlyWhenNotMoreExpensive) {
    // The cost is read from m, so each test state gets its price by writing its first meta
    // variable.
    SymbolicState::setCostFunction(
        [](const SymbolicState& state) { return state.getMetaVector().getValues()[0]; });
    SymbolicState* wide = stateWith(0, 10);
    SymbolicState* narrow = stateWith(2, 5);
    SymbolicState* same = stateWith(0, 10);
    wide->getMetaVariables()[0] = 5;
    narrow->getMetaVariables()[0] = 3;
    same->getMetaVariables()[0] = 2;
    EXPECT_EQ(wide->getCost(), 5);
    // The wide zone contains the narrow one but costs 5 against 3, so neither state can stand in
    // for the other.
    EXPECT_EQ(wide->relation(*narrow), dbm::Different) << "larger zone at a higher cost";
    EXPECT_EQ(narrow->relation(*wide), dbm::Different) << "a cheaper smaller state is not covered";
    // At 6 against 5 the narrow state is both smaller and dearer, so inclusion counts again.
    narrow->getMetaVariables()[0] = 6;
    EXPECT_EQ(narrow->relation(*wide), dbm::Subset);
    EXPECT_EQ(same->relation(*wide), dbm::Superset) << "of equal zones the cheaper covers";
    EXPECT_EQ(wide->relation(*same), dbm::Subset);
    // With equal zones and both costs at 2, nothing separates the states any more.
    wide->getMetaVariables()[0] = 2;
    EXPECT_EQ(wide->relation(*same), dbm::Equal);
    SymbolicState::setCostFunction(nullptr);
    EXPECT_EQ(wide->getCost(), 0);
    wide->release();
    narrow->release();
    same->release();
}

TEST_F(SymbolicStateTest, ReadableZoneListsLowerBoundsFirstAndJoinsDBMs) {
    SymbolicState* state = stateWith(0, 5);
    // t(0) - x < -2 means x > 2, which tightens the former lower bound of 0 and makes it strict.
    const dbm::ClockConstraint above{0, 1, lessThan(-2)};
    state->constrain(&above, 1);
    EXPECT_EQ(zoneText(*state), "x>2, x<=5");
    ExpressionHandle disjunction(
        new OrExpr(ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, lessEqual(3)})),
                   ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{0, 1, lessEqual(-4)}))));
    // From 2 < x <= 5 the left side keeps 2 < x <= 3 and the right side 4 <= x <= 5. The gap
    // between 3 and 4 keeps them as two DBMs, whose order is not fixed, hence the two accepted
    // texts.
    EXPECT_EQ(disjunction->evaluate(*state), 1);
    EXPECT_EQ(state->getZone().size(), 2u);
    const std::string text = zoneText(*state);
    EXPECT_TRUE(text == "(x>=4, x<=5) or (x>2, x<=3)" || text == "(x>2, x<=3) or (x>=4, x<=5)") << text;
    state->release();
}

TEST_F(SymbolicStateTest, DisjunctionOfConstraintsLeavesTheUnionOfTheirParts) {
    SymbolicState* state = stateWith(0, 10);
    ExpressionHandle disjunction(
        new OrExpr(ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, lessEqual(3)})),
                   ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{0, 1, lessEqual(-5)}))));
    // Each side is applied to the zone as it was before the disjunction: 0 <= x <= 3 and 5 <= x <=
    // 10 remain. Applying them in turn would leave nothing.
    EXPECT_EQ(disjunction->evaluate(*state), 1);
    EXPECT_EQ(state->getZone().size(), 2u);
    // x <= -1 contradicts x >= 0, so the left side contributes no zone and the result is the right
    // side alone.
    ExpressionHandle onlyRight(
        new OrExpr(ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, lessEqual(-1)})),
                   ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{0, 1, lessEqual(-5)}))));
    SymbolicState* other = stateWith(0, 10);
    EXPECT_EQ(onlyRight->evaluate(*other), 1);
    EXPECT_EQ(zoneText(*other), "x>=5, x<=10");
    ExpressionHandle neither(
        new OrExpr(ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, lessEqual(-1)})),
                   ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{0, 1, lessEqual(-20)}))));
    // `other` now holds 5 <= x <= 10, which meets neither x <= -1 nor x >= 20. The failed
    // evaluation leaves the zone empty, so the state is of no further use.
    EXPECT_EQ(neither->evaluate(*other), 0);
    EXPECT_TRUE(other->getZone().isEmpty());
    state->release();
    other->release();
}

TEST_F(SymbolicStateTest, SupremumAndInfimumOfAZone) {
    SymbolicState* state = stateWith(2, 7);
    ExpressionHandle sup(new ClockSupExpr(ExpressionHandle(new Constant(1)), {1}));
    ExpressionHandle inf(new ClockInfExpr(ExpressionHandle(new Constant(1)), {1}));
    // The results are raw bounds, not plain numbers, so they are compared with encoded values.
    EXPECT_EQ(sup->evaluate(*state), lessEqual(7));
    // The infimum comes back with its sign turned: the zone stores t(0) - x <= -2, the expression
    // answers 2.
    EXPECT_EQ(inf->evaluate(*state), lessEqual(2));
    const dbm::ClockConstraint strictlyAbove{0, 1, lessThan(-3)};
    state->constrain(&strictlyAbove, 1);
    EXPECT_EQ(inf->evaluate(*state), lessThan(3)) << "the strictness bit is kept";
    state->getZone().setEmpty();
    // An empty zone has neither supremum nor infimum; both expressions answer INT32_MIN.
    EXPECT_EQ(sup->evaluate(*state), INT32_MIN);
    EXPECT_EQ(inf->evaluate(*state), INT32_MIN);
    state->release();
}

TEST_F(SymbolicStateTest, ClockValuesAreNotDecidedOnAZone) {
    SymbolicState* state = stateWith(0, 1);
    // A comparison with a number is decided on the zone: no valuation has x < -100.
    EXPECT_FALSE(state->satisfies(1, 0, -100.0, true));
    EXPECT_TRUE(state->satisfies(1, 0, lessEqual(1)));
    // t(0) - x < -1 asks for x > 1, which no point of 0 <= x <= 1 satisfies.
    EXPECT_FALSE(state->satisfies(0, 1, lessThan(-1)));
    double value = 0;
    try {
        // A zone holds a set of valuations, so it has no single clock value to write or read.
        // Reaching the line after the call means nothing was thrown and fails the test.
        state->setClockValue(1, 1.0);
        ADD_FAILURE();
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "SymbolicState: clock <- double");
    }
    try {
        state->getClockValue(1, value);
        ADD_FAILURE();
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "SymbolicState: clock -> double");
    }
    EXPECT_EQ(state->asSymbolic(), state);
    EXPECT_EQ(state->asConcrete(), nullptr);
    // The reset discards the old bounds instead of intersecting with them: 4 lies outside 0 <= x
    // <= 1, yet the zone becomes the single point x = 4.
    state->resetClock(1, 4);
    EXPECT_EQ(zoneText(*state), "x>=4, x<=4");
    state->release();
}

TEST_F(SymbolicStateTest, LoopEntriesOfTheMovedProcesses) {
    locations[0]->setLoopEntry(true);
    SymbolicState* state = stateWith(0, 1);
    const std::vector<EdgeHandle>& edges = system->getStaticProcesses()[0]->getEdges();
    const Edge* fromA[] = {edges[0].get(), nullptr};
    const Edge* none[] = {nullptr};
    // The only moving process stands in a, the marked location. With no edges, or a null list, no
    // process moves and the answer is false as well.
    EXPECT_FALSE(state->avoidsLoopEntries(fromA));
    EXPECT_FALSE(state->avoidsLoopEntries(none));
    EXPECT_FALSE(state->avoidsLoopEntries(nullptr));
    state->setLocation(0, locations[1]);
    // The answer depends on where the moving process stands now, not on the edge's source: `fromA`
    // still starts in a, but the state is in b.
    EXPECT_TRUE(state->avoidsLoopEntries(fromA));
    state->release();
}

}  // namespace
