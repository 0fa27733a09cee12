// Typing of queries: path-quantified and supremum queries, statistical queries checked child by child,
// MITL formulas, and the expressions that spawn, end and count instances of dynamic templates.
#include "language/typecheck/type_checker.h"
#include "support/typed_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// One query and its expected outcome. Because errors defaults to an empty list, a row for a valid
// query needs just its text and true.
struct Row {
    const char* text;
    bool typed;  // typed as FORMULA
    std::vector<Finding> errors = {};
};

class QueryTyping : public ::testing::Test {
  protected:
    // One variable for each type the rules tell apart. K and j differ in that K can be computed at
    // compile time and j cannot, which decides whether a bound is accepted.
    QueryTyping() : model("clock x, y;\nint i, j;\nbool b;\ndouble d;\nchan ch;\nconst int K = 10;\n") {}

    // The rows share one model, yet each list must match exactly, so a finding carried over from
    // an earlier row would fail the next. Valid rows are compared too, against the empty list.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            const expression_t query = model.query(row.text);
            const bool typed = model.type(query);
            EXPECT_EQ(row.typed, typed) << row.text;
            // The type is looked at only after typing succeeded; for a rejected query the findings
            // alone are compared.
            if (typed) {
                EXPECT_EQ(FORMULA, query.getType().getKind()) << row.text;
            }
            EXPECT_EQ(row.errors, model.errors()) << row.text;
        }
    }

    TypedModel model;
};

// A comparison on the rate x' is no formula here, although comparisons on x itself are. The
// finding covers the whole query, not just the operand at fault.
TEST_F(QueryTyping, PathQuantifiersNeedFormulas) {
    check({
        {"E<> x > 5", true},
        {"A[] x < 5 && i > 0", true},
        {"A<> b", true},
        {"E[] x != 3", true},
        {"x > 1 --> i == 2", true},
        {"A[x < 5 U b]", true},
        {"A[x < 5 W b]", true},
        {"E<> x' == 1", false, {{"$Type_error", "E<> x' == 1"}}},
        {"x' == 1 --> b", false, {{"$Type_error", "x' == 1 --> b"}}},
    });
}

TEST_F(QueryTyping, NestedPathQuantifiersTypeAsFormulas) {
    const expression_t p = model.expression("b");
    // Built by hand as A[] around E<> b. Typing accepts the nesting; it is checkProperty that
    // reports it, as the query checks test.
    const expression_t nested = expression_t::createUnary(AG, expression_t::createUnary(EF, p));
    EXPECT_TRUE(model.type(nested));
    EXPECT_EQ(FORMULA, nested.getType().getKind());
    EXPECT_EQ(FORMULA, nested[0].getType().getKind());
}

// Observed expressions and the condition in braces follow different rules: the double d is a
// $Type_error when observed but $Boolean_expected as the condition. An increment is refused for
// its side effect even though i alone may be observed.
TEST_F(QueryTyping, SupremumObservesIntegersAndClocks) {
    check({
        {"sup{i > 0}: x, y", true},
        {"sup: x, i", true},
        {"inf{x < 3}: i + j", true},
        {"inf{b}: d", false, {{"$Type_error", "d"}}},
        {"sup: i++", false, {{"$Expression_must_be_side-effect_free", "i++"}}},
        {"sup{d}: x", false, {{"$Boolean_expected", "d"}}},
    });
}

// A bound is judged on both sides: what stands left of <= must be a clock and the right side must
// be computable. One failure does not stop the rest, so "Pr[i<=j](<> b)" reports i, then j, and a
// bad bound still lets the goal be checked. When two probabilities are compared, the findings of
// the second appear in the same way.
TEST_F(QueryTyping, ProbabilityQueriesCheckBoundsAndGoals) {
    check({
        {"Pr[<=10](<> b)", true},
        {"Pr[#<=10]([] x < 3)", true},
        {"Pr[x<=10](<> b)", true},
        {"Pr[<=K](<> b)", true},
        {"Pr[<=10](b U x > 2)", true},
        {"Pr[i<=10](<> b)", false, {{"$Clock_expected", "i"}}},
        {"Pr[<=j](<> b)", false, {{"$Must_be_computable_at_compile_time", "j"}}},
        {"Pr[i<=j](<> b)", false, {{"$Clock_expected", "i"}, {"$Must_be_computable_at_compile_time", "j"}}},
        {"Pr[<=10](<> d)", false, {{"$Boolean_expected", "d"}}},
        {"Pr[<=10](d U b)", false, {{"$Boolean_expected", "d"}}},
        {"Pr[<=10](<> b) >= 0.5", true},
        {"Pr[<=j](<> d) >= 0.5",
         false,
         {{"$Must_be_computable_at_compile_time", "j"}, {"$Boolean_expected", "d"}}},
        {"Pr[<=10](<> b) >= Pr[x<=10]([] b)", true},
        {"Pr[x<=10](<> b) >= Pr[y<=j](<> d)",
         false,
         {{"$Must_be_computable_at_compile_time", "j"}, {"$Boolean_expected", "d"}}},
    });
}

