/*
 * Compares the texts printed for expression trees and types with expected strings. Small helpers
 * build the trees, and tables pair each tree with its text, so a change to the notation shows up
 * as a differing row. For expressions the tables cover operators, calls, quantifiers and the query
 * forms, with a flag that selects the old syntax; kinds that have no text must throw. Types are
 * checked in two notations, a structural one that shows the nesting and a declaration one close to
 * source code. Spaces, including trailing ones, are part of the expected strings.
 */
#include "language/model/expression.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace Ardun {
namespace {

class PrinterTest : public ::testing::Test {
  protected:
    // Symbols live in this scope for the length of one test, so asking twice for a name gives the
    // same symbol.
    scope_t scope = scope_t::create();

    // These bounds are the ones the declaration notation shortens to plain "int", as the type
    // table at the end checks.
    static type_t plainInt() {
        return type_t::createRange(type_t::createPrimitive(INT), expression_t::createConstant(-32767),
                                   expression_t::createConstant(32767));
    }
    // The type, not the value, makes a constant print as a word: with the bool type 7 prints as
    // "true" and 0 as "false".
    static expression_t boolConstant(int32_t value) {
        expression_t constant = expression_t::createConstant(value);
        constant.setType(type_t::createPrimitive(BOOL));
        return constant;
    }
    expression_t id(const std::string& name, const type_t& type = plainInt()) {
        ident_t symbol;
        // The type counts only on the first request for a name. A later call with another type
        // gets the existing symbol with its old type, so a name needing a special type must be
        // given it at once.
        if (!scope.resolve(name, symbol)) symbol = scope.addSymbol(name, type);
        return expression_t::createIdentifier(symbol);
    }
    static expression_t num(int32_t value) { return expression_t::createConstant(value); }
    static expression_t un(nodekind_t kind, const expression_t& child) {
        return expression_t::createUnary(kind, child);
    }
    static expression_t bin(nodekind_t kind, const expression_t& left, const expression_t& right) {
        return expression_t::createBinary(kind, left, right);
    }
    static expression_t nary(nodekind_t kind, const std::vector<expression_t>& children) {
        return expression_t::createNary(kind, children);
    }
    static expression_t four(nodekind_t kind, const expression_t& c0, const expression_t& c1,
                             const expression_t& c2, const expression_t& c3) {
        return nary(kind, {c0, c1, c2, c3});
    }

