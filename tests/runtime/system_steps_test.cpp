// The initial states, the invariant test with and without a mask, the updates of a transition in
// plain and modest mode, and the step back of a zone over guards, resets and clock copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/dbm/federation_transformations.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/concrete_state.h"
#include "runtime/runtime_errors.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/allocation_counter.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;

// target := source (integer variables), as a compiled assignment does.
class CopyValue : public TrivialExpression {
  public:
    // Keeps plain pointers and owns neither variable, so both must live as long as the expression
    // is evaluated; here the system holds them.
    CopyValue(Variable* target, Variable* source) : target(target), source(source) {}
    void accept(ExpressionVisitor&) override {}
    // Reads and writes through the one state it is given. Whether an earlier update of the same
    // transition is visible to the read therefore depends on how applyUpdates runs the expression,
    // which is what the modest mode test relies on.
    int32_t evaluate(PublicState& state) override {
        target->setValue(state, source->getValue(state));
        return 1;
    }

  private:
    Variable* target;
    Variable* source;
};

// variable := value.
class SetValue : public TrivialExpression {
  public:
    SetValue(Variable* variable, int32_t value) : variable(variable), value(value) {}
    void accept(ExpressionVisitor&) override {}
    // Serves clocks as well as integers: for a clock variable setValue is a reset, so SetValue(x,
    // 0) is the x := 0 of the step back tests.
    int32_t evaluate(PublicState& state) override {
        variable->setValue(state, value);
        return 1;
    }

  private:
    Variable* variable;
    int32_t value;
};

// Writes the integer slot directly, as the byte-code machine does for a spawned process's variable.
class WriteSlot : public TrivialExpression {
  public:
    WriteSlot(int32_t slot, int32_t value) : slot(slot), value(value) {}
    void accept(ExpressionVisitor&) override {}
    // Goes past the Variable classes, so no range is checked and slot must lie inside the state's
    // vector; the test using it extends the vector first.
    int32_t evaluate(PublicState& state) override {
        state.getVariables()[slot] = value;
        return 1;
    }

  private:
    int32_t slot;
    int32_t value;
};

// Clock i := clock j.
class CopyClock : public TrivialExpression {
  public:
    CopyClock(int32_t i, int32_t j) : i(i), j(j) {}
    void accept(ExpressionVisitor&) override {}
    // Takes clock numbers, not variable indices: CopyClock(1, 2) is x := y in this fixture,
    // although the two kinds of number happen to agree there.
    int32_t evaluate(PublicState& state) override {
        state.copyClock(i, j);
        return 1;
    }

  private:
    int32_t i;
    int32_t j;
};

// An expression the state cannot answer, as a clock rate out of range is.
class Unevaluable : public TrivialExpression {
  public:
    void accept(ExpressionVisitor&) override {}
    // Throws in place of an answer, so a caller that holds a state at this moment must give it
    // back while the exception passes through.
    int32_t evaluate(PublicState&) override {
        throw CannotEvaluateExpression("Clock rate(-1) must be 0 or 1", 0, 0);
    }
};

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// x_i - x_j <= bound.
ExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound) {
    // The arguments are clock numbers, with 0 for the reference clock t(0). An upper bound x <= 5
    // is clockBound(1, 0, 5). A lower bound has to be turned round: x >= 2 becomes 0 - x <= -2,
    // that is clockBound(0, 1, -2).
    return ExpressionHandle(
        new ClockExpr(ClockExpr::Term(constant(i), constant(j), constant(bound), false, {}, {}, 0, 0, {})));
}

// One process P with locations a and b and edges a->b, b->a; clocks t(0), x, y; integers v, w.
class SystemStepsTest : public ::testing::Test {
  protected:
    // The tests use the resulting numbers directly: clocks t(0), x and y are 0, 1 and 2, so zones
    // have dimension 3, and v and w are the integer slots 0 and 1. Changing the order of the
    // additions would change the meaning of those literals.
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(4);
        system->addClock("t(0)", 0, false);
        x = system->addClock("x", 0, false);
        y = system->addClock("y", 0, false);
        // v starts at 3 and w at 0, so a copy from v to w is visible and an old v can be told from
        // one set to 1.
        v = system->addStateVariable("v", 0, 9, 3, false);
        w = system->addStateVariable("w", 0, 9, 0, false);
        ProcessBuilder p(*system, "P", {"a", "b"});
        p.addEdge(0, 1);
        p.addEdge(1, 0);
        p.finish();
        ProcessBuilder q(*system, "Q", {"c"});
        q.finish();
        locations = p.locations;
        qLocation = q.locations[0];
        edges = p.edges;
        system->finaliseProcesses();
    }

    SystemHandle system;
    Variable* x;
    Variable* y;
    Variable* v;
    Variable* w;
    std::vector<Location*> locations;
    Location* qLocation;
    // Handles to the edges of P, a->b first and b->a second. Tests attach guards and assignments
    // through them after the processes have been finalised.
    std::vector<EdgeHandle> edges;
};

