/*
 * Turns query text into expression trees, hands one node of each tree to the compiler and checks
 * the runtime objects that come back: MITL formulas, a foreach loop, and infimum and supremum
 * expressions. The progress measures compiled with the model are checked as well. A fixture
 * compiles one small system; its query() gives a type-checked tree, findKind() picks the node
 * inside it, and a build or compile call takes that node. Such calls can add static variables to
 * the same system, so a count has to be taken before the first of them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/mitl_formula.h"
#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

using Ardun::expression_t;

// The first node of the kind in the tree, depth first; empty when there is none.
expression_t findKind(const expression_t& expression, Ardun::nodekind_t kind) {
    // The kind is asked only of a non-empty node. An empty one is returned as it is, so a failed
    // search ends in an empty expression on both paths.
    if (expression.empty() || expression.getKind() == kind) return expression;
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        expression_t found = findKind(expression[i], kind);
        if (!found.empty()) return found;
    }
    return expression_t();
}

// The globals serve the queries: the integer n, the clock x, and the dynamic template D with its
// local w, reached as p.w. The system line starts only P. The test framework builds a new fixture
// for each test, so variables added by one test do not change the counts of another.
class QueryExpressionsTest : public ::testing::Test {
  protected:
    QueryExpressionsTest()
        : model(nta("dynamic D(int v); clock x; int[0,9] n; double d;",
                    templ("D", "int v", "int[0,9] w;", location("s") + init("s")) +
                        templ("P", "", "", location("a") + init("a")),
                    "system P; progress { n; n > 2 : 9 - n; }")) {}

    size_t variableCount() const { return model.system->getStaticVariables().size(); }

    CompiledSystem model;
};

TEST_F(QueryExpressionsTest, ABoundedUntilKeepsItsBoundsAsDoubles) {
    const expression_t formula = findKind(model.query("Pr (n > 1 U[2;5] x > 3)"), Ardun::MITL_UNTIL);
    ASSERT_FALSE(formula.empty());
    MitlHandle built = model.compiler->buildMitlFormula(formula);
    auto* until = dynamic_cast<MitlUntil*>(built.get());
    ASSERT_NE(nullptr, until);
    EXPECT_EQ(2.0, until->getLower());
    EXPECT_EQ(5.0, until->getUpper());
    auto* integral = dynamic_cast<MitlAtom*>(until->getLeft().get());
    auto* clockConstraint = dynamic_cast<MitlAtom*>(until->getRight().get());
    ASSERT_NE(nullptr, integral);
    ASSERT_NE(nullptr, clockConstraint);
    // The right side x > 3 reads a clock and becomes a ClockExpr; the left side n > 1 reads an
    // integer and must not.
    EXPECT_NE(nullptr, dynamic_cast<ClockExpr*>(clockConstraint->getExpression().get()));
    EXPECT_EQ(nullptr, dynamic_cast<ClockExpr*>(integral->getExpression().get()));
    EXPECT_EQ("(n > 1U[2;5]x > 3)", [&] {
        std::ostringstream out;
        out << *built;
        return out.str();
    }());
}

TEST_F(QueryExpressionsTest, ANodeThatIsNoFormulaIsAnInternalError) {
    EXPECT_THROW(model.compiler->buildMitlFormula(expression_t::createConstant(1)), Bug);
}

TEST_F(QueryExpressionsTest, EachForeachAndMitlQuantifierAddsOneVariable) {
    const size_t before = variableCount();
    const expression_t mitl =
        findKind(model.query("Pr exists {p : D} (p.w > 1 U[0;3] n > 1)"), Ardun::MITL_EXISTS_DYNAMIC);
    ASSERT_FALSE(mitl.empty());
    MitlHandle exists = model.compiler->buildMitlFormula(mitl);
    auto* quantifier = dynamic_cast<MitlExists*>(exists.get());
    ASSERT_NE(nullptr, quantifier);
    // D is the first template of the document and its only dynamic one, hence number 0.
    EXPECT_EQ(0, quantifier->getTemplateNumber());
    EXPECT_EQ("EXISTS", quantifier->getVariable()->getName());
    EXPECT_EQ(before + 1, variableCount());

    const expression_t foreach =
        findKind(model.query("simulate 1 [<=10] { foreach (p : D) (p.w) }"), Ardun::FOREACH_DYNAMIC);
    ASSERT_FALSE(foreach.empty());
    ExpressionHandle compiled = model.compiler->compileToExpression(foreach);
    auto* loop = dynamic_cast<ForeachExpr*>(compiled.get());
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ("p.w", loop->getText());
    EXPECT_EQ(0, loop->getDynamicTemplate());
    // The count still includes the EXISTS variable from above, so the foreach has added just one
    // of its own.
    EXPECT_EQ(before + 2, variableCount());
    EXPECT_EQ("FOREACH", model.system->getStaticVariables().back()->getName());
}

TEST_F(QueryExpressionsTest, SupremumAndInfimumKnowTheClocksTheyRead) {
    ExpressionHandle clockFree = model.compiler->compileInf(findKind(model.query("inf: n + 1"), Ardun::ADD));
    ASSERT_NE(nullptr, dynamic_cast<ClockInfExpr*>(clockFree.get()));
    EXPECT_TRUE(static_cast<ClockSupExpr&>(*clockFree).getClocks().empty());
    ExpressionHandle clock = model.compiler->compileSup(findKind(model.query("sup: x"), Ardun::IDENTIFIER));
    ASSERT_NE(nullptr, dynamic_cast<ClockSupExpr*>(clock.get()));
    // The only global clock, x, has index 1, not 0.
    EXPECT_EQ((Expression::IndexSet{1}), static_cast<ClockSupExpr&>(*clock).getClocks());
}

TEST_F(QueryExpressionsTest, ProgressMeasuresArePairsOfOptionalGuardAndMeasure) {
    const std::vector<System::ProgressMeasure>& measures = model.system->getProgressMeasures();
    ASSERT_EQ(2u, measures.size());
    // The measure "n" stands alone and has no guard, while "n > 2 : 9 - n" fills both parts.
    EXPECT_FALSE(measures[0].guard);
    EXPECT_TRUE(measures[0].measure);
    EXPECT_TRUE(measures[1].guard);
    EXPECT_TRUE(measures[1].measure);
}

}  // namespace
