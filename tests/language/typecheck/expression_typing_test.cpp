// The typing rules of the value language, one table per group of operators: each row is an expression
// over the declarations below, the type it gets (or none) and the diagnostics it earns, each with the
// text it covers.
#include "language/typecheck/type_checker.h"
#include "support/typed_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Types single expressions over one shared set of declarations and compares the resulting kind,
// the errors and the warnings with a table row. The fixture builds the model and adds the cost
// variable before any row is parsed; check then parses, types and compares row by row. CallTyping
// builds on that fixture and declares two functions first, so its rows can call them. Rows share
// the model, yet each expects just its own findings, in the order they are reported.
const char* const declarations =
    "clock x, y;\n"
    "clock xs[3], ys[3], zs[2];\n"
    "int i, j;\n"
    "int[0,5] i5;\n"
    "int[0,6] i6;\n"
    "bool b;\n"
    "double d;\n"
    "chan ch;\n"
    "urgent chan uch;\n"
    "broadcast chan bch;\n"
    "const int K = 3;\n"
    "int a[3];\n"
    "typedef scalar[3] S;\n"
    "typedef scalar[3] T;\n"
    "S s;\n"
    "T t;\n"
    "int sa[S];\n"
    "struct { int f; bool g; } r1;\n"
    "struct { int h; bool g; } r2;\n";

// The defaults let a row without diagnostics give a text and a type alone. Findings are
// independent of the type: an expression can be typed and still earn an error, as x += 1 does.
struct Row {
    const char* text;
    nodekind_t type;  // UNKNOWN: the expression stays untyped
    std::vector<Finding> errors = {};
    std::vector<Finding> warnings = {};
    // Handed on to model.expression with the text. The comma rows pass 13 instead, and so must
    // spell out both lists before it, even when they are empty.
    int partCode = 12;
};

// A model over the declarations, with a cost variable c: no model text declares one.
class ExpressionTyping : public ::testing::Test {
  protected:
    ExpressionTyping() : model(declarations) {
        // Needed before any row that names c is parsed, such as c' == 2 or c += 3.
        model.system.addVariable(model.system.getGlobals(), type_t::createPrimitive(COST), "c", {});
    }

    // The checks do not stop the loop, so one wrong row does not hide the rows after it.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            const expression_t expression = model.expression(row.text, row.partCode);
            const bool typed = model.type(expression);
            EXPECT_EQ(row.type != UNKNOWN, typed) << row.text;
            // The type is looked at only when the expression got one and the row expects one; a
            // mismatch between the two has already failed above.
            if (typed && row.type != UNKNOWN) {
                // Compares the kind and not the full type, so a row says STRUCT without telling
                // which struct.
                EXPECT_TRUE(expression.getType().is(row.type))
                    << row.text << " is " << expression.getType().toString();
            }
            EXPECT_EQ(row.errors, model.errors()) << row.text;
            EXPECT_EQ(row.warnings, model.warnings()) << row.text;
        }
    }

    TypedModel model;
};

// An integer offset keeps a clock a clock, and a difference a difference on either side of it.
// Negating a clock, as in 5 - x, or adding anything but an integer makes a plain double; even b
// does so, though i + b is INT.
TEST_F(ExpressionTyping, ArithmeticKeepsClocksOnlyUnderAddedIntegers) {
    check({
        {"x + 5", CLOCK},
        {"5 + x", CLOCK},
        {"x - 5", CLOCK},
        {"5 - x", DOUBLE},
        {"x - y", DIFF},
        {"(x - y) + 3", DIFF},
        {"3 - (x - y)", DIFF},
        {"x + y", DOUBLE},
        {"x * 2", DOUBLE},
        {"x + b", DOUBLE},
        {"i + b", INT},
        {"d / 2", DOUBLE},
        {"-x", DOUBLE},
        {"-i", INT},
        {"i << 2", INT},
        {"x % 2", UNKNOWN, {{"$Type_error", "x % 2"}}},
        {"d & 1", UNKNOWN, {{"$Type_error", "d & 1"}}},
    });
}

