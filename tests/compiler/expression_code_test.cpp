// Code generation for expressions: the shapes of the code (with the constant folder on and off, as the
// suite runs both ways) and what the code computes when it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"
#include "support/test_network.h"

using namespace compiler_testing;

namespace {

// A Pair takes two cells, which the record comparison relies on. The state variables hold no
// initial values here; tests that depend on a value set it in the state themselves.
const std::string declarations =
    "int x; int y; int[0,9] z; bool b; clock c; clock e; double d; chan ch;"
    "typedef struct { int first; int second; } Pair; Pair p; Pair q;";

// A model with the declarations above whose one edge carries the labels, laid out.
struct CodeFixture {
    explicit CodeFixture(const Labels& labels)
        : model(document(declarations, process("P", "", labels), "system P;")) {
        EXPECT_EQ(std::vector<std::string>{}, model.errors());
        model.layOutGlobals();
    }

    // The offset is given as text so that it can be joined to an instruction name, as in "push " +
    // x, and compared with a listing.
    std::string cell(const std::string& name) const {
        return std::to_string(model.global(name)->getOffset());
    }
    // The integer slot of a global state variable in a state's value vector.
    size_t slot(const std::string& name) const {
        // The offset of a symbol and its slot in the state are separate numbers, so the slot is
        // asked from the system's variable at that offset. The name has to belong to a
        // StateVariable, since the cast's result is used directly.
        auto* variable =
            dynamic_cast<StateVariable*>(model.system->getVariable(model.global(name)->getOffset()));
        return variable->getSlot();
    }
    // Compiles the expression and answers its code.
    std::vector<std::string> code(const Ardun::expression_t& expression, Symbol** result = nullptr) {
        // Code is appended to one program, so the address taken before compiling marks where this
        // expression begins. The listing then leaves out whatever earlier calls on the same
        // fixture added.
        const int32_t start = model.program->currentAddress();
        // The symbol answered names the variable whose address the code leaves; it is null when
        // the code leaves a value. Tests pass a result pointer to tell the two apart.
        Symbol* lvalue = model.compiler->compileExpression(expression);
        if (result != nullptr) *result = lvalue;
        return listCode(*model.program, start);
    }
    // Compiles the expression followed by halt and runs it on the state; the value it leaves.
    int32_t run(const Ardun::expression_t& expression, TestState& state) {
        const int32_t start = model.program->currentAddress();
        // Compiling as an rvalue leaves the value even for an expression that would otherwise
        // leave an address, such as ++x. The halt then ends execution right after it. Changes made
        // to the state stay there for the caller to check.
        model.compiler->compileRValue(expression);
        model.program->append(0, 0, Opcode::Halt);
        return model.program->getValue(model.program->execute(state, start));
    }

    CompiledModel model;
};

// Answers the message of a Bug, or "no Bug" when the action ends normally, so that a comparison
// fails with readable text. Other exceptions pass through to the test.
std::string bugMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Bug& bug) {
        return bug.what();
    }
    return "no Bug";
}

// Picks the listing to expect from the program's current optimiser setting, so one test serves
// both ways of running the suite. A change to the generated code usually means updating both
// lists.
std::vector<std::string> folded(const std::vector<std::string>& withFolder,
                                const std::vector<std::string>& withoutFolder) {
    return Program::isOptimiserEnabled() ? withFolder : withoutFolder;
}

}  // namespace

// The address of the target is pushed before the value is computed, and store takes both. With the
// folder on, the pair "push y, loadN 1" becomes the single "lid y". The assignment itself leaves
// x, so it can be used as a variable again.
TEST(ExpressionCode, AssignmentOfASumLoadsTheOperandAndStores) {
    CodeFixture fixture(update("x = y + 1"));
    Symbol* result = nullptr;
    const std::vector<std::string> code = fixture.code(fixture.model.firstUpdate(), &result);
    const std::string x = fixture.cell("x");
    const std::string y = fixture.cell("y");
    EXPECT_EQ(folded({"push " + x, "lid " + y, "push 1", "plus", "store"},
                     {"push " + x, "push " + y, "loadN 1", "push 1", "plus", "store"}),
              code);
    EXPECT_EQ(fixture.model.global("x"), result);
}

