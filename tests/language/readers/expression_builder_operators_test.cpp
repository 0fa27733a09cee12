/*
 * Runs scripts of builder calls against a small model and compares the expression left on top of
 * the stack with the expected tree text, type, span and error list. Operands are pushed first and
 * a later call replaces them with one tree, so the scripts read like postfix notation. The fixture
 * declares the names before a script uses them, and the derived fixture adds a template whose
 * members are reached through a process. Errors gather in the builder over a whole test, so a test
 * that expects none checks once at its end.
 */
#include "language/readers/expression_builder.h"

#include "language/model/system.h"
#include "support/model_declarations.h"
#include "support/scripted_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Globals: int[0,3] x, y; int a[4]; clock c; a function g(a, b) returning bool.
class ExpressionBuilderOperators : public ::testing::Test {
  protected:
    // The body runs after both members are built, so these names are added to a system the builder
    // already works on. They still resolve, because the lookup happens when a script calls exprId.
    ExpressionBuilderOperators() {
        declarations_t& global = system.getGlobals();
        declareVariable(system, global, "x", intRange(0, 3));
        declareVariable(system, global, "y", intRange(0, 3));
        // Element and index type are both int[0,3]; the four index values give the size of a.
        declareVariable(system, global, "a", type_t::createArray(intRange(0, 3), intRange(0, 3)));
        declareVariable(system, global, "c", type_t::createPrimitive(CLOCK));
        declareFunction(global, "g", type_t::createPrimitive(BOOL), {constInt(), constInt()}, {"a", "b"});
    }

    // Has to stay above run, which is constructed from it: members are initialised in the order of
    // their declaration.
    TimedAutomataSystem system;
    ScriptedBuilder<ExpressionBuilder> run{system};
};

// Each row pushes one leaf. The truth values are plain constants that print as 0 and 1, and "-"
// stands for an expression without a type.
TEST_F(ExpressionBuilderOperators, LiteralsAndLeaves) {
    const struct {
        ScriptedCall call;
        const char* tree;
        const char* type;
        position_t span;
    } cases[] = {
        {PUSH(exprFalse()), "0", "BOOL", position_t(3, 4)},
        {PUSH(exprTrue()), "1", "BOOL", position_t(3, 4)},
        {PUSH(exprNar(7)), "7", "INT", position_t(3, 4)},
        {PUSH(exprDouble(2.5)), "2.5", "DOUBLE", position_t(3, 4)},
        {PUSH(exprId("x")), "x", "RANGE(INT, 0, 3)", position_t(3, 4)},
        {PUSH(exprDeadlock()), "DEADLOCK", "CONSTRAINT", position_t(3, 4)},
        {PUSH(exprExit()), "EXIT", "VOID_TYPE", position_t(3, 4)},
        {PUSH(exprScenario("x")), "SCENARIO(x)", "-", position_t(3, 4)},
        {PUSH(exprScenario("nosuch")), "SCENARIO(?)", "-", position_t(3, 4)},
    };
    // The rows share one builder and nothing is popped, so the stack grows and only its top is
    // compared.
    for (const auto& c : cases) {
        run({STEP(0, 0, setCurrentSpan(3, 4)), c.call});
        EXPECT_EQ(c.tree, run.top()) << c.call.text;
        EXPECT_EQ(c.type, treeText(run.topExpression().getType())) << c.call.text;
        EXPECT_EQ(c.span, run.topExpression().getPosition()) << c.call.text;
    }
    // Looks at the child of the last row, so SCENARIO(?) must stay last. An unknown name gives
    // that child a default position, and, unlike exprId, exprScenario reports no error for it.
    EXPECT_EQ(position_t(), run.topExpression()[0].getPosition());
    EXPECT_TRUE(run.errors().empty());
}

// The placeholder still takes up one place on the stack, so a later operator finds as many
// operands as it needs.
TEST_F(ExpressionBuilderOperators, UnknownIdentifierLeavesAFalsePlaceholder) {
    run({PUSH(exprId("nosuch"))});
    EXPECT_EQ("0", run.top());
    EXPECT_EQ(std::vector<std::string>{"$Unknown_identifier: nosuch"}, run.errors());
}