// Bounds from either side are invariants, equality is a guard and inequality a constraint. Whole
// arrays of clocks follow the same rule if their sizes agree: xs and ys have 3 elements, zs has 2.
// Against a double, x < 2.5 stays an invariant while x > 2.5 and x == 2.5 are plain BOOL. S and T
// are distinct types although both are scalar[3], and r1 and r2 differ in the name of their first
// field.
TEST_F(ExpressionTyping, ComparisonsClassifyClockConditions) {
    check({
        {"x < 5", INVARIANT},
        {"5 < x", INVARIANT},
        {"x >= 5", INVARIANT},
        {"x - y <= 3", INVARIANT},
        {"x < y", INVARIANT},
        {"x == 5", GUARD},
        {"x == y", GUARD},
        {"x != 5", CONSTRAINT},
        {"x != y", CONSTRAINT},
        {"xs == ys", GUARD},
        {"xs != ys", CONSTRAINT},
        {"xs == zs", UNKNOWN, {{"$Type_error", "xs == zs"}}},
        {"x < 2.5", INVARIANT},
        {"x > 2.5", BOOL},
        {"x == 2.5", BOOL},
        {"d == i", BOOL},
        {"i < 5", BOOL},
        {"r1 == r1", BOOL},
        {"r1 == r2", UNKNOWN, {{"$Type_error", "r1 == r2"}}},
        {"ch != ch", BOOL},
        {"s == s", BOOL},
        {"s == t", UNKNOWN, {{"$Type_error", "s == t"}}},
    });
}

// From narrow to wide the classes run INVARIANT, GUARD, CONSTRAINT. A conjunction takes the wider
// of its two sides, so x < 5 && x == 3 is a GUARD. A disjunction of two clock conditions is a
// CONSTRAINT, but with a side free of clocks it keeps the class of the other. Negating a clock
// condition also gives a CONSTRAINT.
TEST_F(ExpressionTyping, LogicJoinsClockConditionsIntoTheNarrowestClass) {
    check({
        {"b && i", BOOL},
        {"x < 5 && y > 3", INVARIANT},
        {"x < 5 && x == 3", GUARD},
        {"x != 1 && x < 2", CONSTRAINT},
        {"x < 5 || y > 3", CONSTRAINT},
        {"i > 0 || x < 5", INVARIANT},
        {"x == 3 || b", GUARD},
        {"!(x < 5)", CONSTRAINT},
        {"!b", BOOL},
    });
}

// The rate may stand on either side of the equality and be compared with a double. A disjunction
// accepts a rate on one side if the other is free of clocks, but not on both. A rate needs a clock
// or a cost, so i' is refused.
TEST_F(ExpressionTyping, RatesOfClocksAndCostsMakeInvariantsWithRates) {
    check({
        {"x' == 2", INVARIANT_WITH_RATE},
        {"2 == x'", INVARIANT_WITH_RATE},
        {"x' == d", INVARIANT_WITH_RATE},
        {"x < 5 && x' == 0", INVARIANT_WITH_RATE},
        {"i > 0 || x' == 1", INVARIANT_WITH_RATE},
        {"c'", RATE},
        {"c' == 2", INVARIANT_WITH_RATE},
        {"x' == 1 || y' == 1", UNKNOWN, {{"$Type_error", "x' == 1 || y' == 1"}}},
        {"i'", UNKNOWN, {{"$Type_error", "i'"}}},
    });
}

// A forall keeps the class of its body, as a conjunction would, while an exists widens an
// invariant to a CONSTRAINT, as a disjunction does. A body of the wrong type earns two errors,
// first on the body and then on the whole expression. A side effect is reported too, but the
// expression keeps its type.
TEST_F(ExpressionTyping, QuantifiersOverClockConditionsAndSums) {
    check({
        {"forall (k : int[0,2]) xs[k] < 5", INVARIANT},
        {"forall (k : int[0,2]) xs[k]' == 0", INVARIANT_WITH_RATE},
        {"forall (k : int[0,2]) xs[k] == 1", GUARD},
        {"exists (k : int[0,2]) xs[k] < 5", CONSTRAINT},
        {"exists (k : int[0,2]) a[k] > 0", BOOL},
        {"sum (k : int[0,2]) a[k]", INT},
        {"sum (k : int[0,2]) xs[k]", DOUBLE},
        {"forall (k : int[0,3]) j++ > k", BOOL, {{"$Expression_must_be_side-effect_free", "j++ > k"}}},
        {"forall (k : int[0,2]) d",
         UNKNOWN,
         {{"$Boolean_expected", "d"}, {"$Type_error", "forall (k : int[0,2]) d"}}},
        {"sum (k : int[0,2]) ch",
         UNKNOWN,
         {{"$Number_expected", "ch"}, {"$Type_error", "sum (k : int[0,2]) ch"}}},
    });
}