// The number after the semicolon is held to the same compile-time rule as the bound, so j fails
// there although the bound 10 is fine.
TEST_F(QueryTyping, ExpectationsObserveIntegersOrClocks) {
    check({
        {"E[<=10; 100](max: i)", true},
        {"E[x<=10; 100](min: x)", true},
        {"E[<=10; 100](max: d)", false, {{"$Integer_expected", "d"}}},
        {"E[<=10; j](max: i)", false, {{"$Must_be_computable_at_compile_time", "j"}}},
    });
}

// The double d can be recorded here, while an expectation over it is refused. The optional
// condition after the braces, with or without a number before it, must be boolean and free of side
// effects; its finding covers the full condition, as in "i++ > 0".
TEST_F(QueryTyping, SimulationsRecordNumbersWithoutEffects) {
    check({
        {"simulate 10 [<=100] {x, i}", true},
        {"simulate 10 [x<=100] {d}", true},
        {"simulate 1 [<=100] {ch}", false, {{"$Integer_or_clock_expected", "ch"}}},
        {"simulate 1 [<=100] {i++}", false, {{"$Property_must_be_side-effect_free", "i++"}}},
        {"simulate 1 [<=2.5] {x}", false, {{"$Integer_expected", "2.5"}}},
        {"simulate 1 [<=j] {x}", false, {{"$Must_be_computable_at_compile_time", "j"}}},
        {"simulate 1 [i<=10] {x}", false, {{"$Clock_expected", "i"}}},
        {"simulate 1 [<=100] {x} : b", true},
        {"simulate 1 [<=100] {x} : 2 : x > 3", true},
        {"simulate 1 [<=100] {x} : d", false, {{"$Boolean_expected", "d"}}},
        {"simulate 1 [<=100] {x} : i++ > 0", false, {{"$Property_must_be_side-effect_free", "i++ > 0"}}},
        {"simulate 1 [<=100] {ch} : b", false, {{"$Integer_or_clock_expected", "ch"}}},
    });
}

// The integer i + 1 passes as an atom because an integer can stand for a condition; the next test
// shows that x + 1 cannot, x being a clock.
TEST_F(QueryTyping, MitlFormulasAreFormulas) {
    check({
        {"Pr (b U[0;10] x > 1)", true},
        {"Pr (<>[0;5] b)", true},
        {"Pr (X i + 1)", true},
    });
}

// Both operands of an until are checked even if the first fails: "x U[0;3] d" reports x, then d.
TEST_F(QueryTyping, MitlAtomsAreConditions) {
    check({
        {"Pr x", false, {{"$Boolean_expected", "x"}}},
        {"Pr (<>[0;5] d)", false, {{"$Boolean_expected", "d"}}},
        {"Pr (b /\\ x + 1)", false, {{"$Boolean_expected", "x + 1"}}},
        {"Pr (x - y U[0;3] b)", false, {{"$Boolean_expected", "x - y"}}},
        {"Pr (x U[0;3] d)", false, {{"$Boolean_expected", "x"}, {"$Boolean_expected", "d"}}},
    });
}

// Dynamic templates D(int v), E() and F(int v, int w); a test marks one defined by hand where it
// needs a body.
class DynamicTemplateTyping : public ::testing::Test {
  protected:
    // The templates are declared without bodies, so isDefined stays false until a test sets it.
    DynamicTemplateTyping()
        : model("int i;\nchan ch;\ndynamic D(int v);\ndynamic E();\ndynamic F(int v, int w);\n") {}

    // The lookup result is dereferenced at once, so the name must be one of D, E and F.
    template_t& dynamicTemplate(const char* name) { return *model.system.findDynamicTemplate(name); }

    // Typing a spawn always fails; what differs is what it reports.
    std::vector<Finding> spawning(const char* text) {
        const expression_t spawn = model.expression(text, 13);
        EXPECT_FALSE(model.type(spawn)) << text;
        return model.errors();
    }

    TypedModel model;
};

