// Clock-constraint expressions on a recording state: the batches they hand to the state, the cached
// and per-evaluation strategies of ClockExpr, the short cuts of conjunction and disjunction, sums,
// floating-point bounds, and the supremum and infimum of a concrete clock value.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/variables.h"
#include "support/recording_state.h"

namespace {

using Constraints = std::vector<dbm::ClockConstraint>;

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

ExpressionHandle simple(uint32_t i, uint32_t j, dbm::RawBound bound) {
    return ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{i, j, bound}));
}

// The clock sets stay empty and both limits stay 0, because the tests built on this helper look
// only at what is evaluated and read. The reads are taken from the bound at the moment of the
// call, so a bound must have its final index before it is passed in.
ClockExpr::Term term(ExpressionHandle x, ExpressionHandle y, ExpressionHandle bound, bool strict) {
    return ClockExpr::Term(x, y, bound, strict, {}, {}, 0, 0, bound->getReads());
}

// A Constant subclass counts as an expression, not as a plain Constant: its terms are evaluated anew.
class CountingConstant : public Constant {
  public:
    CountingConstant(int32_t value, int32_t& count) : Constant(value), count(count) {}
    int32_t evaluate(PublicState& state) override {
        ++count;
        return Constant::evaluate(state);
    }

  private:
    // Held by reference so that the test can still read the count after an ExpressionHandle has
    // taken over the object.
    int32_t& count;
};

// A raw bound is twice the value, plus one when it is not strict, so lessEqual(5) is 11. Clock 1
// at 7 fails x1 - x0 <= 5 and at 5 it passes. The failing evaluation is recorded as a batch too,
// which is why the passing one is batches[1].
TEST(SimpleConstraintExpr, AppliesItsOneConstraintAndAnswersTheState) {
    RecordingState state;
    state.clocks[1] = 7;
    ExpressionHandle atMostFive = simple(1, 0, dbm::lessEqual(5));
    EXPECT_EQ(atMostFive->evaluate(state), 0);
    state.clocks[1] = 5;
    EXPECT_EQ(atMostFive->evaluate(state), 1);
    ASSERT_EQ(state.batches.size(), 2u);
    EXPECT_EQ(state.batches[1], (Constraints{{1, 0, 11}}));
    EXPECT_FALSE(atMostFive->isTrivial());
    EXPECT_TRUE(atMostFive->isConvex());
}

TEST(ClockExpr, ConstantTermsApplyTheCachedBatchOnEveryEvaluation) {
    RecordingState state;
    ClockExpr::Term upper = term(constant(1), constant(0), constant(5), false);
    ExpressionHandle guard(new ClockExpr(upper));
    // Only the batch of constraints may be cached, not the answer: a state must be constrained at
    // each evaluation, so three evaluations have to leave three equal batches.
    for (int evaluation = 0; evaluation < 3; ++evaluation)
        EXPECT_EQ(guard->evaluate(state), 1);
    ASSERT_EQ(state.batches.size(), 3u);
    for (const Constraints& batch : state.batches)
        EXPECT_EQ(batch, (Constraints{{1, 0, 11}}));
}

TEST(ClockExpr, NonConstantTermsAreEvaluatedEveryTimeAndFollowTheVariable) {
    RecordingState state;
    ExpressionHandle limit(new StateVariable(0, -100, 100, "n", 2));
    int32_t clockEvaluations = 0;
    // The counter sits in the clock index, not in the bound, so a count of 2 shows that the whole
    // term is evaluated again and not just the part that reads a variable.
    ExpressionHandle counted(new CountingConstant(1, clockEvaluations));
    ExpressionHandle guard(new ClockExpr(term(counted, constant(0), limit, true)));
    // The limit reads variable slot 2, the last argument of its constructor. Changing the slot
    // from 4 to -3 between evaluations must change the strict bound from raw 8 to raw -6; a batch
    // kept from the first evaluation would repeat the 8.
    state.variables[2] = 4;
    guard->evaluate(state);
    state.variables[2] = -3;
    guard->evaluate(state);
    EXPECT_EQ(clockEvaluations, 2);
    ASSERT_EQ(state.batches.size(), 2u);
    EXPECT_EQ(state.batches[0], (Constraints{{1, 0, dbm::lessThan(4)}}));
    EXPECT_EQ(state.batches[1], (Constraints{{1, 0, dbm::lessThan(-3)}}));
}