// Integers, doubles and clocks are all taken as numbers, and the result is DOUBLE even for
// sqrt(4). A bad argument is reported on its own text, with no second error for the whole call.
TEST_F(ExpressionTyping, BuiltinFunctionsYieldDoubles) {
    check({
        {"sqrt(4)", DOUBLE},
        {"ceil(2)", DOUBLE},
        {"floor(d)", DOUBLE},
        {"pow(2, x)", DOUBLE},
        {"sin(ch)", UNKNOWN, {{"$Number_expected", "ch"}}},
        {"pow(2, ch)", UNKNOWN, {{"$Number_expected", "ch"}}},
        {"pow(ch, 2)", UNKNOWN, {{"$Number_expected", "ch"}}},
    });
}

// The result has the type of the left side, so x = d is CLOCK. The operators differ in what they
// do after an error: d += 1 and K += 1 are still typed, whereas d *= 2, K = 1 and K <<= 1 are not.
// An error about the left side covers that operand alone; one about the operation covers the whole
// expression.
TEST_F(ExpressionTyping, AssignmentsAndIncrements) {
    check({
        {"x = 5", CLOCK},
        {"x = d", CLOCK},
        {"d = 1", DOUBLE},
        {"r1.f = 2", INT},
        {"i = x", UNKNOWN, {{"$Incompatible_types", "i = x"}}},
        {"K = 1", UNKNOWN, {{"$Left_hand_side_value_expected", "K"}}},
        {"c += 3", COST},
        {"i += 3", INT},
        {"d += 1",
         DOUBLE,
         {{"$Increment_operator_can_only_be_used_for_integers_and_cost_variables", "d += 1"}}},
        {"x += 1",
         CLOCK,
         {{"$Increment_operator_can_only_be_used_for_integers_and_cost_variables", "x += 1"}}},
        {"K += 1", INT, {{"$Left_hand_side_value_expected", "K"}}},
        {"i -= 1", INT},
        {"d *= 2", UNKNOWN, {{"$Non-integer_types_must_use_regular_assignment_operator", "d *= 2"}}},
        {"K <<= 1", UNKNOWN, {{"$Left_hand_side_value_expected", "K"}}},
        {"i++", INT},
        {"--i", INT},
        {"b++", UNKNOWN, {{"$Integer_expected", "b++"}}},
        {"K++", UNKNOWN, {{"$Left_hand_side_value_expected", "K"}}},
        {"5++", UNKNOWN, {{"$Left_hand_side_value_expected", "5"}}},
    });
}

// An array sized by a scalar type takes an index of that same type: sa[s] passes, while sa[t] and
// sa[2] do not. Only the mix of two scalar types leaves the subscript untyped; the other wrong
// indexes are reported and the element type is still given.
TEST_F(ExpressionTyping, SubscriptsMatchTheIndexToTheArraySize) {
    check({
        {"a[i]", INT},
        {"a[b]", INT},
        {"sa[s]", INT},
        {"sa[t]", UNKNOWN, {{"$Incompatible_type", "t"}}},
        {"sa[2]", INT, {{"$Incompatible_type", "2"}}},
        {"a[s]", INT, {{"$Incompatible_type", "s"}}},
        {"a[x]", INT, {{"$Incompatible_type", "x"}}},
        {"i[0]", UNKNOWN, {{"$Array_expected", "i"}}},
    });
}