    // The default for the flag lets rows leave it out and be printed in the new syntax.
    struct Case {
        std::string expected;
        expression_t expression;
        bool oldSyntax = false;
    };
    // Rows are not labelled; a failing one is recognised by its expected text in the test
    // framework's message.
    static void expectTexts(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(c.expected, c.expression.toString(c.oldSyntax));
    }
};

TEST_F(PrinterTest, ParenthesesOnlyWherePrecedenceNeedsThem) {
    const auto a = id("a"), b = id("b"), c = id("c"), d = id("d");
    // A left operand of equal precedence needs no parentheses, a right one gets them: a - b - c is
    // the tree grouped to the left, a - (b - c) the other one. Assignment follows the same rule,
    // hence a = (b = c). The old syntax changes "=" to ":=" but leaves "+=" as it is.
    expectTexts({
        {"a + b + (c + d)", bin(ADD, bin(ADD, a, b), bin(ADD, c, d))},
        {"(a + b) * (c + d)", bin(MULTIPLY, bin(ADD, a, b), bin(ADD, c, d))},
        {"a * b + c * d", bin(ADD, bin(MULTIPLY, a, b), bin(MULTIPLY, c, d))},
        {"(a == b) + (c == d)", bin(ADD, bin(EQUAL, a, b), bin(EQUAL, c, d))},
        {"a == b == (c == d)", bin(EQUAL, bin(EQUAL, a, b), bin(EQUAL, c, d))},
        {"a && b || c && d", bin(OR, bin(AND, a, b), bin(AND, c, d))},
        {"(a || b) && (c || d)", bin(AND, bin(OR, a, b), bin(OR, c, d))},
        {"a << (b >> c)", bin(SHIFT_LEFT, a, bin(SHIFT_RIGHT, b, c))},
        {"a - b - c", bin(SUBTRACT, bin(SUBTRACT, a, b), c)},
        {"a - (b - c)", bin(SUBTRACT, a, bin(SUBTRACT, b, c))},
        {"a = b", bin(ASSIGN, a, b)},
        {"a := b", bin(ASSIGN, a, b), true},
        {"a = (b = c)", bin(ASSIGN, a, bin(ASSIGN, b, c))},
        {"a := (b := c)", bin(ASSIGN, a, bin(ASSIGN, b, c)), true},
        {"a += b", bin(ASSIGN_ADD, a, b), true},
        {"a <<= b % c", bin(ASSIGN_SHIFT_LEFT, a, bin(MODULO, b, c))},
        {"a <? b >? c", bin(MAX, bin(MIN, a, b), c)},
        {"a & b ^ c | d", bin(BIT_OR, bin(BIT_XOR, bin(BIT_AND, a, b), c), d)},
        {"a \\ b", bin(PROCESS_BACKSLASH, a, b)},
        {"a : b", bin(FRACTION, a, b)},
        {"a != b", bin(NOT_EQUAL, a, b)},
        {"a < b <= c", bin(LESS_EQUAL, bin(LESS, a, b), c)},
        {"a >= (b > c)", bin(GREATER_EQUAL, a, bin(GREATER, b, c))},
    });
}

TEST_F(PrinterTest, InlineIfAndUnaryOperators) {
    const auto a = id("a"), b = id("b"), c = id("c");
    // An "or" in the condition of an inline if stands bare, but another inline if there is
    // wrapped, as are an assignment or a comma in its branches. Index brackets already delimit
    // their content, so only the array side may need parentheses. With "xor" even a plain name on
    // the right is wrapped.
    expectTexts({
        {"a || b ? b : c", expression_t::createTernary(INLINE_IF, bin(OR, a, b), b, c)},
        {"(a ? b : c) ? (a = b) : (b, c)",
         expression_t::createTernary(INLINE_IF, expression_t::createTernary(INLINE_IF, a, b, c),
                                     bin(ASSIGN, a, b), bin(COMMA, b, c))},
        {"!!a", un(NOT, un(NOT, a))},
        {"!(a + b)", un(NOT, bin(ADD, a, b))},
        {"!(E<> a)", un(NOT, un(EF, a))},
        {"a && (E<> b)", bin(AND, a, un(EF, b))},
        {"-a", un(NEGATE, a)},
        {"-(a * b)", un(NEGATE, bin(MULTIPLY, a, b))},
        {"a++", un(POST_INCREMENT, a)},
        {"(a = b)--", un(POST_DECREMENT, bin(ASSIGN, a, b))},
        {"++a", un(PRE_INCREMENT, a)},
        {"--a[b]", un(PRE_DECREMENT, bin(ARRAY_INDEX, a, b))},
        {"(a + b)[b + c]", bin(ARRAY_INDEX, bin(ADD, a, b), bin(ADD, b, c))},
        {"a'", un(RATE, a)},
        {"(a + b) xor (c)", bin(XOR, bin(ADD, a, b), c)},
        {"a, b", bin(COMMA, a, b)},
    });
}

TEST_F(PrinterTest, ConstantsCallsAndFunctions) {
    const auto f = id("f"), a = id("a"), b = id("b"), c = id("c");
    // Doubles print with six decimals, so 0.1 becomes 0.100000. A comma expression as the single
    // argument prints just like two arguments would. The second argument of createSync picks the
    // mark: 0 gives "?", 1 gives "!" and 2 gives none. An empty list and an empty expression both
    // give an empty text.
    expectTexts({
        {"0.100000", expression_t::createDouble(0.1)},
        {"-2147483648", num(std::numeric_limits<int32_t>::min())},
        {"true", boolConstant(7)},
        {"false", boolConstant(0)},
        {"f()", nary(CALL, {f})},
        {"f(b, c)", nary(CALL, {f, bin(COMMA, b, c)})},
        {"f(a, b + c)", nary(CALL, {f, a, bin(ADD, b, c)})},
        {"cos(a + b)", un(COS, bin(ADD, a, b))},
        {"floor(a)", un(FLOOR, a)},
        {"random(a)", un(RANDOM, a)},
        {"pow(a,b)", bin(POW, a, b)},
        {"a, b, c", nary(LIST, {a, b, c})},
        {"", nary(LIST, {})},
        {"c?", expression_t::createSync(c, 0)},
        {"c!", expression_t::createSync(c, 1)},
        {"c", expression_t::createSync(c, 2)},
        {"deadlock", expression_t::createDeadlock()},
        {"", expression_t()},
    });
    // A double text is cut at 63 characters, as its 64-byte buffer holds.
    EXPECT_EQ(63u, expression_t::createDouble(1e100).toString().size());

    // The stream operator has no syntax flag to pass, so this pins it to the new form, "=" and not
    // ":=".
    std::ostringstream stream;
    stream << bin(ASSIGN, a, b);
    EXPECT_EQ("a = b", stream.str());
}

TEST_F(PrinterTest, QuantifiersRecordsAndProcesses) {
    // The range matters here because a quantifier prints the type of its variable in the
    // structural notation, quotes around the bounds included.
    const type_t range = type_t::createRange(type_t::createPrimitive(INT), num(0), num(3));
    const auto i = id("i", range), a = id("a");
    const type_t record = type_t::createRecord({plainInt(), plainInt()}, {"x", "y"});
    // The record is wrapped in a const prefix, so printing r.y requires looking through the prefix
    // to find the label at index 1. The plain int a has no fields, and a field access on it prints
    // as nothing.
    const auto r = id("r", type_t::createPrefix(record, CONSTANT));
    const auto p = id("p", type_t::createPrimitive(PROCESSVAR));
    const auto templ = id("P", type_t::createPrimitive(INSTANCE));
    // In a process member the process is the second child but is printed first, so the children a
    // and p give "p.a". A spawn prints its keyword alone and drops its children.
    expectTexts({
        {"forall (i:(range (int) \"0\" \"3\")) a", bin(FORALL, i, a)},
        {"sum (i:(range (int) \"0\" \"3\")) i * a", bin(SUM, i, bin(MULTIPLY, i, a))},
        {"r.y", expression_t::createDot(r, 1)},
        {"", expression_t::createDot(a, 1)},
        {"p.a", bin(PROCESS_MEMBER, a, p)},
        {"forall (p : P )( a)", expression_t::createTernary(FORALL_DYNAMIC, p, templ, a)},
        {"foreach (p : P )( a)", expression_t::createTernary(FOREACH_DYNAMIC, p, templ, a)},
        {"numof(P)", un(NUMOF, templ)},
        {"SPAWN", nary(SPAWN, {templ, a})},
        {"EXIT", expression_t::createExit()},
        {"(a || p || P)", nary(PROCESS_PARALLEL, {a, p, templ})},
        {"(a + p)", nary(PROCESS_PLUS, {a, p})},
    });
}

TEST_F(PrinterTest, SymbolicQueries) {
    const auto a = id("a"), b = id("b"), s = id("s"), x = id("x");
    // An empty list before sup leaves the braces empty. A consistency query leaves out its
    // property when that is A[] over a true bool constant, and prints any other, such as A[] a. In
    // the two process relations the braces go round b for simulation but round a for refinement.
    // LEADS_TO and SCENARIO_OBSERVER share the same arrow.
    expectTexts({
        {"E<> a", un(EF, a)},
        {"E[] a", un(EG, a)},
        {"A<> a", un(AF, a)},
        {"A[] a && b", un(AG, bin(AND, a, b))},
        {"A[]* a", un(AG_STAR, a)},
        {"E<>* a", un(EF_STAR, a)},
        {"Pmax a", un(PMAX, a)},
        {"a --> b", bin(LEADS_TO, a, b)},
        {"A[a U b] ", bin(A_UNTIL, a, b)},
        {"A[a W b] ", bin(A_WEAK_UNTIL, a, b)},
        {"A[] ((a) and A<> b) ", bin(AG_AND_AF, a, b)},
        {"sup{}: a", bin(SUP, nary(LIST, {}), a)},
        {"inf{a > 1}: a, b", bin(INF, bin(GREATER, a, num(1)), nary(LIST, {a, b}))},
        {"sat: s", un(SCENARIO, s)},
        {"x --> a", bin(SCENARIO_OBSERVER, x, a)},
        {"consistency: s", bin(CONSISTENCY, s, un(AG, boolConstant(1)))},
        {"consistency: s : A[] a", bin(CONSISTENCY, s, un(AG, a))},
        {"control: A[] a", un(CONTROL, un(AG, a))},
        {"control_t*(a,b): E<> x", expression_t::createTernary(CONTROL_T_BOUNDED2, a, b, un(EF, x))},
        {"simulation: a <= {b}", bin(SIMULATION_LE, a, b)},
        {"refinement: {a} >= b", bin(REFINEMENT_GE, a, b)},
        {"{a}{b}", bin(PROCESS_CHANNELS, a, b)},
    });
}

TEST_F(PrinterTest, StatisticalQueries) {
    const auto a = id("a"), b = id("b"), p = id("p"), q = id("q"), e = id("e"), x = id("x");
    // The operand in front of a bound tells what is counted: constant 0 prints "#", constant 1
    // prints nothing, and a clock such as x prints its name. The bound 100 therefore reads
    // "#<=100", "<=100" or "x<=100".
    const auto steps = num(0), time = num(1);
    // The child order differs between forms. An estimate holds bound kind, left operand, bound,
    // property, and prints "U" when the left operand is not plain true; a comparison with a number
    // puts the property third and the probability last. An expected value ends in 1 for max or 0
    // for min. A filtered simulation ends in its filter and a count, and a count of 0 is not
    // printed.
    expectTexts({
        {"simulate[5x <=100]{a, b}", nary(SIMULATE, {num(5), time, num(100), a, b})},
        {"simulate[5x #<=100]{a}", nary(SIMULATE, {num(5), steps, num(100), a})},
        {"Pr[<=100](<> p) ?", four(PROBA_DIAMOND_EST, time, boolConstant(1), num(100), p)},
        {"Pr[#<=100]([] p) ?", four(PROBA_BOX_EST, steps, boolConstant(1), num(100), p)},
        {"Pr[x<=100](<> p) ?", four(PROBA_DIAMOND_EST, x, boolConstant(1), num(100), p)},
        {"Pr[<=100]([] p) >= 0.900000",
         four(PROBA_BOX_CMP, time, num(100), p, expression_t::createDouble(0.9))},
        {"Pr[<=100](<> p) >= 0.250000",
         four(PROBA_DIAMOND_CMP, time, num(100), p, expression_t::createDouble(0.25))},
        {"E[#<=100; 1000] (max: e)", nary(PROBA_EXPECTED, {steps, num(100), num(1000), e, num(1)})},
        {"E[<=100; 1000] (min: e)", nary(PROBA_EXPECTED, {time, num(100), num(1000), e, num(0)})},
        // Forms of the query grammar that have no text of their own in the base notation.
        {"Pr[<=100](a U b) ?", four(PROBA_DIAMOND_EST, time, a, num(100), b)},
        {"Pr[<=100](<> p) >= Pr[#<=50]([] q)",
         nary(PROBA_COMPARE, {time, num(100), num(DIAMOND), p, steps, num(50), num(BOX), q})},
        {"simulate[5x <=100]{a, b} : p", nary(SIMULATE_FILTERED, {num(5), time, num(100), a, b, p, num(0)})},
        {"simulate[5x <=100]{a} : 3 : p", nary(SIMULATE_FILTERED, {num(5), time, num(100), a, p, num(3)})},
    });
}

TEST_F(PrinterTest, MitlFormulas) {
    const auto a = id("a"), b = id("b"), q = id("q", type_t::createPrimitive(PROCESSVAR));
    const auto templ = id("P", type_t::createPrimitive(INSTANCE));
    // Plain names are wrapped as atoms before they enter a formula; the wrapper adds no text of
    // its own.
    const auto atomA = un(MITL_ATOM, a), atomB = un(MITL_ATOM, b);
    // The interval bounds are the two middle children, so a, 0, 5, b gives aU[0;5]b. The prefix
    // "MITL: " comes from the formula node alone, which is why the rows without that node lack it.
    expectTexts({
        {"aU[0;5]b", four(MITL_UNTIL, atomA, num(0), num(5), atomB)},
        {"aR[2;7]b", four(MITL_RELEASE, atomA, num(2), num(7), atomB)},
        {"MITL: a/\\X(b)", un(MITL_FORMULA, bin(MITL_AND, atomA, un(MITL_NEXT, atomB)))},
        {"a\\/b", bin(MITL_OR, atomA, atomB)},
        {"forall {q : P} a", expression_t::createTernary(MITL_FORALL_DYNAMIC, q, templ, atomA)},
        {"exists {q : P} aU[0;5]b",
         expression_t::createTernary(MITL_EXISTS_DYNAMIC, q, templ,
                                     four(MITL_UNTIL, atomA, num(0), num(5), atomB))},
    });
}

TEST_F(PrinterTest, KindsWithoutTextThrowWhereverTheyAre) {
    const auto a = id("a");
    // The last tree hides the unprintable node under a "not" inside a sum, so the exception has to
    // come through from any depth instead of leaving a partial text.
    for (const expression_t& strange : {
             expression_t(BOX, position_t()),
             expression_t(DIAMOND, position_t()),
             bin(CONTROL_BINARY, a, a),
             expression_t(INT, position_t()),
             expression_t(PROCESSVAR, position_t()),
             bin(ADD, a, un(NOT, expression_t(RECORD, position_t()))),
         }) {
        // A plain try block is used because the message is compared too. The failure line is
        // reached only when toString returns normally, and the loop then goes on to the next kind.
        try {
            strange.toString();
            ADD_FAILURE() << "no exception for kind " << strange.getKind();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ("Strange expression", error.what());
        }
    }
    // The number 163 is one above PROCESSVAR, whose number 162 shows in the type table below. A
    // number outside the known kinds throws, whereas PROCESSVAR itself, a kind without precedence,
    // gives -1.
    EXPECT_THROW(expression_t::getPrecedence(static_cast<nodekind_t>(163)), std::runtime_error);
    EXPECT_EQ(110, expression_t::getPrecedence(IDENTIFIER));
    EXPECT_EQ(-1, expression_t::getPrecedence(PROCESSVAR));
    // The member form answers for the expression's own top node, here the sum.
    EXPECT_EQ(70, bin(ADD, a, a).getPrecedence());
}

TEST(TypePrinter, StructuralAndDeclarationTexts) {
    const auto c = [](int32_t value) { return expression_t::createConstant(value); };
    const type_t intBase = type_t::createPrimitive(INT);
    const type_t plainInt = type_t::createRange(intBase, c(-32767), c(32767));
    const type_t smallRange = type_t::createRange(intBase, c(0), c(3));
    // An array size is held as a range from 0 to the size minus one, with that subtraction left
    // unevaluated. The declaration notation reads the 5 back out of "5 - 1", while the structural
    // one shows the subtraction.
    const type_t sizeFive =
        type_t::createRange(intBase, c(0), expression_t::createBinary(SUBTRACT, c(5), c(1)));
    const type_t sizeFour =
        type_t::createRange(intBase, c(0), expression_t::createBinary(SUBTRACT, c(4), c(1)));
    // A labelled scalar set used as an array size prints its size, giving bool[3], whereas a
    // labelled int range prints its label, giving int[R].
    const type_t scalarSet =
        type_t::createLabel(type_t::createRange(type_t::createPrimitive(SCALAR), c(0),
                                                expression_t::createBinary(SUBTRACT, c(3), c(1))),
                            "S");
    const type_t record = type_t::createRecord({plainInt, type_t::createPrimitive(BOOL)}, {"x", "y"});
    const type_t channel = type_t::createPrimitive(CHANNEL);
    // A null structural text means that only the declaration text is checked. Nested arrays print
    // the outer size first, so an array of five arrays of four ints is int[5][4]. Kinds without a
    // declaration word fall back to "type(n)" with their enum number, so renumbering the kinds
    // changes these rows.
    const struct {
        type_t type;
        const char* structural;
        const char* declaration;
    } cases[] = {
        {type_t(), "unknown", "unknown"},
        {plainInt, "(range (int) \"-32767\" \"32767\")", "int"},
        {type_t::createRange(intBase, c(-32767), c(10)), "(range (int) \"-32767\" \"10\")", "int"},
        {smallRange, "(range (int) \"0\" \"3\")", "int[0,3]"},
        {type_t::createArray(plainInt, sizeFive),
         "(array (range (int) \"-32767\" \"32767\") (range (int) \"0\" \"5 - 1\"))", "int[5]"},
        {type_t::createArray(type_t::createPrimitive(BOOL), scalarSet), nullptr, "bool[3]"},
        {type_t::createArray(type_t::createArray(plainInt, sizeFour), sizeFive), nullptr, "int[5][4]"},
        {type_t::createArray(plainInt, type_t::createLabel(smallRange, "R")), nullptr, "int[R]"},
        {type_t::createPrefix(plainInt, CONSTANT), "(const (range (int) \"-32767\" \"32767\"))", "const int"},
        {type_t::createPrefix(intBase, CONSTANT), "(const (int))", "const int"},
        {type_t::createPrefix(type_t::createPrefix(channel, URGENT), BROADCAST),
         "(broadcast (urgent (channel)))", "broadcast urgent chan"},
        {record, "(struct x:(range (int) \"-32767\" \"32767\") y:(bool))", "struct x:int y:bool"},
        {type_t::createTypedef("T", smallRange), "(def T:(range (int) \"0\" \"3\"))", "typedef int[0,3] T"},
        {type_t::createLabel(record, "Pair"), nullptr, "Pair"},
        {type_t::createPrimitive(LOCATION), "(location)", "type(115)"},
        {type_t::createPrimitive(INVARIANT_WR), "(invariant with rate)", "type(119)"},
        {type_t::createPrefix(intBase, META), "(meta (int))", "meta int"},
        {type_t::createPrimitive(FRACTION), "(fraction)", "type(16)"},
        {type_t::createPrimitive(PROCESSVAR), "(PROCESSVAR)", "type(162)"},
        {type_t::createPrimitive(TIGRAPH), "(TIgraph)", "type(126)"},
        {type_t::createPrimitive(LSC_INSTANCE), "(LSC instance)", "type(144)"},
        {type_t::createFunction(type_t::createPrimitive(VOID_TYPE), {plainInt}, {"a"}),
         "(function (void) a:(range (int) \"-32767\" \"32767\"))", "function void a:int"},
        {smallRange.get(1), "\"0\"", ""},
    };
    for (const auto& entry : cases) {
        // The test for null must come first, since comparing a string with a null character
        // pointer is undefined.
        if (entry.structural != nullptr) {
            EXPECT_EQ(entry.structural, entry.type.toString());
        }
        EXPECT_EQ(entry.declaration, entry.type.toDeclarationString());
    }
    std::ostringstream stream;
    // Streaming a type uses the structural notation; the declaration form of this one would be
    // int[0,3].
    stream << smallRange;
    EXPECT_EQ("(range (int) \"0\" \"3\")", stream.str());
}

}  // namespace
}  // namespace Ardun
