/*
 * Feeds the expression builder scripted runs of query operations (MITL formulas, probability
 * queries, expected values, simulations, scenario bounds) and compares the tree left on its stack,
 * printed as text. Operands are pushed first and the operation under test then folds them into one
 * node, so the push order is part of what is checked. The fixture declares the globals that the
 * scripts refer to by name, and the builders of one test share that system. Tests that look at
 * positions, types, errors or leftover operands keep their own builder, because expectTree
 * discards the one it runs.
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

// Globals: int[0,9] x, e; bool p, q; clock c.
class Queries : public ::testing::Test {
  protected:
    Queries() {
        // Has to be a reference, so that the variables land in the system's own global scope,
        // where the scripts' identifiers are looked up.
        declarations_t& global = system.getGlobals();
        declareVariable(system, global, "x", intRange(0, 9));
        declareVariable(system, global, "e", intRange(0, 9));
        declareVariable(system, global, "p", type_t::createPrimitive(BOOL));
        declareVariable(system, global, "q", type_t::createPrimitive(BOOL));
        declareVariable(system, global, "c", type_t::createPrimitive(CLOCK));
    }

    // Checks the tree, that the script left exactly one entry and that nothing was reported.
    void expectTree(const std::vector<ScriptedCall>& script, const std::string& tree) {
        // Each script gets a new builder, otherwise entries left by an earlier script would count
        // towards the depth.
        ScriptedBuilder<ExpressionBuilder> run(system);
        run(script);
        // The last call's text labels a failure, so a script must hold at least one call.
        EXPECT_EQ(tree, run.top()) << script.back().text;
        // A matching top is not enough: an operation that took one operand too few would leave it
        // underneath, giving depth 2.
        EXPECT_EQ(1u, run.depth()) << script.back().text;
        EXPECT_TRUE(run.errors().empty()) << script.back().text;
    }

    // Googletest builds a new fixture for each test, so the observer that one test declares here
    // is not seen by the test that expects none.
    TimedAutomataSystem system;
};

TEST_F(Queries, MitlFormulas) {
    // Called without bounds, exprMitlUntil takes one operand and wraps it as the whole formula;
    // with two bounds it joins two operands.
    expectTree({PUSH(exprId("p")), REDUCE(1, exprMitlAtom()), REDUCE(1, exprMitlUntil())},
               "MITL_FORMULA(MITL_ATOM(p))");
    // The bounds are call arguments, not stack entries, and are stored between the two operands.
    expectTree({PUSH(exprId("p")), PUSH(exprId("q")), REDUCE(2, exprMitlUntil(2, 5))},
               "MITL_UNTIL(p, 2, 5, q)");
    expectTree({PUSH(exprId("p")), PUSH(exprId("q")), REDUCE(2, exprMitlRelease(0, 7))},
               "MITL_RELEASE(p, 0, 7, q)");
    expectTree({PUSH(exprId("p")), PUSH(exprId("q")), REDUCE(2, exprMitlDisj())}, "MITL_OR(p, q)");
    expectTree({PUSH(exprId("p")), PUSH(exprId("q")), REDUCE(2, exprMitlConj())}, "MITL_AND(p, q)");
    expectTree({PUSH(exprId("p")), REDUCE(1, exprMitlNext())}, "MITL_NEXT(p)");
    // Diamond has no node of its own: it becomes "true until p" with the same bounds, the constant
    // 1 standing for true. Box is the dual, "false release p", hence the constant 0 in the next
    // case.
    expectTree({PUSH(exprId("p")), REDUCE(1, exprMitlDiamond(2, 5))}, "MITL_UNTIL(MITL_ATOM(1), 2, 5, p)");
    expectTree({PUSH(exprId("p")), REDUCE(1, exprMitlBox(2, 5))}, "MITL_RELEASE(MITL_ATOM(0), 2, 5, p)");
}

TEST_F(Queries, RewrittenMitlFormulasKeepTheCurrentSpanOnTheOuterNodeOnly) {
    ScriptedBuilder<ExpressionBuilder> run(system);
    // The span is set before the operand is pushed, so it is current during the rewrite as well.
    run({STEP(0, 0, setCurrentSpan(4, 12)), PUSH(exprId("p")), REDUCE(1, exprMitlDiamond(2, 5))});
    const expression_t& until = run.topExpression();
    EXPECT_EQ(position_t(4, 12), until.getPosition());
    // The atom and its constant 1 are made up by the rewrite and match no text, so they keep the
    // default position.
    EXPECT_EQ(position_t(), until[0].getPosition());
    EXPECT_EQ(position_t(), until[0][0].getPosition());
    // Child 1 is the lower bound 2, not the operand p, which is child 3.
    EXPECT_EQ(position_t(), until[1].getPosition());
}

// Every stored comparison reads "at least"; an "at most" is kept as the dual path form with the
// negated formula and the complementary probability.
TEST_F(Queries, ProbabilityComparedWithAConstant) {
    // At most 0.25 for reaching p means at least 1 - 0.25 = 0.75 for staying in NOT(p), so
    // LESS_EQUAL swaps DIAMOND and BOX while GREATER_EQUAL changes nothing. The first argument, 0
    // or 1, is copied to the first child.
    const struct {
        ScriptedCall call;
        const char* tree;
    } cases[] = {
        {REDUCE(2, exprProbaQualitative(1, DIAMOND, LESS_EQUAL, 0.25)), "PROBA_BOX_CMP(1, 10, NOT(p), 0.75)"},
        {REDUCE(2, exprProbaQualitative(1, BOX, LESS_EQUAL, 0.25)), "PROBA_DIAMOND_CMP(1, 10, NOT(p), 0.75)"},
        {REDUCE(2, exprProbaQualitative(0, DIAMOND, GREATER_EQUAL, 0.25)),
         "PROBA_DIAMOND_CMP(0, 10, p, 0.25)"},
        {REDUCE(2, exprProbaQualitative(1, BOX, GREATER_EQUAL, 0.25)), "PROBA_BOX_CMP(1, 10, p, 0.25)"},
    };
    // Every case shares the bound 10 and the formula p, pushed in that order.
    for (const auto& c : cases)
        expectTree({PUSH(exprNar(10)), PUSH(exprId("p")), c.call}, c.tree);

    // Pr[<=10](<> x > 5) <= 0.25
    expectTree({PUSH(exprNar(10)), PUSH(exprId("x")), PUSH(exprNar(5)), REDUCE(2, exprBinary(GREATER)),
                REDUCE(2, exprProbaQualitative(1, DIAMOND, LESS_EQUAL, 0.25))},
               "PROBA_BOX_CMP(1, 10, NOT(GREATER(x, 5)), 0.75)");
    // A clock bound lies below the other operands.
    expectTree({PUSH(exprId("c")), PUSH(exprNar(10)), PUSH(exprId("p")),
                REDUCE(3, exprProbaQualitative(2, DIAMOND, GREATER_EQUAL, 0.5))},
               "PROBA_DIAMOND_CMP(c, 10, p, 0.5)");
}

TEST_F(Queries, ProbabilityToEstimate) {
    // The flag tells whether a second formula lies between the bound and the path formula. Without
    // it the constant 1 fills that place in the tree.
    expectTree({PUSH(exprNar(10)), PUSH(exprId("p")), REDUCE(2, exprProbaQuantitative(1, DIAMOND, false))},
               "PROBA_DIAMOND_EST(1, 1, 10, p)");
    // q is pushed after the bound 10 but stored ahead of it.
    expectTree({PUSH(exprNar(10)), PUSH(exprId("q")), PUSH(exprId("p")),
                REDUCE(3, exprProbaQuantitative(0, BOX, true))},
               "PROBA_BOX_EST(0, q, 10, p)");
    // With 2 as first argument the clock comes from the stack too, so four operands go: clock,
    // bound, q and p.
    expectTree({PUSH(exprId("c")), PUSH(exprNar(10)), PUSH(exprId("q")), PUSH(exprId("p")),
                REDUCE(4, exprProbaQuantitative(2, DIAMOND, true))},
               "PROBA_DIAMOND_EST(c, q, 10, p)");

    ScriptedBuilder<ExpressionBuilder> run(system);
    run({PUSH(exprNar(10)), PUSH(exprId("p")), REDUCE(2, exprProbaQuantitative(1, DIAMOND, false))});
    // As text this 1 looks just like the bound kind beside it; only the type shows that it is a
    // truth value.
    EXPECT_EQ("BOOL", treeText(run.topExpression()[1].getType()));
}

TEST_F(Queries, TwoProbabilitiesCompared) {
    // DIAMOND prints as 76 and BOX as 75. Each side puts its kind or clock, its bound, the path
    // code and the formula in turn; only the side with kind 2 takes a clock from the stack, which
    // makes five operands.
    expectTree({PUSH(exprNar(10)), PUSH(exprId("p")), PUSH(exprId("c")), PUSH(exprNar(20)), PUSH(exprId("q")),
                REDUCE(5, exprProbaCompare(1, DIAMOND, 2, BOX))},
               "PROBA_COMPARE(1, 10, 76, p, c, 20, 75, q)");
    // Here the first side has the clock, so c is at the bottom of the stack instead of between the
    // two sides.
    expectTree({PUSH(exprId("c")), PUSH(exprNar(10)), PUSH(exprId("p")), PUSH(exprNar(20)), PUSH(exprId("q")),
                REDUCE(5, exprProbaCompare(2, BOX, 0, DIAMOND))},
               "PROBA_COMPARE(c, 10, 75, p, 0, 20, 76, q)");
}

TEST_F(Queries, ExpectedValue) {
    // The aggregate's name ends up as the last child: 1 for max, 0 for min.
    expectTree(
        {PUSH(exprNar(10)), PUSH(exprNar(100)), PUSH(exprId("e")), REDUCE(3, exprProbaExpected(1, "max"))},
        "PROBA_EXPECTED(1, 10, 100, e, 1)");
    expectTree({PUSH(exprId("c")), PUSH(exprNar(10)), PUSH(exprNar(100)), PUSH(exprId("e")),
                REDUCE(4, exprProbaExpected(2, "min"))},
               "PROBA_EXPECTED(c, 10, 100, e, 0)");
}

TEST_F(Queries, ExpectedValueOfAnyOtherAggregateLeavesTheOperands) {
    ScriptedBuilder<ExpressionBuilder> run(system);
    // STEP(0, 0, ...) demands that the refused call leaves both stacks as they were, so the three
    // operands stay.
    run({PUSH(exprNar(10)), PUSH(exprNar(100)), PUSH(exprId("e")), STEP(0, 0, exprProbaExpected(1, "avg"))});
    EXPECT_EQ(3u, run.depth());
    EXPECT_EQ(std::vector<std::string>{"min or max expected"}, run.errors());
}

TEST_F(Queries, Simulation) {
    // The third argument counts the watched expressions: bound plus two makes three operands. The
    // trailing 0 is left out of the tree when there is no filter.
    expectTree(
        {PUSH(exprNar(10)), PUSH(exprId("x")), PUSH(exprId("e")), REDUCE(3, exprSimulate(5, 1, 2, false, 0))},
        "SIMULATE(5, 1, 10, x, e)");
    // Clock, bound, one expression and the filter p make four operands, and the 3 is stored after
    // the filter.
    expectTree({PUSH(exprId("c")), PUSH(exprNar(10)), PUSH(exprId("x")), PUSH(exprId("p")),
                REDUCE(4, exprSimulate(5, 2, 1, true, 3))},
               "SIMULATE_FILTERED(5, c, 10, x, p, 3)");
}

TEST_F(Queries, ScenarioBoundSelectsTheObserversLminAndLmax) {
    system.observerName = "obs";
    // The fields are out of order on purpose of the check: lmin has index 2 and lmax index 1, so a
    // lookup by position instead of by name would give other indices.
    declareVariable(
        system, system.getGlobals(), "obs",
        type_t::createRecord({intRange(0, 1), intRange(0, 1), intRange(0, 1)}, {"x", "lmax", "lmin"}));
    ScriptedBuilder<ExpressionBuilder> run(system);
    run.builder.setCurrentSpan(1, 2);
    // This operation returns its tree instead of pushing it, which is why the depth is still 0
    // below.
    expression_t bound = run.builder.buildLminLmaxExpression();
    EXPECT_EQ("SCENARIO_OBSERVER(DOT#2(obs), DOT#1(obs))", treeText(bound));
    EXPECT_EQ(position_t(1, 2), bound.getPosition());
    // The selection is typed BOOL although the field is declared as an integer range from 0 to 1.
    EXPECT_EQ("BOOL", treeText(bound[0].getType()));
    EXPECT_EQ(0u, run.depth());
}

TEST_F(Queries, ScenarioBoundWithoutAnObserverSelectsNothing) {
    ScriptedBuilder<ExpressionBuilder> run(system);
    // Without an observer the node still has both its children, each with index -1 over an operand
    // printed as a question mark.
    EXPECT_EQ("SCENARIO_OBSERVER(DOT#-1(?), DOT#-1(?))", treeText(run.builder.buildLminLmaxExpression()));
}

}  // namespace
}  // namespace Ardun::testing