// Each script builds on the operands x (int[0,3]), y, a (int[4]), and the last call makes the tree.
TEST_F(ExpressionBuilderOperators, OperatorsTakeTheirOperandsDeepestFirst) {
    // The operand pushed first becomes the first child: x, then y, then SUBTRACT gives SUBTRACT(x,
    // y). With true, exprTernary takes two operands and fills in the constant 1 as the first
    // child. exprCallBegin leaves the stack as it is, and exprCallEnd(2) takes the function and
    // two arguments, three in all.
    const struct {
        std::vector<ScriptedCall> script;
        const char* tree;
        // The expected type shows which operand it comes from: the left side for an assignment,
        // the second operand for INLINE_IF, the last for COMMA. Where the builder sets none, as
        // for POST_INCREMENT or for indexing the int x, the text is "-".
        const char* type;
    } cases[] = {
        {{PUSH(exprId("x")), REDUCE(1, exprUnary(NOT))}, "NOT(x)", "-"},
        {{PUSH(exprId("x")), REDUCE(1, exprUnary(SUBTRACT))}, "NEGATE(x)", "-"},
        {{PUSH(exprId("x")), REDUCE(1, exprPostIncrement())}, "POST_INCREMENT(x)", "-"},
        {{PUSH(exprId("x")), REDUCE(1, exprPreIncrement())}, "PRE_INCREMENT(x)", "RANGE(INT, 0, 3)"},
        {{PUSH(exprId("x")), REDUCE(1, exprPostDecrement())}, "POST_DECREMENT(x)", "-"},
        {{PUSH(exprId("x")), REDUCE(1, exprPreDecrement())}, "PRE_DECREMENT(x)", "RANGE(INT, 0, 3)"},
        {{PUSH(exprId("x")), PUSH(exprId("y")), REDUCE(2, exprBinary(SUBTRACT))}, "SUBTRACT(x, y)", "-"},
        {{PUSH(exprId("x")), PUSH(exprNar(1)), REDUCE(2, exprAssignment(ASSIGN_ADD))},
         "ASSIGN_ADD(x, 1)",
         "RANGE(INT, 0, 3)"},
        {{REDUCE(0, exprNary(LIST, 0))}, "LIST", "-"},
        {{PUSH(exprId("x")), PUSH(exprId("y")), REDUCE(2, exprNary(LIST, 2))}, "LIST(x, y)", "-"},
        {{PUSH(exprNar(2)), PUSH(exprId("x")), PUSH(exprId("y")),
          REDUCE(3, exprTernary(CONTROL_T_BOUNDED2, false))},
         "CONTROL_T_BOUNDED2(2, x, y)",
         "-"},
        {{PUSH(exprId("x")), PUSH(exprId("y")), REDUCE(2, exprTernary(CONTROL_T_BOUNDED2, true))},
         "CONTROL_T_BOUNDED2(1, x, y)",
         "-"},
        {{PUSH(exprTrue()), PUSH(exprId("x")), PUSH(exprNar(1)), REDUCE(3, exprInlineIf())},
         "INLINE_IF(1, x, 1)",
         "RANGE(INT, 0, 3)"},
        {{PUSH(exprNar(1)), PUSH(exprId("y")), REDUCE(2, exprComma())}, "COMMA(1, y)", "RANGE(INT, 0, 3)"},
        {{PUSH(exprId("a")), PUSH(exprNar(2)), REDUCE(2, exprArray())},
         "ARRAY_INDEX(a, 2)",
         "RANGE(INT, 0, 3)"},
        {{PUSH(exprId("x")), PUSH(exprNar(2)), REDUCE(2, exprArray())}, "ARRAY_INDEX(x, 2)", "-"},
        {{PUSH(exprId("x")), REDUCE(1, exprBuiltinFunction1(SQRT))}, "SQRT(x)", "-"},
        {{PUSH(exprId("x")), PUSH(exprNar(2)), REDUCE(2, exprBuiltinFunction2(POW))},
         "POW(x, 2)",
         "RANGE(INT, 0, 3)"},
        {{PUSH(exprId("g")), STEP(0, 0, exprCallBegin()), PUSH(exprNar(1)), PUSH(exprId("x")),
          REDUCE(3, exprCallEnd(2))},
         "CALL(g, 1, x)",
         "BOOL"},
    };
    for (const auto& c : cases) {
        // Set before the operands are pushed, so they and the finished tree are built under the
        // same span.
        run({STEP(0, 0, setCurrentSpan(8, 9))});
        run(c.script);
        EXPECT_EQ(c.tree, run.top()) << c.script.back().text;
        EXPECT_EQ(c.type, treeText(run.topExpression().getType())) << c.script.back().text;
        EXPECT_EQ(position_t(8, 9), run.topExpression().getPosition()) << c.script.back().text;
    }
    // Covers the row that indexes x as well: it gets no type, but no error is recorded either.
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(ExpressionBuilderOperators, UnaryPlusLeavesTheOperandAsItIs) {
    run({PUSH(exprId("x"))});
    // Held by value, because the next call works on the top of the stack. Unary SUBTRACT would
    // wrap the operand in NEGATE, while ADD has to hand back an equal expression.
    expression_t operand = run.topExpression();
    run({REDUCE(1, exprUnary(ADD))});
    EXPECT_TRUE(operand == run.topExpression());
}

// g has two parameters and gets one argument. The tree keeps what was passed and is not padded.
TEST_F(ExpressionBuilderOperators, CallWithTheWrongNumberOfArgumentsIsReportedAndStillBuilt) {
    run({PUSH(exprId("g")), PUSH(exprNar(1)), REDUCE(2, exprCallEnd(1))});
    EXPECT_EQ("CALL(g, 1)", run.top());
    EXPECT_EQ(std::vector<std::string>{"$Wrong_number_of_arguments"}, run.errors());
}

TEST_F(ExpressionBuilderOperators, CallingWhatIsNoFunctionGivesTheConstantZero) {
    // The 5 is a guard below the call. The call takes x, 1 and 2 and leaves one 0, so the depth of
    // 2 shows that it did not reach too far down.
    run({PUSH(exprNar(5)), PUSH(exprId("x")), PUSH(exprNar(1)), PUSH(exprNar(2)), REDUCE(3, exprCallEnd(2))});
    EXPECT_EQ("0", run.top());
    EXPECT_EQ(2u, run.depth());
    EXPECT_EQ(std::vector<std::string>{"$Function_expected"}, run.errors());
}

TEST_F(ExpressionBuilderOperators, MemberOfAStructTakesTheStructsPrefixes) {
    // The order of the fields gives the number in the tree: a is DOT#0 and b is DOT#1.
    type_t fields = type_t::createRecord({intRange(0, 3), type_t::createPrimitive(BOOL)}, {"a", "b"});
    declareVariable(system, system.getGlobals(), "s", fields);
    declareVariable(system, system.getGlobals(), "k", type_t::createPrefix(fields, CONSTANT));
    run({PUSH(exprId("s")), REDUCE(1, exprDot("b"))});
    EXPECT_EQ("DOT#1(s)", run.top());
    EXPECT_EQ("BOOL", treeText(run.topExpression().getType()));
    // k is the same record under a CONSTANT prefix, and the prefix has to reappear on the type of
    // the selected field.
    run({PUSH(exprId("k")), REDUCE(1, exprDot("a"))});
    EXPECT_EQ("DOT#0(k)", run.top());
    EXPECT_EQ("CONSTANT(RANGE(INT, 0, 3))", treeText(run.topExpression().getType()));
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(ExpressionBuilderOperators, MissingMembersAndNonStructuresAreReportedWithTheExpressionsText) {
    declareVariable(system, system.getGlobals(), "s",
                    type_t::createRecord({intRange(0, 3), type_t::createPrimitive(BOOL)}, {"a", "b"}));
    // The name x is looked up among the fields of s, so the global x does not help. The structure
    // itself stays on top in place of the member.
    run({PUSH(exprId("s")), REDUCE(1, exprDot("x"))});
    EXPECT_EQ("s", run.top());
    // The text of an assignment is printed with the old ":=".
    run({PUSH(exprId("x")), PUSH(exprNar(1)), REDUCE(2, exprAssignment(ASSIGN)), REDUCE(1, exprDot("f"))});
    EXPECT_EQ("ASSIGN(x, 1)", run.top());
    EXPECT_EQ((std::vector<std::string>{"s $has_no_member_named x", "x := 1 $is_not_a_structure"}),
              run.errors());
}

// Template T(const int a, const int b) declares int[0,a] v, a scalar set of size b and a location l.
class ProcessMembers : public ExpressionBuilderOperators {
  protected:
    // Parameters, variables and the location count as members in the order in which they are
    // added: a and b are 0 and 1, v is 2, s is 3 and l is 4. The tests compare these numbers, so a
    // new member belongs at the end.
    ProcessMembers() {
        templ = system.addTemplate("T", constIntParameters({"a", "b"}), true, "", "");
        // With the template's frame on top, exprId("b") finds the parameter. Frame and current
        // template are both put back below, so that the tests' own scripts start from the global
        // scope.
        run.builder.pushFrame(templ->frame);
        run.builder.currentTemplate = templ;
        run({PUSH(exprId("b")), STEP(-1, 1, typeScalar(0))});
        // Copied before typePop takes the type off the stack again.
        type_t scalar = run.topType();
        run({STEP(0, -1, typePop())});
        run.builder.currentTemplate = nullptr;
        run.builder.popFrame();

        ident_t a = templ->parameters[0];
        // The upper bound is the parameter a itself and not a number, which lets the tests see an
        // argument put in its place.
        declareVariable(system, *templ, "v",
                        intRange(expression_t::createConstant(0), expression_t::createIdentifier(a)));
        declareVariable(system, *templ, "s", scalar);
        templ->addLocation("l", expression_t(), expression_t());
    }

    // Points to the template that addTemplate returned. A test has to add a process made from it
    // before a script can name that process.
    template_t* templ;
};

TEST_F(ProcessMembers, AProcessSeesItsTemplatesMembersWithItsOwnArgumentsAndName) {
    // Binds a to 2 and b to 5. Thus v, declared as int[0,a], is seen as int[0,2] through p.
    instance_t* instance = system.addInstance(
        "p", *templ, scope_t::create(), {expression_t::createConstant(2), expression_t::createConstant(5)});
    system.addProcess(*instance);

    run({PUSH(exprId("p")), REDUCE(1, exprDot("v"))});
    EXPECT_EQ("DOT#2(p)", run.top());
    EXPECT_EQ("RANGE(INT, 0, 2)", treeText(run.topExpression().getType()));
    run({PUSH(exprId("p")), REDUCE(1, exprDot("s"))});
    // The label starts with p:: instead of T::, and the size shows b replaced by 5. The bound
    // stays the tree SUBTRACT(5, 1) and is not worked out to 4.
    EXPECT_EQ("LABEL(p::=LABEL(#scalarset0=RANGE(SCALAR, 0, SUBTRACT(5, 1))))",
              treeText(run.topExpression().getType()));
    run({PUSH(exprId("p")), REDUCE(1, exprDot("l"))});
    EXPECT_EQ("DOT#4(p)", run.top());
    // As an expression the location is a BOOL, although the process type lists it as LOCATION.
    EXPECT_EQ("BOOL", treeText(run.topExpression().getType()));
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(ProcessMembers, CallingAProcessSetIndexesOneDimensionPerOpenParameter) {
    // The template is added without arguments, so both parameters stay open and T stands for a set
    // of processes with two dimensions.
    system.addProcess(*templ);
    run({STEP(0, 0, setCurrentSpan(10, 16)), PUSH(exprId("T")), PUSH(exprNar(1)), PUSH(exprNar(2)),
         REDUCE(3, exprCallEnd(2))});
    // The first argument makes the inner index, so a is bound to 1 and b to 2.
    EXPECT_EQ("ARRAY_INDEX(ARRAY_INDEX(T, 1), 2)", run.top());
    const expression_t& outer = run.topExpression();
    EXPECT_EQ("PROCESS", kindName(outer.getType().getKind()));
    EXPECT_EQ(position_t(10, 16), outer.getPosition());
    // outer[0][0] is T below both indexes. Its type still has a and b in the ranges, as no
    // argument has been put in.
    EXPECT_EQ(
        "ARRAY_INDEX(ARRAY_INDEX(PROCESS(a=CONSTANT(INT), b=CONSTANT(INT), v=RANGE(INT, 0, a), "
        "s=LABEL(T::=LABEL(#scalarset0=RANGE(SCALAR, 0, SUBTRACT(b, 1)))), l=LOCATION), CONSTANT(INT)), "
        "CONSTANT(INT))",
        treeText(outer[0][0].getType()));
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(ProcessMembers, CallingAProcessSetWithTooManyArgumentsStopsAtItsDimensions) {
    system.addProcess(*templ);
    // The third index is still built, but after two the type is already a single process, so the
    // outermost expression has no type.
    run({PUSH(exprId("T")), PUSH(exprNar(1)), PUSH(exprNar(2)), PUSH(exprNar(3)), REDUCE(4, exprCallEnd(3))});
    EXPECT_EQ("ARRAY_INDEX(ARRAY_INDEX(ARRAY_INDEX(T, 1), 2), 3)", run.top());
    EXPECT_EQ("-", treeText(run.topExpression().getType()));
    EXPECT_EQ("PROCESS", kindName(run.topExpression()[0].getType().getKind()));
    EXPECT_EQ(std::vector<std::string>{"$Wrong_number_of_arguments"}, run.errors());
}

}  // namespace
}  // namespace Ardun::testing
