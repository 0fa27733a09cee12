/*
 * Checks what kind of expression Program::makeExpression builds from a piece of bytecode. The
 * tests append instructions, pass the start address with the sets of variables read and written,
 * and inspect the result. Code that just yields a constant becomes a shared constant and code that
 * just loads a variable becomes that variable, while other code becomes a ProgramExpression that
 * runs on the state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/program.h"
#include "compiler/program_expression.h"
#include "runtime/basic_expressions.h"
#include "support/test_network.h"

namespace {

using O = Opcode;

TEST(ProgramExpressions, ConstantCodeGivesOneSharedConstant) {
    TestNetwork network;
    // The same code is placed at two addresses, so sharing must depend on the value and not on
    // where the code starts.
    const int32_t first = network.appendAll({{O::Push, {5}}, {O::Halt, {}}});
    const int32_t second = network.appendAll({{O::Push, {5}}, {O::Halt, {}}});
    const ExpressionHandle one = network.program->makeExpression(first, {}, {});
    const ExpressionHandle other = network.program->makeExpression(second, {}, {});
    EXPECT_EQ(one.get(), other.get());
    ASSERT_NE(nullptr, dynamic_cast<Constant*>(one.get()));
    EXPECT_EQ(5, one->evaluate(network.state));
    // A constant reads nothing, whatever the caller passed.
    EXPECT_TRUE(one->getReads().empty());
}

// NaN compares unequal even to itself, so a plain equality lookup would make a new constant each
// time. 0.0 and -0.0 compare equal and share one.
TEST(ProgramExpressions, DoubleConstantsAreSharedWithAllNaNsAsOne) {
    TestNetwork network;
    const auto make = [&](double value) {
        return network.program->makeExpression(network.appendAll({doublePush(value), {O::DoubleReturn, {}}}),
                                               {}, {});
    };
    EXPECT_EQ(make(2.5).get(), make(2.5).get());
    EXPECT_EQ(make(0.0).get(), make(-0.0).get());
    EXPECT_EQ(make(std::nan("")).get(), make(-std::nan("1")).get());
    EXPECT_NE(make(std::nan("")).get(), make(2.5).get());
    ASSERT_NE(nullptr, dynamic_cast<DoubleConstant*>(make(2.5).get()));
    // A double result is left in the state's resultSlot, so the returned integer is ignored here.
    make(2.5)->evaluate(network.state);
    EXPECT_DOUBLE_EQ(2.5, network.state.resultSlot);
}

TEST(ProgramExpressions, SingleVariableCodeGivesTheVariableItself) {
    TestNetwork network;
    // The sets {99} and {98} are deliberately wrong: the result must report x alone, taken from
    // the variable itself.
    const ExpressionHandle expression = network.program->makeExpression(
        network.appendAll({{O::Lid, {network.x}}, {O::Halt, {}}}), {99}, {98});
    EXPECT_EQ(network.system->getVariable(network.x), expression.get());
    EXPECT_EQ(Expression::IndexSet{network.x}, expression->getReads());
}

TEST(ProgramExpressions, OtherCodeRunsOnTheStateAndNegatesExactlyWhereItIsZero) {
    TestNetwork network;
    // x - 3
    const int32_t start =
        network.appendAll({{O::Lid, {network.x}}, {O::Push, {3}}, {O::Minus, {}}, {O::Halt, {}}});
    const ExpressionHandle expression = network.program->makeExpression(start, {network.x}, {});
    ASSERT_NE(nullptr, dynamic_cast<ProgramExpression*>(expression.get()));
    EXPECT_EQ(Expression::IndexSet{network.x}, expression->getReads());
    const ExpressionHandle negation = expression->negate();
    // x - 3 gives -3, 0 and 4. The negation is 1 for the zero alone, so a negative value counts as
    // true.
    for (int32_t x : {0, 3, 7}) {
        network.state.variables[0] = x;
        EXPECT_EQ(x - 3, expression->evaluate(network.state));
        EXPECT_EQ(x == 3 ? 1 : 0, negation->evaluate(network.state));
    }
}

TEST(ProgramExpressions, CodeThatPushesNothingGivesZero) {
    TestNetwork network;
    // The store leaves the stack empty, so there is no value to return, yet its effect on x must
    // still happen.
    const int32_t start = network.appendAll({{O::StoreIPop, {network.x, 4}}, {O::Halt, {}}});
    const ExpressionHandle update = network.program->makeExpression(start, {}, {network.x});
    EXPECT_EQ(0, update->evaluate(network.state));
    EXPECT_EQ(4, network.state.variables[0]);
}

TEST(ProgramExpressions, ExpressionsKeepTheirProgramAlive) {
    ExpressionHandle expression;
    // Created outside the block because the program is given a plain pointer to it and is still
    // run after the block ends.
    SystemHandle system(new System());
    {
        ProgramHandle program(new Program(system.get()));
        program->append(0, 0, O::Push, {2});
        program->currentAddress();
        program->append(0, 0, O::Push, {3});
        program->append(0, 0, O::Plus);
        program->append(0, 0, O::Halt);
        expression = program->makeExpression(0, {}, {});
    }
    TestState state;
    // The local program handle is gone by now, so the expression must hold its own share for 2 + 3
    // to be computed.
    EXPECT_EQ(5, expression->evaluate(state));
}

}  // namespace
