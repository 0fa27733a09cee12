// Shared operations on front-end expressions: substitution, clock terms of a constraint, the clock
// part of a guard; and constant run-time expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "compiler/expression_utilities.h"
#include "support/compiled_model.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Gives an absent expression a printable form, so that a missing term can be compared as text like
// any other.
std::string text(const Ardun::expression_t& expression) {
    return expression.empty() ? "(empty)" : expression.toString();
}

}  // namespace

// Substitution builds a new tree: the edge's assignment must still read x = i + y * i after i
// became 2 in the result, so one source expression can serve for several values of the same
// symbol.
TEST(ExpressionUtilities, SubstitutionCopiesAndLeavesTheInputAlone) {
    CompiledModel model(document(
        "int x; int y;", process("P", "", {{"select", "i : int[0,3]"}, {"assignment", "x = i + y * i"}}),
        "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const Ardun::edge_t& edge = model.firstEdge();
    const Ardun::expression_t substituted = substituteSymbol(edge.assign, edge.select[0], 2);
    EXPECT_EQ("x = 2 + y * 2", substituted.toString());
    EXPECT_EQ("x = i + y * i", edge.assign.toString());
    // The symbol is already gone from the copy, so a second substitution, with 3, finds nothing to
    // replace and must give an equal expression.
    const Ardun::expression_t untouched = substituteSymbol(substituted, edge.select[0], 3);
    EXPECT_TRUE(untouched.equal(substituted));
    // An empty expression is accepted and stays empty.
    EXPECT_TRUE(substituteSymbol(Ardun::expression_t(), edge.select[0], 1).empty());
}

TEST(ExpressionUtilities, ClockTermsOfADifferenceConstraint) {
    CompiledModel model(
        document("clock x; clock y;", process("P", "", guard("(x - y) + 3 - 2 <= 0")), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // Child 0 is the left side of the comparison, (x - y) + 3 - 2, without the <= 0.
    const Ardun::expression_t side = model.firstGuard()[0];
    ClockTerms terms;
    // The last argument says whether the terms are taken negated. The constants are gathered as an
    // expression and are not folded, hence 3 - 2 and not 1.
    collectClockTerms(terms, side, false);
    EXPECT_EQ("x", text(terms.plusClock));
    EXPECT_EQ("y", text(terms.minusClock));
    EXPECT_EQ("3 - 2", text(terms.bound));
    ClockTerms negated;
    // Negating x - y + 3 - 2 swaps the two clocks and turns the sign of each constant, which gives
    // y - x with -3 + 2.
    collectClockTerms(negated, side, true);
    EXPECT_EQ("y", text(negated.plusClock));
    EXPECT_EQ("x", text(negated.minusClock));
    EXPECT_EQ("-3 + 2", text(negated.bound));
}

TEST(ExpressionUtilities, TheClockPartOfAGuard) {
    CompiledModel model(document(
        "clock x; clock y; int n;",
        process("P", "", guard("x < 5 && n > 0 && y >= 2")) + process("Q", "", guard("n > 0 && n < 3")),
        "system P, Q;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // The integer conjunct n > 0 drops out of the middle, and the clock conjuncts around it are
    // joined in their old order.
    EXPECT_EQ("x < 5 && y >= 2", text(extractClockGuard(model.firstGuard())));
    // Q is the last template. None of its conjuncts has a clock, so the result is an empty
    // expression and not a constant true.
    EXPECT_EQ("(empty)", text(extractClockGuard(model.parsed.templates.back().edges.front().guard)));
}

TEST(ExpressionUtilities, ClockReferencesAndRealValuedExpressions) {
    CompiledModel model(document("clock x; clock y[2]; double d; int n;",
                                 process("P", "", update("d = x, d = y[1], d = d, d = n")), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const Ardun::expression_t& updates = model.firstUpdate();
    // The comma operator nests to the left, as ((d = x, d = y[1]), d = d), d = n. Three steps down
    // child 0 therefore reach the first assignment, whose child 1 is its right side.
    const Ardun::expression_t x = updates[0][0][0][1];
    const Ardun::expression_t element = updates[0][0][1][1];
    const Ardun::expression_t d = updates[0][1][1];
    const Ardun::expression_t n = updates[1][1];
    EXPECT_TRUE(isClockReference(x));
    EXPECT_TRUE(isClockReference(element));
    EXPECT_FALSE(isClockReference(d));
    // Clocks, alone or as array elements, do not count as real-valued here; of the four operands
    // only the double does.
    EXPECT_FALSE(isRealValued(x));
    EXPECT_FALSE(isRealValued(element));
    EXPECT_TRUE(isRealValued(d));
    EXPECT_FALSE(isRealValued(n));
}

TEST(ExpressionUtilities, MakeConstantAppendsItsCodeEachTime) {
    CompiledModel model(document("int n;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const size_t before = model.program->getCode().size();
    const ExpressionHandle first = model.compiler->makeConstant(0);
    const ExpressionHandle second = model.compiler->makeConstant(0);
    // Each constant adds three cells of code, so two of them add 6 although their values are
    // equal: the code of the first is not reused.
    EXPECT_EQ(before + 6, model.program->getCode().size());
    ConstantState noValues;
    EXPECT_EQ(0, first->evaluate(noValues));
    EXPECT_EQ(0, second->evaluate(noValues));
    EXPECT_EQ(7, model.compiler->makeConstant(7)->evaluate(noValues));
}

// What a run can follow through its delays, and what it must sample: comparisons that split into
// clock constraints against clocks read inside arithmetic, at any depth of the formula.
TEST(ExpressionUtilities, ClocksReadThroughValuesOutsideClockConstraints) {
    LoadedModel model(
        nta("clock x, y; int n; double d;", templ("P", "", "", location("a") + init("a")), "system P;"));
    struct Case {
        const char* formula;
        bool throughValues;
    };
    // An added constant still leaves a clock constraint, as in x < y + 0.5, and so does a bound
    // that depends on a quantified i. A scaled clock does not: in x - y + 0.5 > 2 * y the left
    // side alone would split, but 2 * y makes the whole formula count.
    const Case cases[] = {
        {"x >= 2.5", false},
        {"x - y > 1.5 && n > 0", false},
        {"!(x == 2.5) || x != y", false},
        {"forall (i : int[0,1]) x >= 2.5 + i", false},
        {"n > 0 && d > 1.5", false},
        {"deadlock || n == 1", false},
        {"x + 0.5 >= 3", false},
        {"sqrt(x) > 1", true},
        {"n > 0 && x * 2 > 5", true},
        {"x >= 2.5 && !(fabs(y - 5) < 0.25)", true},
        {"exists (i : int[0,1]) sqrt(x) > i", true},
        {"x < y + 0.5", false},
        {"x - y + 0.5 > 2 * y", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.formula);
        // The path quantifier is the root of the property, so its child 0 is the formula under
        // test.
        const Ardun::expression_t property = model.query(std::string("E<> ") + test.formula);
        EXPECT_EQ(test.throughValues, readsClockThroughValues(property[0]));
    }
}