TEST(ClockExpr, AllTermsGoToTheStateInOneBatchInTermOrder) {
    RecordingState state;
    // Three one-term expressions conjoined into one.
    ExpressionHandle guard;
    // The guard starts as an empty handle, for which conjoin gives back the other operand. The
    // next two rounds then merge ClockExprs, so a single evaluation hands over three constraints
    // with bounds 10, 20 and 30, which are raw 21, 41 and 61.
    for (int32_t clock = 1; clock <= 3; ++clock)
        guard = conjoin(
            guard,
            ExpressionHandle(new ClockExpr(term(constant(clock), constant(0), constant(clock * 10), false))));
    guard->evaluate(state);
    ASSERT_EQ(state.batches.size(), 1u);
    EXPECT_EQ(state.batches[0], (Constraints{{1, 0, 21}, {2, 0, 41}, {3, 0, 61}}));
}

TEST(ClockExpr, ManyEvaluatedTermsStillGoInOneBatch) {
    RecordingState state;
    state.variables[0] = 3;
    ExpressionHandle limit(new StateVariable(0, -100, 100, "n", 0));
    ExpressionHandle guard;
    Constraints expected;
    // The remainder makes the clocks run 1, 2, 3, 0 three times over. Repeated clocks and the pair
    // of clock 0 with itself must be passed on as they are, neither merged nor dropped.
    for (int32_t clock = 1; clock <= 12; ++clock) {
        guard = conjoin(
            guard, ExpressionHandle(new ClockExpr(term(constant(clock % 4), constant(0), limit, false))));
        expected.push_back({static_cast<uint32_t>(clock % 4), 0, dbm::lessEqual(3)});
    }
    // The second batch is the one compared, so constraints left over from the first evaluation
    // would show up as extra or misplaced entries.
    for (int evaluation = 0; evaluation < 2; ++evaluation)
        guard->evaluate(state);
    ASSERT_EQ(state.batches.size(), 2u);
    EXPECT_EQ(state.batches[1], expected);
}

TEST(ClockExpr, ReadSetIsTheBoundsReads) {
    ExpressionHandle limit(new StateVariable(0, 0, 10, "n", 0));
    // This must come before the term is built, since term() copies the bound's reads when it is
    // called.
    static_cast<Variable*>(limit.get())->setIndex(5);
    ExpressionHandle guard(new ClockExpr(term(constant(1), constant(0), limit, false)));
    EXPECT_EQ(guard->getReads(), (Expression::IndexSet{5}));
}

// A left value of 0 decides the conjunction, so the constraint on the right never reaches the
// state. A nonzero left value such as 2 lets the right side run, and the result is then 1, not 2.
TEST(AndExpr, FalseLeftSkipsTheRight) {
    RecordingState state;
    ExpressionHandle conjunction(new AndExpr(constant(0), simple(1, 0, dbm::lessEqual(5))));
    EXPECT_EQ(conjunction->evaluate(state), 0);
    EXPECT_TRUE(state.batches.empty());
    ExpressionHandle both(new AndExpr(constant(2), simple(1, 0, dbm::lessEqual(5))));
    EXPECT_EQ(both->evaluate(state), 1);
    EXPECT_EQ(state.batches.size(), 1u);
    EXPECT_FALSE(both->isTrivial());
    EXPECT_TRUE(both->isConvex());
}