// With y = 0 the left operand settles the result, and the division by y on the right must not run.
// The other values let the right side decide: 10 / 2 = 5 is above 1 and gives 1, while 10 / 20 = 0
// gives 0.
TEST(ExpressionCode, ConjunctionAndDisjunctionSkipTheirRightOperand) {
    TestState state;
    {
        CodeFixture fixture(guard("y > 0 && 10 / y > 1"));
        state.variables[fixture.slot("y")] = 0;
        EXPECT_EQ(0, fixture.run(fixture.model.firstGuard(), state));
        state.variables[fixture.slot("y")] = 2;
        EXPECT_EQ(1, fixture.run(fixture.model.firstGuard(), state));
    }
    {
        CodeFixture fixture(guard("y == 0 || 10 / y > 1"));
        state.variables[fixture.slot("y")] = 0;
        EXPECT_EQ(1, fixture.run(fixture.model.firstGuard(), state));
        state.variables[fixture.slot("y")] = 20;
        EXPECT_EQ(0, fixture.run(fixture.model.firstGuard(), state));
    }
}

TEST(ExpressionCode, PreIncrementLeavesTheVariablePostIncrementItsOldValue) {
    TestState state;
    CodeFixture fixture(update("++x, x++"));
    const Ardun::expression_t& comma = fixture.model.firstUpdate();
    Symbol* result = nullptr;
    fixture.code(comma[0], &result);
    EXPECT_EQ(fixture.model.global("x"), result);
    fixture.code(comma[1], &result);
    EXPECT_EQ(nullptr, result);

    state.variables[fixture.slot("x")] = 4;
    // The state carries over between the runs, which take the operands in reverse order: x++
    // leaves the old 4 and stores 5, then ++x stores 6 and leaves that.
    EXPECT_EQ(4, fixture.run(comma[1], state));
    EXPECT_EQ(5, state.variables[fixture.slot("x")]);
    EXPECT_EQ(6, fixture.run(comma[0], state));
    EXPECT_EQ(6, state.variables[fixture.slot("x")]);
}

TEST(ExpressionCode, ABooleanTargetStoresOneForAnyNonZeroValue) {
    TestState state;
    CodeFixture fixture(update("b = 5, y = 5"));
    fixture.run(fixture.model.firstUpdate(), state);
    EXPECT_EQ(1, state.variables[fixture.slot("b")]);
    EXPECT_EQ(5, state.variables[fixture.slot("y")]);
}

// When both branches are variables, the symbol reported is that of the first branch, z, although
// the code may pick x when it runs: with y = 0 the value is the 3 of x.
TEST(ExpressionCode, AConditionalLeavesAnAddressOnlyWhenBothBranchesAreVariables) {
    TestState state;
    CodeFixture fixture(update("x = (y > 0 ? z : 1), x = (y > 0 ? z : x), x = (y > 0 ? 2 : 1)"));
    const Ardun::expression_t& updates = fixture.model.firstUpdate();
    // Commas nest to the left, so updates[0][0], updates[0][1] and updates[1] are the three
    // assignments in order, and a further [1] takes the right side of each.
    const Ardun::expression_t variableOrConstant = updates[0][0][1];
    const Ardun::expression_t variableOrVariable = updates[0][1][1];
    const Ardun::expression_t constantOrConstant = updates[1][1];
    Symbol* result = nullptr;
    fixture.code(variableOrConstant, &result);
    EXPECT_EQ(nullptr, result);
    fixture.code(variableOrVariable, &result);
    EXPECT_EQ(fixture.model.global("z"), result);
    fixture.code(constantOrConstant, &result);
    EXPECT_EQ(nullptr, result);

    state.variables[fixture.slot("z")] = 7;
    state.variables[fixture.slot("x")] = 3;
    state.variables[fixture.slot("y")] = 1;
    EXPECT_EQ(7, fixture.run(variableOrConstant, state));
    EXPECT_EQ(7, fixture.run(variableOrVariable, state));
    EXPECT_EQ(2, fixture.run(constantOrConstant, state));
    state.variables[fixture.slot("y")] = 0;
    EXPECT_EQ(1, fixture.run(variableOrConstant, state));
    EXPECT_EQ(3, fixture.run(variableOrVariable, state));
    EXPECT_EQ(1, fixture.run(constantOrConstant, state));
}

// The two int members are compared by one instruction over two cells, with both addresses pushed
// and no loads. The folder has nothing to shorten here, so one listing fits both settings.
TEST(ExpressionCode, RecordEqualityIsOneCellwiseComparison) {
    CodeFixture fixture(guard("p == q"));
    EXPECT_EQ(
        (std::vector<std::string>{"push " + fixture.cell("p"), "push " + fixture.cell("q"), "compareN 2"}),
        fixture.code(fixture.model.firstGuard()));
}

