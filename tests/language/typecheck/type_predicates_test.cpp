// Sameness, assignability, argument passing and writability of types and typed expressions, on types
// made as the builders make them.
#include "language/typecheck/type_predicates.h"

#include "language/model/system.h"
#include "language/typecheck/type_checker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace Ardun {
namespace {

type_t primitive(nodekind_t kind) {
    return type_t::createPrimitive(kind);
}

// Takes the kind before the type, the reverse of createPrefix, so that nested calls read from the
// outermost prefix inwards, as in prefix(REF, prefix(CONSTANT, type)).
type_t prefix(nodekind_t kind, const type_t& type) {
    return type_t::createPrefix(type, kind);
}

// Both bounds are inclusive and are stored as constant expressions rather than plain numbers, so
// intRange(0, 5) stands for int[0,5].
type_t intRange(int32_t lower, int32_t upper) {
    return type_t::createRange(primitive(INT), expression_t::createConstant(lower),
                               expression_t::createConstant(upper));
}

type_t arrayOf(const type_t& element, int32_t size) {
    // The upper index stays an expression, not a folded number: size 3 gives the index range from
    // 0 to 3 - 1. Arrays of sizes 3 and 4 therefore differ in a constant inside that subtraction.
    const expression_t upper = expression_t::createBinary(SUBTRACT, expression_t::createConstant(size),
                                                          expression_t::createConstant(1));
    return type_t::createArray(element,
                               type_t::createRange(primitive(INT), expression_t::createConstant(0), upper));
}

// A scalar set as its declaration makes it: a range over SCALAR under a label of its own.
type_t scalarSet(const std::string& label, int32_t size) {
    // Size 3 gives the range 0 to 2, with the upper bound computed here instead of kept as a
    // subtraction. The label is what tells two sets of one size apart, so tests that need distinct
    // sets must pass distinct labels.
    return type_t::createLabel(type_t::createRange(primitive(SCALAR), expression_t::createConstant(0),
                                                   expression_t::createConstant(size - 1)),
                               label);
}

// The two lists run in parallel, so the name at each index belongs to the type at that index and
// both need the same length. Names come first here, but createRecord wants the types first.
type_t record(const std::vector<std::string>& names, const std::vector<type_t>& types) {
    return type_t::createRecord(types, names);
}

// Urgent and broadcast are prefixes over a plain channel type, not kinds of their own. Any other
// argument falls through to the plain channel, which is why callers pass CHANNEL for it.
type_t channel(nodekind_t channelClass) {
    if (channelClass == URGENT) return prefix(URGENT, primitive(CHANNEL));
    if (channelClass == BROADCAST) return prefix(BROADCAST, primitive(CHANNEL));
    return primitive(CHANNEL);
}

// Each row: a type kind and the tests an expression of that type passes, in the order integral,
// number, real, numeric, invariant, invariant with rate, guard, constraint, formula.
TEST(TypePredicates, ClassesOfExpressionTypes) {
    // The classes overlap without forming a single chain. INT is integral and a number but not
    // real, CLOCK is real but not a number, and DOUBLE is both a number and real. From INVARIANT
    // through GUARD, CONSTRAINT and FORMULA each kind passes fewer of the logical tests, while
    // INVARIANT_WITH_RATE passes its own test and no other.
    const struct {
        nodekind_t kind;
        bool integral, number, real, numeric, invariant, withRate, guard, constraint, formula;
    } cases[] = {
        {INT, true, true, false, true, true, true, true, true, true},
        {BOOL, true, false, false, true, true, true, true, true, true},
        {PROCESSVAR, true, false, false, true, true, true, true, true, true},
        {DOUBLE, false, true, true, true, false, false, false, false, false},
        {CLOCK, false, false, true, true, false, false, false, false, false},
        {DIFF, false, false, true, true, false, false, false, false, false},
        {INVARIANT, false, false, false, false, true, true, true, true, true},
        {INVARIANT_WITH_RATE, false, false, false, false, false, true, false, false, false},
        {GUARD, false, false, false, false, false, false, true, true, true},
        {CONSTRAINT, false, false, false, false, false, false, false, true, true},
        {FORMULA, false, false, false, false, false, false, false, false, true},
        {RATE, false, false, false, false, false, false, false, false, false},
        {VOID, false, false, false, false, false, false, false, false, false},
        {UNKNOWN, false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // A node without operands is enough, since these tests depend on the type set on it.
        // CONSTANT serves twice here: as the node's kind and, below, as the const prefix of its
        // type.
        expression_t expression(CONSTANT, {});
        // The const prefix makes each row also show that the tests look through prefixes to the
        // kind beneath. The UNKNOWN row leaves the type unset, which covers an expression that has
        // not been typed.
        if (c.kind != UNKNOWN) expression.setType(prefix(CONSTANT, primitive(c.kind)));
        EXPECT_EQ(c.integral, hasIntegralType(expression)) << c.kind;
        EXPECT_EQ(c.number, hasNumberType(expression)) << c.kind;
        EXPECT_EQ(c.real, hasRealType(expression)) << c.kind;
        EXPECT_EQ(c.numeric, hasNumericType(expression)) << c.kind;
        EXPECT_EQ(c.invariant, hasInvariantType(expression)) << c.kind;
        EXPECT_EQ(c.withRate, hasInvariantWithRateType(expression)) << c.kind;
        EXPECT_EQ(c.guard, hasGuardType(expression)) << c.kind;
        EXPECT_EQ(c.constraint, hasConstraintType(expression)) << c.kind;
        EXPECT_EQ(c.formula, hasFormulaType(expression)) << c.kind;
    }
    // An expression without any node must answer false as well, not just a node without a type.
    EXPECT_FALSE(hasIntegralType(expression_t()));
}

TEST(TypePredicates, SameTypeIsStructural) {
    // One object serves all rows that mean the same set. The rows with a second set use size 3
    // too, so the label alone decides their result.
    const type_t scalarA = scalarSet("#scalarset0", 3);
    // A range matters when both sides have one: int[0,5] differs from int[0,6] yet matches an
    // unbounded int. Const, meta and reference prefixes do not count, but the channel class does:
    // a broadcast channel differs from a plain one, while adding broadcast to an urgent channel
    // leaves it the same as urgent. Record fields must agree in name, type and number, and arrays
    // in both element and index type.
    const struct {
        const char* text;
        type_t first, second;
        bool expected;
    } cases[] = {
        {"int[0,5] and int[0,5]", intRange(0, 5), intRange(0, 5), true},
        {"int[0,5] and int[0,6]", intRange(0, 5), intRange(0, 6), false},
        {"int[0,5] and unbounded int", intRange(0, 5), primitive(INT), true},
        {"const int[0,5] and int[0,5]", prefix(CONSTANT, intRange(0, 5)), intRange(0, 5), true},
        {"int and bool", primitive(INT), primitive(BOOL), false},
        {"clock and clock", primitive(CLOCK), primitive(CLOCK), true},
        {"double and double", primitive(DOUBLE), primitive(DOUBLE), true},
        {"double and int", primitive(DOUBLE), primitive(INT), false},
        {"urgent broadcast chan and urgent chan", prefix(BROADCAST, channel(URGENT)), channel(URGENT), true},
        {"broadcast chan and chan", channel(BROADCAST), channel(CHANNEL), false},
        {"chan and chan", channel(CHANNEL), channel(CHANNEL), true},
        {"records with the same fields", record({"a", "b"}, {intRange(0, 1), primitive(BOOL)}),
         record({"a", "b"}, {intRange(0, 1), primitive(BOOL)}), true},
        {"records differing only in field names", record({"a"}, {intRange(0, 1)}),
         record({"b"}, {intRange(0, 1)}), false},
        {"records differing in a field type", record({"a"}, {intRange(0, 1)}),
         record({"a"}, {intRange(0, 2)}), false},
        {"records of different lengths", record({"a"}, {primitive(BOOL)}),
         record({"a", "b"}, {primitive(BOOL), primitive(BOOL)}), false},
        {"int[3] arrays", arrayOf(primitive(INT), 3), arrayOf(primitive(INT), 3), true},
        {"int[3] and int[4]", arrayOf(primitive(INT), 3), arrayOf(primitive(INT), 4), false},
        {"int[3] and bool[3]", arrayOf(primitive(INT), 3), arrayOf(primitive(BOOL), 3), false},
        {"arrays over one scalar set", type_t::createArray(primitive(BOOL), scalarA),
         type_t::createArray(primitive(BOOL), scalarA), true},
        {"arrays over two scalar sets", type_t::createArray(primitive(BOOL), scalarA),
         type_t::createArray(primitive(BOOL), scalarSet("#scalarset1", 3)), false},
        {"int-indexed and scalar-indexed arrays", arrayOf(primitive(BOOL), 3),
         type_t::createArray(primitive(BOOL), scalarA), false},
        {"one scalar set", scalarA, scalarA, true},
        {"two scalar sets of one size", scalarA, scalarSet("#scalarset1", 3), false},
        {"a scalar set and its const, meta and reference forms", scalarA,
         prefix(REF, prefix(META, prefix(CONSTANT, scalarA))), true},
        {"no types", type_t(), type_t(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, isSameType(c.first, c.second)) << c.text;
        // Sameness has to be symmetric, so every pair is tried both ways round; the suffix tells
        // which direction failed.
        EXPECT_EQ(c.expected, isSameType(c.second, c.first)) << c.text << ", swapped";
    }
}

TEST(TypePredicates, ClocksTakeMoreValuesInAssignmentsThanInInitialisers) {
    // The two result columns differ where a clock or double receives another kind of number. A
    // clock takes an int in an assignment but not in an initialiser, and a double likewise takes
    // an int or a clock only when assigned. An int never takes a double or a clock in these rows,
    // whichever way it is set.
    const struct {
        const char* text;
        type_t target, value;
        bool inAssignment, inInitialiser;
    } cases[] = {
        {"clock from int", primitive(CLOCK), intRange(0, 5), true, false},
        {"clock from bool", primitive(CLOCK), primitive(BOOL), true, false},
        {"clock from double", primitive(CLOCK), primitive(DOUBLE), true, true},
        {"clock from clock", primitive(CLOCK), primitive(CLOCK), true, true},
        {"double from int", primitive(DOUBLE), intRange(0, 5), true, false},
        {"double from clock", primitive(DOUBLE), primitive(CLOCK), true, false},
        {"int from bool", intRange(0, 5), primitive(BOOL), true, true},
        {"bool from int", primitive(BOOL), intRange(0, 5), true, true},
        {"int from double", intRange(0, 5), primitive(DOUBLE), false, false},
        {"int from clock", intRange(0, 5), primitive(CLOCK), false, false},
        {"record from the same record", record({"a"}, {primitive(BOOL)}), record({"a"}, {primitive(BOOL)}),
         true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.inAssignment, isAssignable(c.target, c.value, false)) << c.text;
        // The last argument selects the stricter rules for initialisers; the call above passes
        // false for an ordinary assignment.
        EXPECT_EQ(c.inInitialiser, isAssignable(c.target, c.value, true)) << c.text;
    }
}

TEST(TypePredicates, ComparableTypes) {
    // Bool and a bounded int compare with each other because both are integral, and the range
    // plays no part in it.
    EXPECT_TRUE(isComparable(primitive(BOOL), intRange(0, 3)));
    EXPECT_TRUE(isComparable(primitive(PROCESSVAR), primitive(PROCESSVAR)));
    EXPECT_TRUE(isComparable(channel(CHANNEL), channel(CHANNEL)));
    // Channels compare only within one class here, so a plain channel and an urgent one do not,
    // although both are channels.
    EXPECT_FALSE(isComparable(channel(CHANNEL), channel(URGENT)));
    // Both kinds are numeric, yet this predicate refuses the pair; numeric operands are not what
    // it accepts in general.
    EXPECT_FALSE(isComparable(primitive(CLOCK), primitive(DOUBLE)));
}

// Variables declared in one scope, and expressions over them typed as the builders type them.
class Variables {
  public:
    // Adds the symbol to the shared scope and returns an identifier for that very symbol, so the
    // expression has the declared type without a checker having run. Tests may repeat a name: the
    // result refers to the symbol just added and not to one looked up by name.
    expression_t declare(const std::string& name, const type_t& type) {
        return expression_t::createIdentifier(scope.addSymbol(name, type));
    }

  private:
    // Every Variables object starts with an empty scope of its own, so the names of one test
    // cannot reach another.
    scope_t scope = scope_t::create();
};

TEST(TypePredicates, ChannelParametersTakeNoMoreUrgentChannels) {
    Variables variables;
    // This order gives both the rows and the columns of the table below their meaning, so the two
    // must change together.
    const nodekind_t classes[] = {URGENT, BROADCAST, CHANNEL};
    // Rows: parameter class; columns: argument class.
    const bool accepted[3][3] = {{true, true, true}, {false, true, true}, {false, false, true}};
    // The true entries form the upper triangle: a parameter takes its own class and those listed
    // after it. An urgent parameter (row 0) takes all three, a broadcast one (row 1) refuses an
    // urgent argument in column 0, and a plain one (row 2) takes only plain channels.
    for (int p = 0; p < 3; ++p) {
        for (int a = 0; a < 3; ++a) {
            const expression_t argument = variables.declare("c", channel(classes[a]));
            EXPECT_EQ(accepted[p][a], acceptsArgument(channel(classes[p]), argument))
                << "parameter " << p << ", argument " << a;
        }
    }
}

TEST(TypePredicates, ReferenceParametersNeedWritableArgumentsOfTheSameType) {
    Variables variables;
    const expression_t i = variables.declare("i", intRange(0, 5));
    const expression_t j = variables.declare("j", intRange(0, 5));
    const expression_t k = variables.declare("k", intRange(0, 6));
    const expression_t a = variables.declare("a", arrayOf(intRange(0, 5), 3));
    const expression_t r = variables.declare("r", record({"f"}, {intRange(0, 5)}));
    const expression_t constant = variables.declare("K", prefix(CONSTANT, intRange(0, 5)));
    const expression_t condition = variables.declare("b", primitive(BOOL));
    // No checker runs in this test, so compound expressions get their result type by hand. The
    // empty braces before the type stand for a default position.
    const expression_t element =
        expression_t::createBinary(ARRAY_INDEX, a, expression_t::createConstant(2), {}, intRange(0, 5));
    // The 0 is the index of field f within the record, not a value.
    const expression_t field = expression_t::createDot(r, 0, {}, intRange(0, 5));
    // The increment is applied to a writable variable of the right range, but its result is the
    // old value and not the variable, so it cannot be bound to a reference.
    const expression_t postIncrement = expression_t::createUnary(POST_INCREMENT, i, {}, primitive(INT));
    const type_t reference = prefix(REF, intRange(0, 5));
    // The const sits under the reference. That order describes a reference to a constant, which
    // may bind to a literal because nothing can be written through it.
    const type_t constReference = prefix(REF, prefix(CONSTANT, intRange(0, 5)));
    // The two conditional rows show that the branches themselves are examined. Both nodes are
    // given the type of i, int[0,5], so their own type cannot tell them apart; the second is
    // refused because its branch k is int[0,6]. The plain k row fails for the same reason: a
    // reference needs the same range, not merely an assignable one.
    const struct {
        const char* text;
        type_t parameter;
        expression_t argument;
        bool expected;
    } cases[] = {
        {"5 to a reference", reference, expression_t::createConstant(5), false},
        {"i++ to a reference", reference, postIncrement, false},
        {"a constant to a reference", reference, constant, false},
        {"i to a reference", reference, i, true},
        {"a[2] to a reference", reference, element, true},
        {"r.f to a reference", reference, field, true},
        {"b ? i : j to a reference", reference,
         expression_t::createTernary(INLINE_IF, condition, i, j, {}, i.getType()), true},
        {"b ? i : k to a reference", reference,
         expression_t::createTernary(INLINE_IF, condition, i, k, {}, i.getType()), false},
        {"k of another range to a reference", reference, k, false},
        {"5 to a constant reference", constReference, expression_t::createConstant(5), true},
        {"5 to a value parameter", intRange(0, 5), expression_t::createConstant(5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, acceptsArgument(c.parameter, c.argument)) << c.text;
}

TEST(TypePredicates, ScalarSetPassesByReferenceToItsOwnType) {
    Variables variables;
    const type_t set = scalarSet("#scalarset0", 3);
    // A set's type keeps its label under the reference prefix, with or without const, so an
    // argument of the same set still matches.
    EXPECT_TRUE(acceptsArgument(prefix(REF, set), variables.declare("s", set)));
    EXPECT_TRUE(acceptsArgument(prefix(REF, prefix(CONSTANT, set)), variables.declare("s", set)));
    // Same size and same range, but another label: the argument belongs to a different set and
    // must be refused.
    EXPECT_FALSE(acceptsArgument(prefix(REF, scalarSet("#scalarset1", 3)), variables.declare("s", set)));
}

TEST(TypePredicates, WritableReferences) {
    Variables variables;
    const expression_t i = variables.declare("i", intRange(0, 5));
    const expression_t one = expression_t::createConstant(1);
    // The process has an empty scope, which is enough here because its kind is what makes it
    // unwritable.
    const type_t process = type_t::createProcess(scope_t::create());
    // The member has a plain int range as its type and would be writable in a record. What rules
    // it out is the process on the left of the dot.
    const expression_t processMember =
        expression_t::createDot(variables.declare("P", process), 0, {}, intRange(0, 5));
    // One constant field makes the whole record unwritable, since assigning the record would
    // overwrite that field too; field b alone is not constant.
    const expression_t halfConstRecord =
        variables.declare("r", record({"a", "b"}, {prefix(CONSTANT, primitive(BOOL)), primitive(BOOL)}));
    // Some operators yield the variable itself and some only a value. An assignment and a
    // pre-increment stand for i and stay writable, a post-increment does not, and a comma is
    // judged by its last operand: "1, i" is writable and "i, 1" is not. The last three rows are
    // incomplete nodes, where the answer must be false without reading a symbol or operand that is
    // not there.
    const struct {
        const char* text;
        expression_t expression;
        bool expected;
    } cases[] = {
        {"a variable", i, true},
        {"a constant", variables.declare("K", prefix(CONSTANT, primitive(INT))), false},
        {"a record with a constant field", halfConstRecord, false},
        {"a process", variables.declare("Q", process), false},
        {"a variable of a process", processMember, false},
        {"an assignment", expression_t::createBinary(ASSIGN, i, one), true},
        {"a pre-increment", expression_t::createUnary(PRE_INCREMENT, i), true},
        {"a post-increment", expression_t::createUnary(POST_INCREMENT, i), false},
        {"a comma ending in a variable", expression_t::createBinary(COMMA, one, i), true},
        {"a comma ending in a constant", expression_t::createBinary(COMMA, i, one), false},
        {"a literal", one, false},
        {"the empty expression", expression_t(), false},
        {"an identifier without a symbol", expression_t::createIdentifier(ident_t()), false},
        {"a subscript without operands", expression_t(ARRAY_INDEX, {}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, isWritableReference(c.expression)) << c.text;
}

TEST(TypePredicates, ValueAndReturnTypes) {
    const type_t fields = record({"a", "b"}, {intRange(0, 1), primitive(DOUBLE)});
    // What may be returned is narrower than what counts as a value. Const types, clocks, costs,
    // references and arrays are values that cannot be returned, and a record follows its fields,
    // so one with a clock cannot be returned either. An array of channels is not even a value
    // because its elements are not. The empty record passes both tests, having no field to fail
    // them.
    const struct {
        const char* text;
        type_t type;
        bool value, returnable;
    } cases[] = {
        {"int range", intRange(0, 3), true, true},
        {"const int", prefix(CONSTANT, primitive(INT)), true, false},
        {"clock", primitive(CLOCK), true, false},
        {"cost", primitive(COST), true, false},
        {"record of int and double", fields, true, true},
        {"record with a clock", record({"x"}, {primitive(CLOCK)}), true, false},
        {"empty record", record({}, {}), true, true},
        {"array of int", arrayOf(primitive(INT), 2), true, false},
        {"array of channels", arrayOf(primitive(CHANNEL), 2), false, false},
        {"channel", primitive(CHANNEL), false, false},
        {"void", primitive(VOID), false, false},
        {"scalar set", scalarSet("#scalarset0", 2), true, true},
        {"reference to int", prefix(REF, primitive(INT)), true, false},
        {"no type", type_t(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, isValueType(c.type)) << c.text;
        EXPECT_EQ(c.returnable, isValidReturnType(c.type)) << c.text;
    }
}

TEST(TypePredicates, StrictBoundsOnClocksInEitherOrientation) {
    Variables variables;
    const expression_t x = variables.declare("x", primitive(CLOCK));
    const expression_t five = expression_t::createConstant(5);
    // A non-clock operand for the conjunction row, so that the search has to go past the left side
    // of the && to find the bound.
    const expression_t flag = expression_t::createConstant(1);
    // The direction depends on which side the clock stands, not on the operator alone: 5 > x says
    // the same as x < 5 and is an upper bound, while 5 < x is a lower one. Non-strict comparisons
    // count as neither. A conjunction has a bound if either side has it, so x < 5 && x > 5 has
    // both, though no value satisfies it. The bare node has no operands and must yield false
    // twice.
    const struct {
        const char* text;
        expression_t expression;
        bool lower, upper;
    } cases[] = {
        {"x < 5", expression_t::createBinary(LESS, x, five), false, true},
        {"5 > x", expression_t::createBinary(GREATER, five, x), false, true},
        {"5 < x", expression_t::createBinary(LESS, five, x), true, false},
        {"x > 5", expression_t::createBinary(GREATER, x, five), true, false},
        {"x <= 5", expression_t::createBinary(LESS_EQUAL, x, five), false, false},
        {"x >= 5", expression_t::createBinary(GREATER_EQUAL, x, five), false, false},
        {"1 && 5 < x", expression_t::createBinary(AND, flag, expression_t::createBinary(LESS, five, x)), true,
         false},
        {"x < 5 && x > 5",
         expression_t::createBinary(AND, expression_t::createBinary(LESS, x, five),
                                    expression_t::createBinary(GREATER, x, five)),
         true, true},
        {"a bare comparison node", expression_t(LESS, {}), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lower, hasStrictLowerBound(c.expression)) << c.text;
        EXPECT_EQ(c.upper, hasStrictUpperBound(c.expression)) << c.text;
    }
}

TEST(TypePredicates, IntegerConstantsAreIntLiteralsOnly) {
    Variables variables;
    expression_t literalTrue = expression_t::createConstant(1);
    // Changes nothing but the type. The node remains a constant with value 1, so the refusal below
    // has to come from the bool type.
    literalTrue.setType(primitive(BOOL));
    EXPECT_TRUE(isIntegerConstant(expression_t::createConstant(7)));
    EXPECT_FALSE(isIntegerConstant(literalTrue));
    EXPECT_FALSE(isIntegerConstant(expression_t::createDouble(2.5)));
    // A const int variable has a fixed value but is an identifier and not a literal, so it does
    // not count.
    EXPECT_FALSE(isIntegerConstant(variables.declare("K", prefix(CONSTANT, primitive(INT)))));
    EXPECT_FALSE(isIntegerConstant(expression_t()));
}

class ReportingChecks : public ::testing::Test {
  protected:
    // Holds raw positions instead of covered text, because the expressions in these tests are
    // built by hand and there is no source text to cut from.
    struct Finding {
        std::string message;
        int32_t start, end;
        bool operator==(const Finding&) const = default;
    };
    static std::vector<Finding> findings(const std::vector<diagnostic_t>& diagnostics) {
        std::vector<Finding> result;
        for (const diagnostic_t& d : diagnostics)
            result.push_back({d.message, d.startPosition, d.endPosition});
        return result;
    }
    // Being a friend defined inside the class, it is found through its Finding argument. Test
    // failures then print message and span, such as "$Boolean_expected [3, 9]", instead of raw
    // bytes.
    friend std::ostream& operator<<(std::ostream& out, const Finding& finding) {
        return out << finding.message << " [" << finding.start << ", " << finding.end << "]";
    }

    // GoogleTest builds a new fixture for each test, so diagnostics and variables start empty
    // every time.
    TimedAutomataSystem system;
    Variables variables;
};

TEST_F(ReportingChecks, NoEffectWarningNamesTheExpressionOrTheLastOperandOfItsComma) {
    const expression_t x = variables.declare("x", intRange(0, 5));
    const expression_t y = variables.declare("y", intRange(0, 5));
    const expression_t z = variables.declare("z", intRange(0, 5));
    // The spans are invented, but each one is distinct, so a reported span tells exactly which
    // node the warning was placed on.
    const expression_t sum = expression_t::createBinary(ADD, x, expression_t::createConstant(1), {10, 15});
    const expression_t assignment =
        expression_t::createBinary(ASSIGN, x, expression_t::createConstant(1), {20, 25}, intRange(0, 5));
    // The identifiers returned by declare carry no position. These refer to the same symbols but
    // add a span, without which the warnings on y and z could not be told apart.
    const expression_t yAt = expression_t::createIdentifier(y.getSymbol(), {30, 31});
    const expression_t zAt = expression_t::createIdentifier(z.getSymbol(), {40, 41});
    // Its span runs from the start of the assignment at 20 to the end of y at 31. A warning over
    // the whole comma would show 20 to 31 instead of the expected 30 to 31.
    const expression_t innerComma = expression_t::createBinary(COMMA, assignment, yAt, {20, 31});
    // For a comma the warning goes to the last operand alone. In "(x = 1, y), z" that is z at 40
    // to 41; y has no effect either, but it lies in the left operand and this call does not report
    // it.
    const struct {
        const char* text;
        expression_t expression;
        std::vector<Finding> expected;
    } cases[] = {
        {"x + 1", sum, {{"$Expression_does_not_have_any_effect", 10, 15}}},
        {"x = 1", assignment, {}},
        {"x = 1, y", innerComma, {{"$Expression_does_not_have_any_effect", 30, 31}}},
        {"(x = 1, y), z",
         expression_t::createBinary(COMMA, innerComma, zAt, {20, 41}),
         {{"$Expression_does_not_have_any_effect", 40, 41}}},
    };
    TypeChecker checker(system);
    for (const auto& c : cases) {
        // Warnings pile up in the system, so without this a row would also see those of the rows
        // before it.
        system.clearWarnings();
        checker.warnIfNoEffect(c.expression);
        EXPECT_EQ(c.expected, findings(system.getWarnings())) << c.text;
        EXPECT_TRUE(system.getErrors().empty()) << c.text;
    }
}

TEST_F(ReportingChecks, ConditionsArgumentsAndTypesReportOverTheirSpan) {
    TypeChecker checker(system);
    // A bare node with its type set by hand is enough: the check looks at the type and reports
    // over the node's span, 3 to 9.
    expression_t guard = expression_t(LESS, {3, 9});
    guard.setType(primitive(GUARD));
    // An int passes as a condition because it is integral; a guard does not, although it is also a
    // kind of condition.
    EXPECT_TRUE(checker.requireBoolean(variables.declare("i", intRange(0, 3))));
    EXPECT_FALSE(checker.requireBoolean(guard));
    const expression_t five = expression_t::createConstant(5, {12, 13});
    // The same literal is fine for a value parameter and refused for a non-const reference, so the
    // difference lies in the parameter and not in the argument.
    EXPECT_TRUE(checker.checkArgument(intRange(0, 5), five));
    EXPECT_FALSE(checker.checkArgument(prefix(REF, intRange(0, 5)), five));
    // Here the span comes from the type's own position, as no expression is involved.
    reportTypeError(system, type_t::createPrimitive(CLOCK, {20, 25}), "$Reference_to_this_type_not_allowed");
    // Three errors in the order of the failing calls; the two calls that returned true must add
    // none. The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<Finding>{{"$Boolean_expected", 3, 9},
                                    {"$Incompatible_argument", 12, 13},
                                    {"$Reference_to_this_type_not_allowed", 20, 25}}),
              findings(system.getErrors()));
}

}  // namespace
}  // namespace Ardun