// A trivial operand is evaluated before a constraint even when it stands on the right: "c or 1"
// must leave no batch, because applying c first would cut a state that the disjunction leaves as
// it is. When the trivial operand is 0, the constraint decides and is applied once. Two trivial
// operands give 0 or 1, so "0 or 5" is 1.
TEST(OrExpr, TrivialOperandDecidesFirstAndLeavesTheStateUntouched) {
    RecordingState state;
    ExpressionHandle constraint = simple(1, 0, dbm::lessEqual(5));
    struct Case {
        const char* name;
        ExpressionHandle expression;
        int32_t value;
        size_t batches;
    };
    const Case cases[] = {
        {"1 or c", ExpressionHandle(new OrExpr(constant(1), constraint)), 1, 0},
        {"c or 1", ExpressionHandle(new OrExpr(constraint, constant(1))), 1, 0},
        {"0 or c", ExpressionHandle(new OrExpr(constant(0), constraint)), 1, 1},
        {"c or 0", ExpressionHandle(new OrExpr(constraint, constant(0))), 1, 1},
        {"0 or 5", ExpressionHandle(new OrExpr(constant(0), constant(5))), 1, 0},
        {"0 or 0", ExpressionHandle(new OrExpr(constant(0), constant(0))), 0, 0},
    };
    for (const Case& c : cases) {
        // The cases share one state, so the recorded batches are dropped to make each count belong
        // to its own case.
        state.batches.clear();
        EXPECT_EQ(c.expression->evaluate(state), c.value) << c.name;
        EXPECT_EQ(state.batches.size(), c.batches) << c.name;
    }
}

// The second operand, x0 - x1 <= -5, means x1 >= 5. At 4 both operands fail, so both are tried and
// two batches are left, the left one first. At 6 the left operand still fails, but the right one
// holds and gives 1.
TEST(OrExpr, TwoConstraintsOnAStateWithoutZoneRunLeftThenRight) {
    RecordingState state;
    state.clocks[1] = 4;
    ExpressionHandle disjunction(
        new OrExpr(simple(1, 0, dbm::lessEqual(3)), simple(0, 1, dbm::lessEqual(-5))));
    EXPECT_EQ(disjunction->evaluate(state), 0);
    ASSERT_EQ(state.batches.size(), 2u);
    EXPECT_EQ(state.batches[0], (Constraints{{1, 0, dbm::lessEqual(3)}}));
    state.clocks[1] = 6;
    EXPECT_EQ(disjunction->evaluate(state), 1);
    EXPECT_FALSE(disjunction->isTrivial());
    EXPECT_FALSE(disjunction->isConvex()) << "a union of zones is not convex";
    // With one trivial operand no union of two zones arises, so the disjunction takes its
    // convexity from the other operand: not convex around a real disjunction, convex around a
    // simple constraint.
    EXPECT_TRUE(ExpressionHandle(new OrExpr(constant(0), disjunction))->isConvex() == false);
    EXPECT_TRUE(ExpressionHandle(new OrExpr(constant(0), simple(1, 0, 3)))->isConvex());
}

TEST(SumExpr, AddsInListOrderWithWrapAroundAndStaysNonConvex) {
    RecordingState state;
    SumExpr* sum = new SumExpr();
    // The handle owns the sum; the plain pointer is kept only to reach addTerm, which the handle's
    // Expression type does not offer.
    ExpressionHandle held(sum);
    sum->addTerm(constant(INT_MAX));
    sum->addTerm(constant(2));
    // INT_MAX + 2 goes two steps past the top of the range and comes out as INT_MIN + 1, so the
    // addition has to wrap around.
    EXPECT_EQ(sum->evaluate(state), INT_MIN + 1);
    EXPECT_TRUE(sum->isTrivial());
    EXPECT_TRUE(sum->isConvex());
    // Each added term sets the convex flag from the trivial flag as it stood before that term. The
    // constraint arrives while the sum is still trivial, so the sum stays convex; the next
    // constant finds it no longer trivial and makes it non-convex, and no later term undoes that.
    sum->addTerm(simple(1, 0, dbm::lessEqual(5)));
    EXPECT_FALSE(sum->isTrivial());
    EXPECT_TRUE(sum->isConvex()) << "convex follows the trivial flag from before the term";
    sum->addTerm(constant(1));
    EXPECT_FALSE(sum->isTrivial());
    EXPECT_FALSE(sum->isConvex());
    sum->addTerm(constant(1));
    EXPECT_FALSE(sum->isConvex()) << "later trivial terms do not make it convex again";
}

