// The basic expressions: values, evaluation order, negation identities, the loop body's one-shot
// value, the refusal of clock constraints as operands, and the post-order walk.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/variables.h"
#include "support/recording_state.h"

namespace {

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

// The operand that the refusal cases pass where a plain integer expression is expected.
ExpressionHandle clockBound() {
    return ExpressionHandle(new SimpleConstraintExpr(dbm::ClockConstraint{1, 0, dbm::lessEqual(5)}));
}

// Records the slot of every integer variable it evaluates, in evaluation order.
class StateVariableLog : public StateVariable {
  public:
    // The log is held by reference, so a test declares its vector before the expressions that
    // write to it.
    StateVariableLog(uint32_t slot, std::vector<uint32_t>& log)
        : StateVariable(0, INT_MIN, INT_MAX, "v", slot), log(log) {}
    int32_t getValue(PublicState& state) override {
        // Logging precedes the base class's read, so the log follows the order in which
        // evaluations begin, and the value still comes from the state.
        log.push_back(getSlot());
        return StateVariable::getValue(state);
    }

  private:
    std::vector<uint32_t>& log;
};

TEST(BasicExpressions, ValuesOfTheIntegerClasses) {
    RecordingState state;
    struct Case {
        const char* name;
        ExpressionHandle expression;
        int32_t value;
    };
    // 65536 * 65537 is 2^32 + 65536, which leaves 65536 in 32 bits; INT_MIN * -1 is 2^31, which
    // wraps back to INT_MIN. The comma gives its right operand, and Not maps any nonzero value to
    // 0.
    const Case cases[] = {
        {"Constant 7", constant(7), 7},
        {"Product(3, 4)", ExpressionHandle(new Product(constant(3), constant(4))), 12},
        {"Product wraps", ExpressionHandle(new Product(constant(65536), constant(65537))), 65536},
        {"Product(INT_MIN, -1) wraps", ExpressionHandle(new Product(constant(INT_MIN), constant(-1))),
         INT_MIN},
        {"CommaExpression(3, 4)", ExpressionHandle(new CommaExpression(constant(3), constant(4))), 4},
        {"Not 0", ExpressionHandle(new NotExpression(constant(0))), 1},
        {"Not 5", ExpressionHandle(new NotExpression(constant(5))), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expression->evaluate(state), c.value) << c.name;
}

TEST(BasicExpressions, BinaryOperandsRunLeftFirst) {
    RecordingState state;
    std::vector<uint32_t> log;
    ExpressionHandle comma(new CommaExpression(ExpressionHandle(new StateVariableLog(1, log)),
                                               ExpressionHandle(new StateVariableLog(2, log))));
    ExpressionHandle product(new Product(ExpressionHandle(new StateVariableLog(3, log)),
                                         ExpressionHandle(new StateVariableLog(4, log))));
    comma->evaluate(state);
    product->evaluate(state);
    // Only evaluation writes to the log, so the order in which the operands were constructed has
    // no effect. A swap in the comma would show as 2, 1 and one in the product as 4, 3.
    EXPECT_EQ(log, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(BasicExpressions, DoubleConstantLeavesItsValueInTheResultSlot) {
    RecordingState state;
    ExpressionHandle half(new DoubleConstant(2.5));
    // The integer result is 0 and carries nothing; the double travels through the state's
    // resultSlot.
    EXPECT_EQ(half->evaluate(state), 0);
    EXPECT_EQ(state.resultSlot, 2.5);
    EXPECT_TRUE(half->isConstant());
}

TEST(BasicExpressions, NegationIdentities) {
    RecordingState state;
    ExpressionHandle operand = constant(3);
    ExpressionHandle negation(new NotExpression(operand));
    // Compares pointers: the very operand must come back, not an equal copy or a second
    // NotExpression around the first.
    EXPECT_EQ(negation->negate().get(), operand.get()) << "negating a NotExpression gives its operand";
    EXPECT_FALSE(negation->isConstant());
    // A constant is negated by wrapping it, not by computing a new constant: 0 evaluates to 1 and
    // 7 to 0.
    for (int32_t value : {0, 7}) {
        ExpressionHandle negated = constant(value)->negate();
        EXPECT_NE(dynamic_cast<NotExpression*>(negated.get()), nullptr);
        EXPECT_EQ(negated->evaluate(state), value == 0 ? 1 : 0) << value;
    }
}

TEST(BasicExpressions, ReadAndWriteSetsAreCopiedAndUnited) {
    ExpressionHandle x(new StateVariable(0, 0, 9, "x", 0));
    ExpressionHandle y(new StateVariable(0, 0, 9, "y", 1));
    // The indices 4 and 6 differ from the slots 0 and 1, so the sets below show that reads are
    // recorded by index and not by slot.
    static_cast<Variable*>(x.get())->setIndex(4);
    static_cast<Variable*>(y.get())->setIndex(6);
    EXPECT_EQ(ExpressionHandle(new NotExpression(x))->getReads(), (Expression::IndexSet{4}));
    EXPECT_EQ(ExpressionHandle(new Product(x, y))->getReads(), (Expression::IndexSet{4, 6}));
    EXPECT_EQ(ExpressionHandle(new CommaExpression(y, x))->getReads(), (Expression::IndexSet{4, 6}));
}

TEST(BasicExpressions, NonTrivialOperandsAreRefused) {
    struct Case {
        // Construction is what throws, so it is put off in a function; built directly in the
        // table, the first case would throw outside the try below.
        std::function<void()> build;
        std::string message;
    };
    const Case cases[] = {
        {[] { NotExpression not_(clockBound()); }, "NotExpression used with non-trivial expression."},
        {[] { Product product(constant(1), clockBound()); }, "Product used with non-trivial expressions."},
        {[] { Product product(clockBound(), constant(1)); }, "Product used with non-trivial expressions."},
        {[] { CommaExpression comma(clockBound(), constant(1)); },
         "CommaExpression used with non-trivial expressions."},
    };
    for (const Case& c : cases) {
        try {
            c.build();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Bug& bug) {
            EXPECT_EQ(bug.what(), c.message);
        }
    }
}

TEST(ForeachExpr, BindsTheValueRunsTheBodyAndConsumesTheValue) {
    RecordingState state;
    // Declared before the expression that is given its address, so it is destroyed after it.
    StateVariable loopVariable(0, 0, 100, "i", 0);
    std::vector<uint32_t> log;
    base::Handle<ForeachExpr> foreach (
        new ForeachExpr(ExpressionHandle(new StateVariableLog(3, log)), &loopVariable, 2, "body"));
    foreach
        ->setVal(5);
    EXPECT_EQ(foreach->evaluate(state), 1) << "1 whatever the body yields";
    // setVal is given no state, so the 5 can reach slot 0 only during evaluate.
    EXPECT_EQ(state.variables[0], 5);
    EXPECT_EQ(log.size(), 1u);
    // The first evaluation used up the value, so a new setVal is needed before each further one.
    try {
        foreach
            ->evaluate(state);
        ADD_FAILURE() << "a second evaluation after one setVal was accepted";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Evaluate called before setVal");
    }
    // The size is still 1, so the missing value is noticed before the body is evaluated.
    EXPECT_EQ(log.size(), 1u) << "the body does not run without a value";
    EXPECT_FALSE(foreach->isTrivial());
    EXPECT_FALSE(foreach->isConvex());
    EXPECT_THROW(foreach->getReads(), Bug);
    // Unlike a constant, it is not wrapped in a NotExpression: negate returns the same object.
    EXPECT_EQ(foreach->negate().get(), foreach.get());
}

// Overrides the visit of integer constants alone, so the other nodes of a tree leave no trace in
// values.
class ConstantCollector : public ExpressionVisitor {
  public:
    void visitConstant(Constant* constant) override { values.push_back(constant->getValue()); }
    std::vector<int32_t> values;
};

TEST(ExpressionVisitor, WalkIsPostOrderLeftBeforeRightAndSkipsDoubleConstants) {
    // The tree is (1 * 2) * (9.5, 3). Its integer constants from left to right are 1, 2 and 3, and
    // 9.5 must not reach visitConstant.
    ExpressionHandle tree(new Product(
        ExpressionHandle(new Product(constant(1), constant(2))),
        ExpressionHandle(new CommaExpression(ExpressionHandle(new DoubleConstant(9.5)), constant(3)))));
    ConstantCollector collector;
    tree->accept(collector);
    EXPECT_EQ(collector.values, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
