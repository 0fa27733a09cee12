// State formulas as checker expressions: comparisons over clocks as difference constraints with known
// bound ranges, floating-point bounds, the rewritten != and ==, quantifiers over empty ranges, and the
// read and write sets of compiled expressions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/program_expression.h"
#include "compiler/symbol.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/location.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "support/compiled_model.h"
#include "support/compiled_system.h"
#include "support/model_runner.h"
#include "support/typed_query.h"

using namespace compiler_testing;

namespace {

// Clock numbers follow this declaration: x is 1 and y is 2, while 0 stands for the reference clock
// in the expected terms. The ranges of z and far matter because they become the limits of variable
// bounds.
const char* const declarations = "clock x, y; int[0,10] z; int[0,1073741823] far; double d;";

// A model whose single edge carries the guard.
struct GuardModel {
    // Checks that the guard was accepted and gives the globals their cells, which has to happen
    // before cell() asks for an offset.
    explicit GuardModel(const std::string& guardText)
        : model(document(declarations, process("P", "", guard(guardText)), "system P;")) {
        EXPECT_EQ(std::vector<std::string>{}, model.errors()) << guardText;
        model.layOutGlobals();
    }

    ExpressionHandle formula() { return model.compiler->buildFormula(model.firstGuard(), nullptr); }
    int32_t cell(const std::string& name) { return model.global(name)->getOffset(); }

    CompiledModel model;
};

// A term as (x, y, bound, strict, lowest bound, highest bound), the clocks as clock numbers.
struct TermValues {
    int32_t x;
    int32_t y;
    int32_t bound;
    bool strict;
    int32_t lower;
    int32_t upper;
    // Compares all six fields, so a term with the right bound but the wrong strictness or limits
    // still fails.
    bool operator==(const TermValues&) const = default;
};

// Lets a failed comparison of term lists print readable terms, such as (1, 0, 5, <=, [5, 5]) for x
// <= 5.
std::ostream& operator<<(std::ostream& out, const TermValues& term) {
    return out << "(" << term.x << ", " << term.y << ", " << term.bound << (term.strict ? ", <" : ", <=")
               << ", [" << term.lower << ", " << term.upper << "])";
}

// Flattens a clock constraint into plain values by evaluating the clocks and the bound of each
// term. A formula of another kind gives an empty list, so a comparison with expected terms fails
// and does not crash.
std::vector<TermValues> termsOf(const ExpressionHandle& expression) {
    std::vector<TermValues> values;
    auto* clockExpr = dynamic_cast<ClockExpr*>(expression.get());
    if (clockExpr == nullptr) return values;
    TestState state;
    for (const ClockExpr::Term& term : clockExpr->getTerms()) {
        values.push_back({term.x->evaluate(state), term.y->evaluate(state), term.bound->evaluate(state),
                          term.strict, term.lowerLimit, term.upperLimit});
    }
    return values;
}

}  // namespace

TEST(Formulas, ComparisonsOverClocksBecomeTermsWithTheirBoundRange) {
    struct Case {
        const char* guard;
        std::vector<TermValues> terms;
    };
    // A term means x - y < bound or x - y <= bound. Lower bounds are turned round to fit this
    // form: x >= 5 becomes 0 - x <= -5, and 5 < x becomes 0 - x < -5. A constant bound has itself
    // as both limits.
    const std::vector<Case> cases = {
        {"x <= 5", {{1, 0, 5, false, 5, 5}}},
        {"x >= 5", {{0, 1, -5, false, -5, -5}}},
        {"x - y < 3", {{1, 2, 3, true, 3, 3}}},
        {"5 < x", {{0, 1, -5, true, -5, -5}}},
        // One conjunction of two terms.
        {"x == 5", {{1, 0, 5, false, 5, 5}, {0, 1, -5, false, -5, -5}}},
    };
    for (const Case& formulaCase : cases) {
        GuardModel guard(formulaCase.guard);
        EXPECT_EQ(formulaCase.terms, termsOf(guard.formula())) << formulaCase.guard;
    }
}

TEST(Formulas, AVariableBoundHasItsDeclaredRangeAndIsRead) {
    GuardModel guard("x - y < z");
    const ExpressionHandle formula = guard.formula();
    // Both the cast to a reference and front() below need a clock constraint with at least one
    // term, so the test stops here if there is none.
    ASSERT_EQ(1u, termsOf(formula).size());
    const ClockExpr::Term& term = dynamic_cast<ClockExpr&>(*formula).getTerms().front();
    // The limits come from the declared range int[0,10] of z and not from its value in some state.
    EXPECT_EQ(0, term.lowerLimit);
    EXPECT_EQ(10, term.upperLimit);
    EXPECT_TRUE(term.strict);
    // The cell of z is recorded as read by the bound, while the clocks are kept apart in their own
    // sets.
    EXPECT_EQ(1u, term.boundReads.count(guard.cell("z")));
    EXPECT_EQ(std::set<int32_t>{1}, term.clocksOfX);
    EXPECT_EQ(std::set<int32_t>{2}, term.clocksOfY);
}