TEST(ExpressionCode, AReceiveLeavesTheNegatedChannelNumber) {
    TestState state;
    CodeFixture fixture(Labels{{"synchronisation", "ch?"}});
    // The channel's number is asked from the system instead of being written into the test, so a
    // different numbering of channels does not break it.
    const int32_t channel =
        fixture.model.system->getVariable(fixture.model.global("ch")->getOffset())->evaluate(state);
    EXPECT_EQ(-channel, fixture.run(fixture.model.firstEdge().sync, state));
    // The number is known when compiling, so the folder reduces the load and the negation to one
    // push of the negative number.
    EXPECT_EQ(
        folded({"push " + std::to_string(-channel)}, {"push " + fixture.cell("ch"), "loadN 1", "uminus"}),
        fixture.code(fixture.model.firstEdge().sync));
}

TEST(ExpressionCode, DoubleInequalityComparesTheValues) {
    TestState state;
    CodeFixture fixture(guard("d != 1.5"));
    auto* d = fixture.model.system->getVariable(fixture.model.global("d")->getOffset());
    d->setDoubleValue(state, 1.5);
    EXPECT_EQ(0, fixture.run(fixture.model.firstGuard(), state));
    d->setDoubleValue(state, 2.0);
    EXPECT_EQ(1, fixture.run(fixture.model.firstGuard(), state));
}

// The second argument permits converting an integer that is not a constant. Without it the
// constant 3 still compiles, straight to a double, but the variable y raises a Bug; with it y is
// loaded and converted by int2Double.
TEST(ExpressionCode, DoubleValuesOfConstantsAndConvertedIntegers) {
    CodeFixture fixture(update("x = 3, x = y"));
    const Ardun::expression_t& updates = fixture.model.firstUpdate();
    const Ardun::expression_t three = updates[0][1];
    const Ardun::expression_t y = updates[1][1];
    int32_t start = fixture.model.program->currentAddress();
    fixture.model.compiler->compileDoubleValue(three, false);
    EXPECT_EQ((std::vector<std::string>{"doublePush 3"}), listCode(*fixture.model.program, start));
    EXPECT_EQ("$Cannot_build_expression",
              bugMessage([&] { fixture.model.compiler->compileDoubleValue(y, false); }));
    // The start is taken again so that the listing holds just what the next call appends, whatever
    // the refused attempt left in the program.
    start = fixture.model.program->currentAddress();
    fixture.model.compiler->compileDoubleValue(y, true);
    EXPECT_EQ(folded({"lid " + fixture.cell("y"), "int2Double"},
                     {"push " + fixture.cell("y"), "loadN 1", "int2Double"}),
              listCode(*fixture.model.program, start));
    EXPECT_TRUE(fixture.model.system->usesFloatingPoint);
}

TEST(ExpressionCode, FloatingPointArithmeticMarkNeedsTwoDoubleOperands) {
    {
        CodeFixture fixture(update("d = 2 * d"));
        const std::vector<std::string> code = fixture.code(fixture.model.firstUpdate());
        // The multiplication is shown to be a floating-point one first, so the mark being unset
        // below is due to the integer literal 2 and not to integer code. Writing 2.0 makes both
        // operands doubles and sets the mark.
        EXPECT_NE(code.end(), std::find(code.begin(), code.end(), "doubleMul"));
        EXPECT_FALSE(fixture.model.system->usesFPFunctions);
    }
    {
        CodeFixture fixture(update("d = 2.0 * d"));
        fixture.code(fixture.model.firstUpdate());
        EXPECT_TRUE(fixture.model.system->usesFPFunctions);
    }
}

TEST(ExpressionCode, PowerWithAnIntegerExponentUsesTheIntegerForm) {
    CodeFixture fixture(update("d = pow(d, 2), d = pow(d, d)"));
    const std::vector<std::string> integerPower = fixture.code(fixture.model.firstUpdate()[0][1]);
    const std::vector<std::string> doublePower = fixture.code(fixture.model.firstUpdate()[1][1]);
    // The operator follows its operands, so the last instruction tells which form of the power was
    // chosen.
    EXPECT_EQ("doubleInt", integerPower.back());
    EXPECT_EQ("doublePow", doublePower.back());
}