// Swapping the branches 1 and true turns INT into BOOL. Branches with different ranges, such as
// int[0,5] and int[0,6], are compatible, but two different structs are not, nor are a clock and an
// integer.
TEST_F(ExpressionTyping, InlineIfTakesTheTypeOfItsFirstBranch) {
    check({
        {"b ? 1 : true", INT},
        {"b ? true : 1", BOOL},
        {"b ? i5 : i6", INT},
        {"b ? x : y", CLOCK},
        {"b ? r1 : r1", STRUCT},
        {"b ? r1 : r2", UNKNOWN, {{"$Incompatible_arguments_to_inline_if", "b ? r1 : r2"}}},
        {"b ? x : 1", UNKNOWN, {{"$Incompatible_arguments_to_inline_if", "b ? x : 1"}}},
        {"x ? 1 : 2", UNKNOWN, {{"$First_argument_of_inline_if_must_be_an_integer", "x ? 1 : 2"}}},
    });
}

// A chain is searched for the part that is idle: in i = 1, j, d = 2 the left operand is itself a
// comma expression, and the warning covers j alone. The rightmost value is never warned of here,
// since it is the result. A channel is refused on either side.
TEST_F(ExpressionTyping, CommaTakesTheTypeOfItsRightOperandAndWarnsOfAnIdleLeft) {
    check({
        {"i = 1, j", INT, {}, {}, 13},
        {"i = 1, x = 0", CLOCK, {}, {}, 13},
        {"1, j", INT, {}, {{"$Expression_does_not_have_any_effect", "1"}}, 13},
        {"i = 1, j, d = 2", DOUBLE, {}, {{"$Expression_does_not_have_any_effect", "j"}}, 13},
        {"ch, j", UNKNOWN, {{"$Incompatible_type_for_comma_expression", "ch"}}, {}, 13},
        {"i = 1, ch", UNKNOWN, {{"$Incompatible_type_for_comma_expression", "ch"}}, {}, 13},
    });
}

// The functions are declared on their own: int f(int& r, int v) and a function taking one channel
// of each class by reference.
class CallTyping : public ExpressionTyping {
  protected:
    // The base constructor has already run, so the functions join a model that holds the
    // declarations and c.
    CallTyping() {
        EXPECT_TRUE(
            model.declare("int f(int& r, int v) { return v; }\n"
                          "void g(urgent chan& u, broadcast chan& bc, chan& p) { }\n"));
    }
};

// The reference r needs something that can be assigned, so both the literal 1 and the constant K
// are refused, and a clock does not fit the integer v. In f(K, x) both arguments are reported. A
// plain channel passes for an urgent or a broadcast parameter, but a broadcast channel does not
// pass for a plain one.
TEST_F(CallTyping, EveryArgumentIsCheckedAgainstItsParameter) {
    check({
        {"f(i, 1)", INT},
        {"f(1, i)", UNKNOWN, {{"$Incompatible_argument", "1"}}},
        {"f(K, x)", UNKNOWN, {{"$Incompatible_argument", "K"}, {"$Incompatible_argument", "x"}}},
        {"g(ch, ch, ch)", VOID},
        {"g(uch, bch, ch)", VOID},
        {"g(ch, uch, ch)", UNKNOWN, {{"$Incompatible_argument", "uch"}}},
        {"g(ch, ch, bch)", UNKNOWN, {{"$Incompatible_argument", "bch"}}},
    });
}

// The wrong count is reported first and does not by itself cost the call its type. Pairs are then
// checked as far as both lists reach: f(1) still fails on r, f() has no pair to check, and the
// surplus ch in f(i, 1, ch) earns no error of its own.
TEST_F(CallTyping, ACallShortOfArgumentsChecksThePairsThatExist) {
    check({
        {"f(i)", INT, {{"$Wrong_number_of_arguments", "f(i)"}}},
        {"f(1)", UNKNOWN, {{"$Wrong_number_of_arguments", "f(1)"}, {"$Incompatible_argument", "1"}}},
        {"f()", INT, {{"$Wrong_number_of_arguments", "f()"}}},
        {"f(i, 1, ch)", INT, {{"$Wrong_number_of_arguments", "f(i, 1, ch)"}}},
    });
}

}  // namespace
}  // namespace Ardun::testing