TEST(Formulas, ABoundThatCanLeaveTheZoneRangeIsRefusedAtTheConstraint) {
    // The upper end of the range of far decides here: the constraint is refused while the formula
    // is built, before there is a state in which far could have a small value.
    GuardModel guard("x - y < far");
    const Ardun::position_t& span = guard.model.firstGuard().getPosition();
    try {
        guard.formula();
        FAIL() << "no error";
    } catch (const CompileError& error) {
        EXPECT_STREQ("$Out_of_range_clock_constraint", error.what());
        // The error must point at the whole guard and not just at the bound far.
        EXPECT_EQ(std::make_pair(span.start, span.end), error.getPosition());
    }
}

TEST(Formulas, AFloatingPointBoundGivesADoubleConstraint) {
    GuardModel guard("x < 1.5");
    const ExpressionHandle formula = guard.formula();
    ASSERT_NE(nullptr, dynamic_cast<DoubleClockExpr*>(formula.get()));
    TestState state;
    // Index 1 is clock x. The bound is strict and keeps its fraction: 1.4 satisfies x < 1.5, and
    // 1.5 itself does not.
    state.clocks[1] = 1.4;
    EXPECT_EQ(1, formula->evaluate(state));
    state.clocks[1] = 1.5;
    EXPECT_EQ(0, formula->evaluate(state));
}

// Comparisons of clocks typed as plain booleans stay byte code in a formula and become clock
// constraints in a formula that runs watch, also where sums of doubles hold the clocks (x + 0.5); a
// clock inside other arithmetic (2 * x) keeps them byte code there too.
TEST(Formulas, ARunFormulaMakesBooleanComparisonsOfClocksClockConstraints) {
    struct Valuation {
        double x;
        double y;
        int32_t value;
    };
    struct Case {
        const char* query;
        // True if the run formula must be something other than byte code.
        bool constraint;
        // Clock values with the expected result; an empty list checks only the kind of the
        // compiled formula.
        std::vector<Valuation> valuations;
    };
    // The valuations sit on and beside the bound to pin strictness. For x == 2.5 they lie on both
    // sides, since an equality that kept only one of its two halves would still pass with two of
    // the three.
    const std::vector<Case> cases = {
        {"E<> x >= 2.5", true, {{2.4, 0, 0}, {2.5, 0, 1}}},
        {"E<> 2.5 > x", true, {{2.4, 0, 1}, {2.5, 0, 0}}},
        {"E<> x - y > 0.5", true, {{1, 0.5, 0}, {1, 0.4, 1}}},
        {"E<> x == 2.5", true, {{2.4, 0, 0}, {2.5, 0, 1}, {2.6, 0, 0}}},
        {"E<> z > 2 && x >= 2.5", true, {}},
        {"E<> x + 0.5 >= 3", true, {{2.4, 0, 0}, {2.5, 0, 1}}},
        {"E<> 2 * x > 5", false, {}},
        {"E<> d > 2.5", false, {}},
    };
    for (const Case& formulaCase : cases) {
        SCOPED_TRACE(formulaCase.query);
        // Each case gets a fresh model, so nothing compiled for one query can affect the next.
        CompiledModel model(document(declarations));
        model.layOutGlobals();
        const Ardun::expression_t query = typedQuery(model.parsed, formulaCase.query);
        ASSERT_EQ(std::vector<std::string>{}, model.errors());
        // The ordinary formula is byte code in each case, also where the run formula built from
        // the same expression below is a clock constraint.
        EXPECT_NE(nullptr,
                  dynamic_cast<ProgramExpression*>(model.compiler->buildFormula(query[0], nullptr).get()));
        const ExpressionHandle formula = model.compiler->buildRunFormula(query[0], nullptr);
        // Tells the two apart by the absence of a ProgramExpression, because constraints can have
        // different classes: the case z > 2 && x >= 2.5 joins a plain comparison with a clock
        // constraint.
        EXPECT_EQ(formulaCase.constraint, dynamic_cast<ProgramExpression*>(formula.get()) == nullptr);
        for (const Valuation& valuation : formulaCase.valuations) {
            TestState state;
            state.clocks[1] = valuation.x;
            state.clocks[2] = valuation.y;
            EXPECT_EQ(valuation.value, formula->evaluate(state)) << valuation.x << " " << valuation.y;
        }
    }
}

TEST(Formulas, InequalityBecomesADisjunction) {
    CompiledModel model(document(declarations));
    model.layOutGlobals();
    const Ardun::expression_t query = typedQuery(model.parsed, "E<> x != 5");
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    const ExpressionHandle formula = model.compiler->buildFormula(query[0], nullptr);
    auto* disjunction = dynamic_cast<OrExpr*>(formula.get());
    ASSERT_NE(nullptr, disjunction);
    // x != 5 is split into x < 5 on the left and x > 5 on the right, the latter as 0 - x < -5.
    // Both halves are strict, so 5 itself satisfies neither.
    EXPECT_EQ((std::vector<TermValues>{{1, 0, 5, true, 5, 5}}), termsOf(disjunction->getLeft()));
    EXPECT_EQ((std::vector<TermValues>{{0, 1, -5, true, -5, -5}}), termsOf(disjunction->getRight()));
}