TEST(ExpressionCode, ClockAssignmentsCopyOrStore) {
    CodeFixture fixture(update("c = e, c = 0"));
    // Copying one clock to another also sets a mark on the system, while resetting to a constant
    // goes through the ordinary store, which the folder shortens to storeI.
    const std::vector<std::string> copy = fixture.code(fixture.model.firstUpdate()[0]);
    EXPECT_EQ("clockCopy", copy.back());
    EXPECT_TRUE(fixture.model.system->hasClockCopies);
    EXPECT_EQ(
        folded({"storeI " + fixture.cell("c") + " 0"}, {"push " + fixture.cell("c"), "push 0", "store"}),
        fixture.code(fixture.model.firstUpdate()[1]));
}

TEST(ExpressionCode, OperatorsComputeTheirValues) {
    // Each case starts with y = 3. Division drops the remainder, so 2 * y - 10 / y is 6 - 3 = 3;
    // the right shift keeps the sign, so -16 >> 2 is -4; and the xor joins 3 < 3, which is 0, with
    // 3 > 2, which is 1.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"x = 7 % 3", 1},
        {"x = 6 & 3", 2},
        {"x = 6 | 1", 7},
        {"x = 6 ^ 3", 5},
        {"x = 1 << 4", 16},
        {"x = -16 >> 2", -4},
        {"x = -y", -3},
        {"x = !y", 0},
        {"x = y >= 3", 1},
        {"x = y > 3", 0},
        {"x = y != 3", 0},
        {"x = y == 3", 1},
        {"x = y <= 2", 0},
        {"x = y < 4", 1},
        {"x = 5, x *= 3", 15},
        {"x = 5, x -= 7", -2},
        {"x = 5, x += 7", 12},
        {"x = 17, x /= 5", 3},
        {"x = 17, x %= 5", 2},
        {"x = 6, x &= 3", 2},
        {"x = 6, x |= 1", 7},
        {"x = 6, x ^= 3", 5},
        {"x = 1, x <<= 3", 8},
        {"x = 16, x >>= 2", 4},
        {"x = y > 2 ? 10 : 20", 10},
        {"x = y > 3 ? 10 : 20", 20},
        {"x = 2 * y - 10 / y", 3},
        {"x = (y < 3) xor (y > 2)", 1},
    };
    for (const auto& [update, expected] : cases) {
        TestState state;
        // The loop variable named update hides the helper of the same name, so the helper is
        // called with its namespace.
        CodeFixture fixture(compiler_testing::update(update));
        state.variables[fixture.slot("y")] = 3;
        fixture.run(fixture.model.firstUpdate(), state);
        EXPECT_EQ(expected, state.variables[fixture.slot("x")]) << update;
    }
}

// The clock and the bound are cut out of an update that is never run. A default expression stands
// for a missing clock or bound. In both folded listings the last number is twice the pushed bound,
// plus one where the final argument is 0: 2 * -4 = -8 and 2 * 0 + 1 = 1.
TEST(ExpressionCode, AClockConstraintPushesZeroForAMissingClockOrBound) {
    CodeFixture fixture(update("c = 0, d = 4"));
    const Ardun::expression_t clock = fixture.model.firstUpdate()[0][0];
    const Ardun::expression_t bound = fixture.model.firstUpdate()[1][1];
    const int32_t start = fixture.model.program->currentAddress();
    fixture.model.compiler->emitClockConstraint(clock, Ardun::expression_t(), bound, true, 1);
    fixture.model.compiler->emitClockConstraint(Ardun::expression_t(), clock, Ardun::expression_t(), true, 0);
    const std::string c = fixture.cell("c");
    EXPECT_EQ(folded({"cexpri 1 0 -8", "cexpri 0 1 1"},
                     {"push " + c, "loadN 1", "push 0", "push 4", "uminus", "cexpr 1", "push 0", "push " + c,
                      "loadN 1", "push 0", "cexpr 0"}),
              listCode(*fixture.model.program, start));
}

TEST(ExpressionCode, AProgramExpressionRunsItsUpdate) {
    TestState state;
    CodeFixture fixture(update("x = y + 1"));
    // The handle is compiled before y is set, so the 42 shows that the value is read from the
    // state at evaluation. Unlike with run, the test adds no halt of its own.
    const ExpressionHandle update =
        fixture.model.compiler->compileProgramExpression(fixture.model.firstUpdate());
    state.variables[fixture.slot("y")] = 41;
    update->evaluate(state);
    EXPECT_EQ(42, state.variables[fixture.slot("x")]);
}