TEST_F(SystemStepsTest, InitialSymbolicStateStartsInInitialLocationsAtZero) {
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    EXPECT_EQ(state->getLocation(0), locations[0]);
    EXPECT_EQ(state->getLocation(1), qLocation);
    EXPECT_EQ(state->getVariables()[0], 3);
    EXPECT_EQ(state->getVariables()[1], 0);
    // The dimension counts the reference clock besides x and y.
    dbm::fed_t zero(3);
    zero.setZero();
    EXPECT_EQ(state->getZone().relation(zero), dbm::Equal);
    state->release();
}

TEST_F(SystemStepsTest, FailingInitialInvariantRefusesTheStateUnlessMaskedOut) {
    // A constant 0 is an invariant that fails in every state, and c is Q's only location, so no
    // initial state can satisfy it.
    qLocation->setInvariant(constant(0), "false");
    const size_t pooled = system->getFreeStateCount();
    EXPECT_THROW(system->createInitialSymbolicState(nullptr), InitialStateUndefinedException);
    // The refused state was newly made for this call, so handing it to the pool raises the free
    // count by one; a lost state would leave the count as it was.
    EXPECT_EQ(system->getFreeStateCount(), pooled + 1) << "the state is back in the pool";
    // The mask limits which invariants are tested, not which processes take part: Q's invariant is
    // skipped, yet the state still has Q in its initial location.
    const char onlyP[2] = {1, 0};
    SymbolicState* masked = system->createInitialSymbolicState(onlyP);
    EXPECT_EQ(masked->getLocation(1), qLocation);
    masked->release();
    EXPECT_THROW(system->createInitialConcreteState(), InitialStateUndefinedException);
}

TEST_F(SystemStepsTest, AnInitialInvariantThatCannotBeEvaluatedGivesTheStateBack) {
    qLocation->setInvariant(ExpressionHandle(new Unevaluable()), "y' == -1");
    const size_t pooled = system->getFreeStateCount();
    // The evaluation error must reach the caller with its own type, not turned into
    // InitialStateUndefinedException, and the state must go back to the pool on this path too.
    EXPECT_THROW(system->createInitialSymbolicState(nullptr), CannotEvaluateExpression);
    EXPECT_EQ(system->getFreeStateCount(), pooled + 1) << "the state is back in the pool";
    EXPECT_THROW(system->createInitialConcreteState(), CannotEvaluateExpression);
}

TEST_F(SystemStepsTest, InitialConcreteStateTakesInitialValuesAndClockValues) {
    // Added after finaliseProcesses and still given a place in the states made from then on. It is
    // the fourth clock and so has number 3.
    Variable* z = system->addClock("z", 2.5, false);
    std::unique_ptr<ConcreteState> state(system->createInitialConcreteState());
    EXPECT_EQ(state->getLocation(0), locations[0]);
    EXPECT_EQ(state->getVariables()[0], 3);
    // A value no clock starts with, so a getClockValue that wrote nothing would be noticed.
    double value = -1;
    state->getClockValue(static_cast<int32_t>(static_cast<ClockVariable*>(z)->getClockNumber()), value);
    EXPECT_EQ(value, 2.5);
    state->getClockValue(1, value);
    EXPECT_EQ(value, 0.0);
}

TEST_F(SystemStepsTest, UpdatesRunInOrderOrAllReadTheOldValuesInModestMode) {
    edges[0]->setAssignment(ExpressionHandle(new SetValue(v, 1)), "v = 1");
    edges[1]->setAssignment(ExpressionHandle(new CopyValue(w, v)), "w = v");
    Edge* unupdated = new Edge();
    EdgeHandle withoutUpdate(unupdated);
    // The list of edges ends at the null pointer. The edge without an assignment stands in the
    // middle to show that it is passed over and does not end the run before w = v.
    const Edge* transition[] = {edges[0].get(), unupdated, edges[1].get(), nullptr};
    for (bool modest : {false, true}) {
        system->modestMode = modest;
        // Each mode needs a fresh state; reusing the first would start the modest run with v
        // already 1.
        SymbolicState* state = system->createInitialSymbolicState(nullptr);
        system->applyUpdates(*state, transition);
        EXPECT_EQ(state->getVariables()[0], 1) << modest;
        // In plain mode v = 1 runs first and w = v reads 1. In modest mode w = v reads the 3 that
        // v had before the transition. The new v is 1 either way.
        EXPECT_EQ(state->getVariables()[1], modest ? 3 : 1) << modest;
        state->release();
    }
}

TEST_F(SystemStepsTest, ModestUpdatesOfSpawnedProcessesStayInsideTheirCopy) {
    system->modestMode = true;
    std::unique_ptr<ConcreteState> state(system->createInitialConcreteState());
    // v and w fill slots 0 and 1, so two more slots make 2 and 3 valid. The update writes slot 3,
    // beyond the static integers, so modest mode has to size its working copy by the state's
    // vector and not by the static slot count.
    ASSERT_TRUE(state->getVariableVector().extend(2));
    edges[0]->setAssignment(ExpressionHandle(new WriteSlot(3, 7)), "spawned = 7");
    const Edge* transition[] = {edges[0].get(), nullptr};
    system->applyUpdates(*state, transition);
    EXPECT_EQ(state->getVariables()[3], 7);
    EXPECT_EQ(state->getVariables()[0], 3);
}