// Writes the visiting order down as numbers: a constant gives its value and the sum itself gives
// -1, which none of the constants here uses.
class ConstantCollector : public ExpressionVisitor {
  public:
    void visitConstant(Constant* constant) override { values.push_back(constant->getValue()); }
    void visitSumExpr(SumExpr*) override { values.push_back(-1); }
    std::vector<int32_t> values;
};

// Terms are added as 1, 2, 3 but visited as 3, 2, 1, and the sum itself comes after its terms. A
// visitor that relies on order sees the reverse of the order of evaluation.
TEST(SumExpr, VisitsNewestTermFirst) {
    ExpressionHandle held(new SumExpr());
    for (int32_t value : {1, 2, 3})
        static_cast<SumExpr*>(held.get())->addTerm(constant(value));
    ConstantCollector collector;
    held->accept(collector);
    EXPECT_EQ(collector.values, (std::vector<int32_t>{3, 2, 1, -1}));
}

// The plain test asks for x1 - x0 < 1.5, which holds at 1. The negated one flips only the sign of
// the bound, not its strictness or clocks: x2 - x1 <= -1.5 fails, as the difference is -1. The
// recorded tests show the arguments the state received.
TEST(DoubleClockExpr, ComparesWithTheBoundFromTheResultSlotNegatedWhenAsked) {
    RecordingState state;
    state.clocks[1] = 1.0;
    ExpressionHandle bound(new DoubleConstant(1.5));
    ExpressionHandle plain(new DoubleClockExpr(constant(1), constant(0), bound, true, false));
    ExpressionHandle negated(new DoubleClockExpr(constant(2), constant(1), bound, false, true));
    EXPECT_EQ(plain->evaluate(state), 1);
    EXPECT_EQ(negated->evaluate(state), 0);
    ASSERT_EQ(state.doubleTests.size(), 2u);
    EXPECT_EQ(state.doubleTests[0].d, 1.5);
    EXPECT_TRUE(state.doubleTests[0].strict);
    EXPECT_EQ(state.doubleTests[1].i, 2);
    EXPECT_EQ(state.doubleTests[1].j, 1);
    EXPECT_EQ(state.doubleTests[1].d, -1.5);
    EXPECT_FALSE(state.doubleTests[1].strict);
}

TEST(ClockSupExpr, ConcreteValueGivesTheRoundedWeakBound) {
    RecordingState state;
    state.concrete = reinterpret_cast<ConcreteState*>(&state);
    ExpressionHandle sup(new ClockSupExpr(constant(1), {1}));
    ExpressionHandle inf(new ClockInfExpr(constant(1), {1}));
    struct Case {
        double value;
        dbm::RawBound supremum;
        dbm::RawBound infimum;
    };
    const Case cases[] = {
        {2.3, 7, 5},
        {4.0, 9, 9},
        {1e300, dbm::infinity, dbm::infinity},
        {-1e300, dbm::lessEqual(dbm::minBoundValue), dbm::lessEqual(dbm::minBoundValue)},
    };
    for (const Case& c : cases) {
        state.clocks[1] = c.value;
        EXPECT_EQ(sup->evaluate(state), c.supremum) << c.value;
        EXPECT_EQ(inf->evaluate(state), c.infimum) << c.value;
    }
}

// Without a zone or concrete clock values there is nothing to take a bound from, so both
// expressions throw, with the same message.
TEST(ClockSupExpr, StateWithoutZoneOrClockValuesIsABug) {
    RecordingState state;
    ExpressionHandle sup(new ClockSupExpr(constant(1), {1}));
    ExpressionHandle inf(new ClockInfExpr(constant(1), {1}));
    for (const ExpressionHandle& expression : {sup, inf}) {
        try {
            expression->evaluate(state);
            // Reached only when evaluate returns. It records the failure without throwing, so the
            // other expression is still tried.
            ADD_FAILURE() << "evaluated";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "ClockIndexExp cannot be evaluated");
        }
    }
    EXPECT_EQ(static_cast<ClockSupExpr*>(sup.get())->getClocks(), (Expression::IndexSet{1}));
}

}  // namespace