TEST(Formulas, QuantifiersOverAnEmptyRangeGiveTheirNeutralConstants) {
    struct Case {
        const char* query;
        int32_t value;
    };
    // int[1,0] has no values, so no body is built and the result is a plain constant: 1 for
    // forall, 0 for exists and for sum. The sum gives an integer constant although its body is a
    // double.
    for (const Case& quantifierCase : std::vector<Case>{{"E<> forall (i : int[1,0]) x < i", 1},
                                                        {"E<> exists (i : int[1,0]) x < i", 0},
                                                        {"E<> sum (i : int[1,0]) d", 0}}) {
        CompiledModel model(document(declarations));
        model.layOutGlobals();
        const Ardun::expression_t query = typedQuery(model.parsed, quantifierCase.query);
        ASSERT_FALSE(query.empty()) << quantifierCase.query;
        const ExpressionHandle formula = model.compiler->buildFormula(query[0], nullptr);
        auto* constant = dynamic_cast<Constant*>(formula.get());
        ASSERT_NE(nullptr, constant) << quantifierCase.query;
        EXPECT_EQ(quantifierCase.value, constant->getValue()) << quantifierCase.query;
    }
}

TEST(Formulas, AQuantifierUnrollsIntoAConjunctionOfItsBodies) {
    CompiledModel model(document(declarations));
    model.layOutGlobals();
    const Ardun::expression_t query = typedQuery(model.parsed, "E<> forall (i : int[2,3]) x < i");
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // The bodies are joined into one clock constraint and not into nested conjunctions. Its terms
    // follow the values of i: x < 2, then x < 3, each with its own constant as both limits.
    EXPECT_EQ((std::vector<TermValues>{{1, 0, 2, true, 2, 2}, {1, 0, 3, true, 3, 3}}),
              termsOf(model.compiler->buildFormula(query[0], nullptr)));
}

TEST(CompiledExpressions, CarryTheCellsTheyReadAndWrite) {
    CompiledModel model(
        document("int n; int m;",
                 process("P", "", {{"guard", "n > 1 && m == 2"}, {"assignment", "n = m + 1"}}), "system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const int32_t n = model.global("n")->getOffset();
    const int32_t m = model.global("m")->getOffset();
    const ExpressionHandle guard = model.compiler->compileToExpression(model.firstGuard());
    // Both conjuncts count as read, although evaluation may stop after n > 1 fails.
    EXPECT_EQ((std::set<int32_t>{n, m}), guard->getReads());
    EXPECT_EQ(std::set<int32_t>{}, guard->getWrites());
    const ExpressionHandle update = model.compiler->compileProgramExpression(model.firstUpdate());
    // The target n is only written, so it appears in the writes and not in the reads.
    EXPECT_EQ(std::set<int32_t>{m}, update->getReads());
    EXPECT_EQ(std::set<int32_t>{n}, update->getWrites());
}

// x' == e in an invariant: registered with the location, true as a formula.
TEST(Formulas, ARateEquationIsRegisteredWithItsLocation) {
    struct Case {
        const char* declarations;
        const char* invariant;
        double rate;
        // Whether the rate depends on a variable; three separate flags are expected to follow it
        // below.
        bool variable;
    };
    const std::vector<Case> cases = {{"clock x;", "x' == 2", 2, false},
                                     {"clock x; double d = 0.5;", "x' == d", 0.5, true}};
    for (const Case& rateCase : cases) {
        CompiledSystem model(nta(
            rateCase.declarations,
            templ("P", "", "", location("a", {{"invariant", rateCase.invariant}}) + init("a")), "system P;"));
        const Location* location = model.system->getLocationTable().at(0);
        TestState state;
        // The test state is filled by hand, so d needs its value here before the rate is
        // evaluated.
        if (rateCase.variable) model.system->findVariable("d")->setDoubleValue(state, 0.5);
        // The front end keeps the rate as the conjunct of a plain true part; neither touches a zone.
        EXPECT_TRUE(location->getInvariant()->isTrivial()) << rateCase.invariant;
        EXPECT_EQ(1, location->getInvariant()->evaluate(state)) << rateCase.invariant;
        ASSERT_EQ(1u, location->getClockRates().size()) << rateCase.invariant;
        const ClockRate& registered = location->getClockRates().front();
        EXPECT_EQ(1, registered.clock->evaluate(state));
        // The value of a double expression is left in the state's result slot, so this call has to
        // come before the slot is read.
        registered.rate->evaluate(state);
        EXPECT_DOUBLE_EQ(rateCase.rate, state.resultSlot) << rateCase.invariant;
        EXPECT_EQ(rateCase.variable, registered.flag) << rateCase.invariant;
        EXPECT_EQ(rateCase.variable, model.system->hasNumericInvariants) << rateCase.invariant;
        // A constant rate is compiled as a double without making the model use floating point.
        EXPECT_EQ(rateCase.variable, model.system->usesFloatingPoint) << rateCase.invariant;
    }
}