TEST_F(SystemStepsTest, StepBackUndoesResetsAndAddsGuards) {
    // Guard x >= 2, reset x := 0; taken back from x = 0 (y free).
    edges[0]->setGuard(constant(1), clockBound(0, 1, -2), "x >= 2");
    edges[0]->setAssignment(ExpressionHandle(new SetValue(x, 0)), "x = 0");
    SymbolicState* source = system->createInitialSymbolicState(nullptr);
    dbm::fed_t zone(3);
    zone.setInit();
    // Together with x >= 0 from setInit this leaves exactly x = 0, the only value possible after
    // the reset.
    dbm::constrain(zone, 1, 0, lessEqual(0));
    const Edge* transition[] = {edges[0].get(), nullptr};
    // The zone is changed in place from after the transition to before it, while the source state
    // only supplies the discrete part.
    system->stepBack(*source, transition, zone, nullptr);
    dbm::fed_t expected(3);
    expected.setInit();
    // The reset is undone first, which frees x, and then the guard cuts the zone to x >= 2. In the
    // other order x = 0 and x >= 2 would meet in an empty zone.
    dbm::constrain(expected, 0, 1, lessEqual(-2));
    EXPECT_EQ(zone.relation(expected), dbm::Equal);
    dbm::fed_t zero(3);
    zero.setZero();
    EXPECT_EQ(source->getZone().relation(zero), dbm::Equal) << "the source is not changed";
    source->release();
}

TEST_F(SystemStepsTest, StepBackUndoesAClockCopy) {
    // x := y, taken back from x = y <= 3: x was anything, y <= 3.
    edges[0]->setAssignment(ExpressionHandle(new CopyClock(1, 2)), "x = y");
    SymbolicState* source = system->createInitialSymbolicState(nullptr);
    dbm::fed_t zone(3);
    zone.setInit();
    // The two differences x - y <= 0 and y - x <= 0 together force x = y, as it must be after the
    // copy.
    dbm::constrain(zone, 1, 2, lessEqual(0));
    dbm::constrain(zone, 2, 1, lessEqual(0));
    dbm::constrain(zone, 2, 0, lessEqual(3));
    const Edge* transition[] = {edges[0].get(), nullptr};
    system->stepBack(*source, transition, zone, nullptr);
    dbm::fed_t expected(3);
    expected.setInit();
    // Only y keeps a bound. The old x was overwritten, so nothing is known of it, and what held
    // for the copy in x now has to hold for y.
    dbm::constrain(expected, 2, 0, lessEqual(3));
    EXPECT_EQ(zone.relation(expected), dbm::Equal);
    source->release();
}

TEST_F(SystemStepsTest, StepBackAddsInvariantsAndTheExtraCondition) {
    locations[0]->setInvariant(clockBound(1, 0, 5), "x <= 5");
    SymbolicState* source = system->createInitialSymbolicState(nullptr);
    dbm::fed_t zone(3);
    zone.setInit();
    // This edge has no guard and no assignment, so whatever bounds appear in the zone come from
    // the invariant of a, where the source state is, and from the extra condition.
    const Edge* transition[] = {edges[0].get(), nullptr};
    ExpressionHandle extra = clockBound(2, 0, 4);
    system->stepBack(*source, transition, zone, extra.get());
    dbm::fed_t expected(3);
    expected.setInit();
    dbm::constrain(expected, 1, 0, lessEqual(5));
    dbm::constrain(expected, 2, 0, lessEqual(4));
    EXPECT_EQ(zone.relation(expected), dbm::Equal);
    source->release();
}

TEST_F(SystemStepsTest, UpdatesAndStepBackAllocateNothingOnceWarm) {
    system->modestMode = true;
    edges[0]->setGuard(constant(1), clockBound(0, 1, -2), "x >= 2");
    edges[0]->setAssignment(ExpressionHandle(new SetValue(x, 0)), "x = 0");
    edges[1]->setAssignment(ExpressionHandle(new CopyValue(w, v)), "w = v");
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    const Edge* transition[] = {edges[0].get(), edges[1].get(), nullptr};
    dbm::fed_t zone(3);
    zone.setInit();
    // The first pair of calls is the warm-up and may allocate working buffers. The count is taken
    // after it, so a single allocation in the ten rounds below fails the test.
    system->applyUpdates(*state, transition);
    system->stepBack(*state, transition, zone, nullptr);
    const size_t before = allocation_counter::count();
    for (int i = 0; i < 10; ++i) {
        system->applyUpdates(*state, transition);
        system->stepBack(*state, transition, zone, nullptr);
    }
    EXPECT_EQ(allocation_counter::count(), before);
    state->release();
}

}  // namespace
