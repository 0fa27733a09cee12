/*
 * Runs scripts that open a quantifier, build its body and close it, and compares the tree, the
 * types, the errors and the number of open frames. The begin call opens a scope holding the bound
 * variable, and the end call closes it and wraps the body, so the two must come in pairs. Classic
 * quantifiers take a type from the type stack, while dynamic ones range over a dynamic template
 * whose name is pushed as an expression beforehand. The last test covers the other expressions on
 * dynamic templates.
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

// Globals: int[0,3] x; a dynamic template D() declaring int[0,9] z and a location run.
class Quantifiers : public ::testing::Test {
  protected:
    // D gets an empty parameter scope. Its variable and its location give the tests one member of
    // each kind to select through a process variable.
    Quantifiers() {
        declareVariable(system, system.getGlobals(), "x", intRange(0, 3));
        template_t* dynamic = system.addDynamicTemplate("D", scope_t::create());
        declareVariable(system, *dynamic, "z", intRange(0, 9));
        dynamic->addLocation("run", expression_t(), expression_t());
    }

    TimedAutomataSystem system;
    ScriptedBuilder<ExpressionBuilder> run{system};
};

TEST_F(Quantifiers, ClassicQuantifiersBindAConstantVariableInTheirOwnScope) {
    const struct {
        ScriptedCall begin;
        ScriptedCall end;
        const char* tree;
    } cases[] = {
        {STEP(0, -1, exprForAllBegin("i")), REDUCE(1, exprForAllEnd("i")), "FORALL(i, LESS(i, x))"},
        {STEP(0, -1, exprExistsBegin("i")), REDUCE(1, exprExistsEnd("i")), "EXISTS(i, LESS(i, x))"},
        {STEP(0, -1, exprSumBegin("i")), REDUCE(1, exprSumEnd("i")), "SUM(i, LESS(i, x))"},
    };
    for (const auto& c : cases) {
        // The constants 0 and 3 become the type int[0,3], which the begin call takes for i. Naming
        // i again in the next row works because the previous scope has been closed.
        run({PUSH(exprNar(0)), PUSH(exprNar(3)), STEP(-2, 1, typeBoundedInt(0)), c.begin});
        // The global frame and that of the quantifier.
        EXPECT_EQ(2u, run.builder.frames.size()) << c.begin.text;
        run({PUSH(exprId("i")), PUSH(exprId("x")), REDUCE(2, exprBinary(LESS)), c.end});
        EXPECT_EQ(c.tree, run.top()) << c.end.text;
        // Child 0 is the bound variable. The type was built without a prefix, so CONSTANT was
        // added by the quantifier.
        EXPECT_EQ("CONSTANT(RANGE(INT, 0, 3))", treeText(run.topExpression()[0].getType())) << c.end.text;
        EXPECT_EQ(1u, run.builder.frames.size()) << c.end.text;
    }
    // Has to come before the lookup below, which adds an error to the same list.
    EXPECT_TRUE(run.errors().empty());

    // The variable is gone with its scope.
    run({PUSH(exprId("i"))});
    EXPECT_EQ(std::vector<std::string>{"$Unknown_identifier: i"}, run.errors());
}

TEST_F(Quantifiers, QuantifierOverAConstantTypeKeepsItsOnePrefix) {
    // The argument 1 makes the range const from the start, and the quantifier must not wrap it a
    // second time.
    run({PUSH(exprNar(0)), PUSH(exprNar(3)), STEP(-2, 1, typeBoundedInt(1)),
         STEP(0, -1, exprForAllBegin("i")), PUSH(exprId("i")), REDUCE(1, exprForAllEnd("i"))});
    EXPECT_EQ("CONSTANT(RANGE(INT, 0, 3))", treeText(run.topExpression()[0].getType()));
}

// The error does not stop the begin call from opening its scope, so the body still finds b and the
// end call has a frame to close.
TEST_F(Quantifiers, QuantifierOverBoolIsReportedAndStillBuilt) {
    run({TYPE(typeBool(0)), STEP(0, -1, exprForAllBegin("b")), PUSH(exprId("b")),
         REDUCE(1, exprForAllEnd("b"))});
    EXPECT_EQ("FORALL(b, b)", run.top());
    EXPECT_EQ("CONSTANT(BOOL)", treeText(run.topExpression()[0].getType()));
    EXPECT_EQ(std::vector<std::string>{"$Quantifier_must_range_over_integer_or_scalar_set"}, run.errors());
    EXPECT_EQ(1u, run.builder.frames.size());
}

// The reader reports the template's name before the begin; the body may select members of the
// quantified process.
TEST_F(Quantifiers, DynamicQuantifiersRangeOverTheLiveInstancesOfATemplate) {
    // The end calls take two expressions, the template pushed before the begin and the body. The
    // tree has three children, as the bound variable is put in front.
    const struct {
        ScriptedCall begin;
        ScriptedCall end;
        const char* kind;
        const char* type;
    } cases[] = {
        {STEP(0, 0, exprForAllDynamicBegin("d", "D")), REDUCE(2, exprForAllDynamicEnd()), "FORALL_DYNAMIC",
         "BOOL"},
        {STEP(0, 0, exprExistsAllDynamicBegin("d", "D")), REDUCE(2, exprExistsAllDynamicEnd()),
         "EXISTS_DYNAMIC", "BOOL"},
        {STEP(0, 0, exprSumDynamicBegin("d", "D")), REDUCE(2, exprSumDynamicEnd()), "SUM_DYNAMIC", "DOUBLE"},
        {STEP(0, 0, exprForeachDynamicBegin("d", "D")), REDUCE(2, exprForeachDynamicEnd()), "FOREACH_DYNAMIC",
         "INT"},
        {STEP(0, 0, exprMITLDynamicForAllBegin("d", "D")), REDUCE(2, exprMITLDynamicForAllEnd()),
         "MITL_FORALL_DYNAMIC", "BOOL"},
        {STEP(0, 0, exprMITLDynamicExistsBegin("d", "D")), REDUCE(2, exprMITLDynamicExistsEnd()),
         "MITL_EXISTS_DYNAMIC", "BOOL"},
    };
    for (const auto& c : cases) {
        run({PUSH(exprId("D")), c.begin, PUSH(exprId("d")), REDUCE(1, exprDot("z")), c.end});
        // Selecting z from d gives PROCESS_MEMBER with the member first and the process second,
        // unlike the numbered DOT used for ordinary processes.
        EXPECT_EQ(std::string(c.kind) + "(d, D, PROCESS_MEMBER(z, d))", run.top()) << c.end.text;
        EXPECT_EQ(c.type, treeText(run.topExpression().getType())) << c.end.text;
        EXPECT_EQ("PROCESSVAR", treeText(run.topExpression()[0].getType())) << c.end.text;
        EXPECT_EQ(1u, run.builder.frames.size()) << c.end.text;
    }
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(Quantifiers, MembersOfADynamicProcessVariable) {
    // The quantifier is left open on purpose, so that the later scripts of this test can still
    // name d.
    run({PUSH(exprId("D")), STEP(0, 0, exprForAllDynamicBegin("d", "D")), PUSH(exprId("d")),
         REDUCE(1, exprDot("z"))});
    EXPECT_EQ("RANGE(INT, 0, 9)", treeText(run.topExpression().getType()));
    run({PUSH(exprId("d")), REDUCE(1, exprDot("run"))});
    EXPECT_EQ("PROCESS_MEMBER(run, d)", run.top());
    EXPECT_EQ("BOOL", treeText(run.topExpression().getType()));
    run({PUSH(exprId("d")), REDUCE(1, exprDot("nosuch"))});
    // A missing member leaves the constant 0 in place of the process, so the stack keeps its
    // depth.
    EXPECT_EQ("0", run.top());
    EXPECT_EQ(std::vector<std::string>{"$Unknown_identifier: nosuch"}, run.errors());
    // Still the global frame and that of the open quantifier: selecting a member leaves no extra
    // frame behind, even when it fails.
    EXPECT_EQ(2u, run.builder.frames.size());
}

// The forall, exists and foreach forms share the word "foreach" in their message; the sum and the
// two MITL forms have their own.
TEST_F(Quantifiers, DynamicQuantifierOverAnUnknownTemplateNamesTheFormItWasUsedIn) {
    const struct {
        ScriptedCall begin;
        ScriptedCall end;
        const char* message;
    } cases[] = {
        {STEP(0, 0, exprForAllDynamicBegin("d", "Q")), REDUCE(2, exprForAllDynamicEnd()),
         "Unknown template Q used in foreach"},
        {STEP(0, 0, exprExistsAllDynamicBegin("d", "Q")), REDUCE(2, exprExistsAllDynamicEnd()),
         "Unknown template Q used in foreach"},
        {STEP(0, 0, exprForeachDynamicBegin("d", "Q")), REDUCE(2, exprForeachDynamicEnd()),
         "Unknown template Q used in foreach"},
        {STEP(0, 0, exprSumDynamicBegin("d", "Q")), REDUCE(2, exprSumDynamicEnd()),
         "Unknown template Q used in sum"},
        {STEP(0, 0, exprMITLDynamicForAllBegin("d", "Q")), REDUCE(2, exprMITLDynamicForAllEnd()),
         "Unknown template Q used in forall"},
        {STEP(0, 0, exprMITLDynamicExistsBegin("d", "Q")), REDUCE(2, exprMITLDynamicExistsEnd()),
         "Unknown template Q used in exists"},
    };
    for (const auto& c : cases) {
        // Errors add up in a builder, so each row needs a new one for its list to hold just its
        // own three.
        TimedAutomataSystem fresh;
        ScriptedBuilder<ExpressionBuilder> script(fresh);
        // A member of a variable bound to no template resolves to nothing.
        script({PUSH(exprId("Q")), c.begin, PUSH(exprId("d")), REDUCE(1, exprDot("z")), c.end});
        // In the order of the calls: the name Q pushed as an expression, the begin call that finds
        // no template, then the member of d.
        EXPECT_EQ((std::vector<std::string>{"$Unknown_identifier: Q", c.message, "$Unknown_identifier: z"}),
                  script.errors())
            << c.begin.text;
        EXPECT_EQ(1u, script.builder.frames.size()) << c.end.text;
        // In spite of three errors the script ends balanced, with the global frame and one
        // finished expression.
        EXPECT_EQ(1u, script.depth()) << c.end.text;
    }
}

TEST_F(Quantifiers, DynamicTemplateExpressions) {
    // exprSpawn(2) takes the template and two arguments, three expressions in all.
    run({STEP(0, 0, setCurrentSpan(2, 8)), PUSH(exprId("D")), PUSH(exprNar(1)), PUSH(exprId("x")),
         REDUCE(3, exprSpawn(2))});
    EXPECT_EQ("SPAWN(D, 1, x)", run.top());
    EXPECT_EQ("INSTANCE", treeText(run.topExpression().getType()));
    run({PUSH(exprId("D")), REDUCE(1, exprNumOf())});
    EXPECT_EQ("NUMOF(D)", run.top());
    EXPECT_EQ("INT", treeText(run.topExpression().getType()));
    // The type carries a position of its own, taken from the span set at the start of the test,
    // which is still current here.
    EXPECT_EQ(position_t(2, 8), run.topExpression().getType().getPosition());
    // The member is pushed first and the process second, the same order as in the resulting tree.
    run({PUSH(exprId("x")), PUSH(exprId("D")), REDUCE(2, exprDynamicProcessExpr())});
    EXPECT_EQ("PROCESS_MEMBER(x, D)", run.top());
    EXPECT_EQ("BOOL", treeText(run.topExpression().getType()));
}

}  // namespace
}  // namespace Ardun::testing