TEST_F(DynamicTemplateTyping, SpawningReportsInPlainSentencesAndNeverTypes) {
    // Without these flags the spawns of D, E and F would each add a finding that the template is
    // only declared, hiding what the rows compare.
    dynamicTemplate("D").isDefined = true;
    dynamicTemplate("E").isDefined = true;
    dynamicTemplate("F").isDefined = true;
    const struct {
        const char* text;
        std::vector<Finding> errors;
    } cases[] = {
        {"spawn D(1)", {}},
        {"spawn E()", {}},
        {"spawn i(1)", {{"It appears your trying to spawning a non-dynamic template", "spawn i(1)"}}},
        {"spawn D(1, 2)", {{"Wrong number of arguments", "spawn D(1, 2)"}}},
        {"spawn D(ch)", {{"$Incompatible_argument", "ch"}}},
        {"spawn D(ch, 2)",
         {{"Wrong number of arguments", "spawn D(ch, 2)"}, {"$Incompatible_argument", "ch"}}},
        {"spawn F(1, ch)", {{"$Incompatible_argument", "ch"}}},
        {"spawn F(ch, ch)", {{"$Incompatible_argument", "ch"}, {"$Incompatible_argument", "ch"}}},
    };
    // As no spawn types, an empty list is what marks a correct one. A wrong argument count does
    // not end the check: "spawn D(ch, 2)" reports the count and then ch.
    for (const auto& c : cases)
        EXPECT_EQ(c.errors, spawning(c.text)) << c.text;
}

TEST_F(DynamicTemplateTyping, SpawningAnUndefinedTemplateIsReportedWhateverItsParameters) {
    EXPECT_EQ((std::vector<Finding>{{"Template is only declared - not defined", "spawn E()"}}),
              spawning("spawn E()"));
    EXPECT_EQ((std::vector<Finding>{{"Template is only declared - not defined", "spawn D(1)"}}),
              spawning("spawn D(1)"));
    // Arguments are checked before the missing definition is reported, which fixes the order of
    // these two findings.
    EXPECT_EQ((std::vector<Finding>{{"$Incompatible_argument", "ch"},
                                    {"Template is only declared - not defined", "spawn F(1, ch)"}}),
              spawning("spawn F(1, ch)"));
}

TEST_F(DynamicTemplateTyping, WhatEnclosesASpawnStaysUntypedWithoutAFurtherDiagnostic) {
    dynamicTemplate("D").isDefined = true;
    const expression_t update = model.expression("i = 1, spawn D(1)", 13);
    // Taken before typing, so the comparison below can show that the failed attempt left the comma
    // expression's type alone, while its first child did get a type.
    const type_t built = update.getType();
    EXPECT_FALSE(model.type(update));
    EXPECT_TRUE(model.errors().empty());
    EXPECT_TRUE(built == update.getType());
    EXPECT_TRUE(update[0].getType().is(INT));
}

TEST_F(DynamicTemplateTyping, ExitOnlyInsideADynamicTemplate) {
    const expression_t outside = model.expression("exit()", 13);
    EXPECT_FALSE(model.type(outside));
    EXPECT_EQ((std::vector<Finding>{{"Exit can only be used in templates declared as dynamic", "exit()"}}),
              model.errors());

    template_t* ordinary = model.system.addTemplate("P", scope_t::create(), true, "", "");
    const expression_t inOrdinary = model.expression("exit()", 13);
    // Tells the checker which template it is in; exit is judged against that template, so each
    // visit must be closed before the next begins.
    model.checker().visitTemplateBefore(*ordinary);
    EXPECT_FALSE(model.type(inOrdinary));
    EXPECT_EQ((std::vector<Finding>{{"Exit can only be used in templates declared as dynamic", "exit()"}}),
              model.errors());
    model.checker().visitTemplateAfter(*ordinary);

    const expression_t inside = model.expression("exit()", 13);
    // D is not marked as defined here: being declared dynamic is enough for exit to type.
    model.checker().visitTemplateBefore(dynamicTemplate("D"));
    EXPECT_TRUE(model.type(inside));
    EXPECT_EQ(VOID, inside.getType().getKind());
    EXPECT_TRUE(model.errors().empty());
}

TEST_F(DynamicTemplateTyping, CountingNeedsADynamicTemplate) {
    const expression_t counted = model.query("E<> numOf(D) > 0");
    EXPECT_TRUE(model.type(counted));
    // Index 0 of the query is the comparison and index 0 of that is numOf(D), which has to be an
    // integer for the comparison to work.
    EXPECT_EQ(INT, counted[0][0].getType().getKind());
    EXPECT_TRUE(model.errors().empty());

    const expression_t notDynamic = model.query("E<> numOf(i) > 0");
    EXPECT_FALSE(model.type(notDynamic));
    // Only numOf(i) is reported; the comparison and the path quantifier around it fail without
    // adding findings.
    EXPECT_EQ((std::vector<Finding>{{"Not a dynamic template", "numOf(i)"}}), model.errors());
}

}  // namespace
}  // namespace Ardun::testing
