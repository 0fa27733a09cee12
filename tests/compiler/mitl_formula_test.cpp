/*
 * Builds formulas of metric interval temporal logic, by hand or through the compiler, and checks
 * how they print, when they count as decided and what they report about their parts. The hand-made
 * trees rest on atoms over constants, which need no model. Quantifiers get special attention:
 * their instances are added and removed later, and their truth and text depend on whether that has
 * begun.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/mitl_formula.h"
#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "support/compiled_system.h"

namespace {

using Ardun::expression_t;

// An atom holds an expression to evaluate and the source it was made from. The printed text comes
// from the source, so comparison(1, 2) evaluates to 1 but prints as 1 < 2.
MitlHandle atom(int32_t value, const expression_t& source) {
    return MitlHandle(new MitlAtom(ExpressionHandle(new Constant(value)), source));
}

// The atom "a < b" over constants.
MitlHandle comparison(int32_t a, int32_t b) {
    return atom(a < b ? 1 : 0, expression_t::createBinary(Ardun::LESS, expression_t::createConstant(a),
                                                          expression_t::createConstant(b)));
}

std::string text(const MitlExpr& formula) {
    std::ostringstream out;
    out << formula;
    return out.str();
}

VariableHandle boundVariable() {
    return VariableHandle(new Variable(false, -1, -1, 2147483647, "EXISTS"));
}

TEST(MitlFormulaTest, FormulasPrintWithoutBlanksAroundTheirOperators) {
    const MitlHandle p = comparison(1, 2);
    const MitlHandle q = comparison(3, 4);
    EXPECT_EQ("(1 < 2U[0;10]3 < 4)", text(MitlUntil(p, q, 0, 10)));
    // Interval bounds are printed in the stream's default number format, so 1e-7 appears as 1e-07.
    EXPECT_EQ("(1 < 2R[0.5;1e-07]3 < 4)", text(MitlRelease(p, q, 0.5, 1e-7)));
    EXPECT_EQ("(1 < 2/\\3 < 4)", text(MitlConj(p, q)));
    EXPECT_EQ("(1 < 2\\/3 < 4)", text(MitlDisj(p, q)));
    EXPECT_EQ("(X 1 < 2)", text(MitlNext(p)));
    EXPECT_EQ("(true)", text(MitlTrue()));
    EXPECT_EQ("(false)", text(MitlFalse()));
}

TEST(MitlFormulaTest, CompilerBuiltFormulasPrintAsWrittenWithoutBlanks) {
    compiler_testing::CompiledSystem model(compiler_testing::nta(
        "dynamic D(int k); bool p; bool q;",
        compiler_testing::templ("D", "int k", "",
                                compiler_testing::location("s") + compiler_testing::init("s")) +
            compiler_testing::templ("P", "", "",
                                    compiler_testing::location("a") + compiler_testing::init("a")),
        "system P;"));
    // The compiler rewrites <> as an until with 1 on its left and [] as a release with 0 on its
    // left. Quantifiers have no instances yet and print as empty parentheses, whatever their body
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"(p U[0;10] q)", "(pU[0;10]q)"},
        {"(p R[3;4] q)", "(pR[3;4]q)"},
        {"((X p) /\\ (p \\/ q))", "((X p)/\\(p\\/q))"},
        {"(<>[0;2] q)", "(1U[0;2]q)"},
        {"([][1;2] q)", "(0R[1;2]q)"},
        {"exists {i : D} (X p)", "()"},
        {"forall {i : D} (X p)", "()"},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(expected,
                  text(*model.compiler->buildMitlFormula(model.query(std::string("Pr ") + query)[0])))
            << query;
}

TEST(MitlFormulaTest, RemovingInstancesKeepsTheOrderOfTheRest) {
    MitlExists exists(boundVariable(), comparison(1, 2), 0);
    // Marked as instantiated but still without instances, the quantifier is false at once.
    exists.markInstantiated();
    EXPECT_TRUE(exists.isFalse());
    for (int32_t value = 0; value < 5; ++value)
        exists.addInstance(value, comparison(value, 3));
    // The first argument is a position, which here equals the value 1 because the instances were
    // added in the order 0 to 4.
    exists.replaceInstance(1, new MitlFalse());
    // Positions refer to the list as it was before the call: taking out 0, 2 and 4 leaves the
    // values 1 and 3.
    exists.removeInstances({0, 2, 4});
    EXPECT_EQ((std::vector<int32_t>{1, 3}), exists.getInstanceValues());
    EXPECT_EQ("((false)||3 < 3||)", text(exists));
    // Positions again and not values: the instances left are those for 1 and 3, and both go.
    exists.removeInstances({0, 1});
    EXPECT_TRUE(exists.isFalse());
    EXPECT_EQ("()", text(exists));
}

TEST(MitlFormulaTest, QuantifiersCountAsDecidedOnlyOnceInstantiatedWithoutInstances) {
    MitlHandle exists(new MitlExists(boundVariable(), comparison(1, 2), 0));
    MitlHandle forall(new MitlForall(boundVariable(), comparison(1, 2), 0));
    // Before instantiation an empty quantifier is undecided, since instances may still come.
    EXPECT_FALSE(exists->isFalse());
    EXPECT_FALSE(forall->isTrue());
    EXPECT_EQ("()", text(*exists));
    EXPECT_EQ("()", text(*forall));

    MitlExists instantiatedExists(boundVariable(), comparison(1, 2), 0);
    MitlForall instantiatedForall(boundVariable(), comparison(1, 2), 0);
    // Adding an instance also marks the quantifier as instantiated.
    instantiatedExists.addInstance(3, new MitlTrue());
    instantiatedForall.addInstance(3, new MitlFalse());
    EXPECT_TRUE(instantiatedExists.isInstantiated());
    // The instances themselves are not looked into: a false instance only keeps the forall from
    // being true.
    EXPECT_FALSE(instantiatedExists.isFalse());
    EXPECT_FALSE(instantiatedForall.isTrue());
    EXPECT_EQ("((true)||)", text(instantiatedExists));
    EXPECT_EQ("((false)&&)", text(instantiatedForall));

    MitlExists gone(boundVariable(), comparison(1, 2), 0);
    MitlForall allGone(boundVariable(), comparison(1, 2), 0);
    // A null instance is stored like any other, keeps its value 3 and prints as NULL.
    gone.addInstance(3, nullptr);
    allGone.addInstance(3, nullptr);
    EXPECT_EQ("((NULL)||)", text(gone));
    EXPECT_EQ(std::vector<int32_t>{3}, gone.getInstanceValues());
}

TEST(MitlFormulaTest, AnInstantiatedForallWithNoInstanceLeftIsTrueAndPrintsALine) {
    // Sets the inherited flag directly, which gives an instantiated quantifier that never had an
    // instance.
    struct EmptiedForall : MitlForall {
        EmptiedForall() : MitlForall(boundVariable(), comparison(1, 2), 0) { instantiated = true; }
    };
    struct EmptiedExists : MitlExists {
        EmptiedExists() : MitlExists(boundVariable(), comparison(1, 2), 0) { instantiated = true; }
    };
    MitlHandle forall(new EmptiedForall());
    MitlHandle exists(new EmptiedExists());
    EXPECT_TRUE(forall->isTrue());
    EXPECT_TRUE(exists->isFalse());
    EXPECT_FALSE(exists->isTrue());
    // The line break belongs to the text of an emptied forall; the emptied exists prints the same
    // as one not yet instantiated.
    EXPECT_EQ("(true)\n", text(*forall));
    EXPECT_EQ("()", text(*exists));
}

TEST(MitlFormulaTest, AtomsAndNextOperatorsAreFoundOutsideQuantifiersOnly) {
    const MitlHandle p = comparison(1, 2);
    const MitlHandle q = comparison(3, 4);
    const MitlHandle quantified(new MitlExists(boundVariable(), MitlHandle(new MitlNext(q)), 0));
    MitlConj formula(MitlHandle(new MitlNext(p)), MitlHandle(new MitlDisj(q, quantified)));

    std::vector<ExpressionHandle> atoms;
    formula.collectAtoms(atoms);
    ASSERT_EQ(2u, atoms.size());
    // The collected handles refer to the atoms' own expressions and not to copies, in order from
    // left to right.
    EXPECT_EQ(static_cast<MitlAtom&>(*p).getExpression().get(), atoms[0].get());
    EXPECT_EQ(static_cast<MitlAtom&>(*q).getExpression().get(), atoms[1].get());

    EXPECT_TRUE(formula.hasNext());
    // The only next operator here is under the quantifier and does not count, while one in the
    // right operand of an until does.
    EXPECT_FALSE(MitlDisj(q, quantified).hasNext());
    EXPECT_TRUE(MitlUntil(p, MitlHandle(new MitlNext(q)), 0, 1).hasNext());
}

TEST(MitlFormulaTest, AsAnExpressionAFormulaIsItsOwnNegationAndHasNoReadSet) {
    MitlHandle formula(new MitlConj(comparison(1, 2), comparison(3, 4)));
    // negate returns the same object, so a caller must not expect a negated formula from it.
    EXPECT_EQ(formula.get(), formula->negate().get());
    EXPECT_THROW(formula->getReads(), Bug);
    EXPECT_FALSE(formula->isTrivial());
    // An atom takes its answer from its expression, here a constant, while the conjunction of two
    // such atoms is not trivial.
    EXPECT_TRUE(static_cast<MitlAtom&>(*comparison(1, 2)).isTrivial());
    EXPECT_TRUE(MitlTrue().isTrivial());
}

}  // namespace
