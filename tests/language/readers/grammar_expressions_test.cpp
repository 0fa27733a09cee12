// Declarations, types and expressions as operation traces: the order of builder operations fixes
// precedence, associativity and the shape of every declaration.
#include "support/parse_helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Part codes for parseFragment: they choose which piece of the grammar a text is read as, so they
// must agree with the parser's own numbers.
constexpr int declarations = 1;
constexpr int guard = 9;
constexpr int expression = 12;

// Operations are listed in the order they fire, with one space between them. Operators show up as
// the number passed to the builder, for example 10 for and, 11 for or, 30 for not.
struct TraceCase {
    const char* text;
    const char* operations;
};

// Parses each text as the given fragment and compares the operations fired. Names in types are
// treated as type names; any other name reads as an ordinary identifier, which can change the
// trace completely.
void expectTraces(int partCode, const std::vector<TraceCase>& cases,
                  const std::set<std::string>& types = {}) {
    for (const TraceCase& c : cases) {
        // A new recorder for each case, since operations would otherwise pile up across the texts.
        Parsed parsed;
        // Must come before the parse: whether a name is a type is asked while the text is being
        // read.
        parsed.builder.typeNames.insert(types.begin(), types.end());
        parsed.status = parseFragment(c.text, parsed.builder, true, partCode, "");
        // An expectation, not an assertion, so one failing text does not hide the cases after it.
        EXPECT_EQ(0, parsed.status) << c.text;
        EXPECT_EQ(c.operations, parsed.builder.operations()) << c.text;
    }
}

// Operands fire before their operator, so of two operators the one that fires first binds tighter.
// In a < b < c the first comparison fires before c is read, which makes it left-associative; in a
// += b -= 2 the inner 47 fires before the outer 46, which makes assignment right-associative. In a
// <? b + 1 the sum fires first, so the minimum takes b + 1 as its right operand.
TEST(ExpressionGrammar, PrecedenceAndAssociativity) {
    // Some cases pin special forms. a imply b and c has no operator of its own: it fires not a,
    // then b and c, then or. The number -2147483648 arrives as one literal without a unary minus,
    // as its positive counterpart would not fit 32 bits. In a ? b : c = d the assignment belongs
    // to the last branch. exprCallEnd carries the argument count, so f(1, g()) ends with 2 and the
    // inner call with 0.
    expectTraces(
        expression,
        {
            {"a imply b and c", "exprId(a) exprUnary(30) exprId(b) exprId(c) exprBinary(10) exprBinary(11)"},
            {"a < b < c", "exprId(a) exprId(b) exprBinary(17) exprId(c) exprBinary(17)"},
            {"a <? b + 1", "exprId(a) exprId(b) exprNar(1) exprBinary(0) exprBinary(13)"},
            {"-a[2]", "exprId(a) exprNar(2) exprArray() exprUnary(1)"},
            {"not a && b", "exprId(a) exprUnary(30) exprId(b) exprBinary(10)"},
            {"a || b xor c", "exprId(a) exprId(b) exprBinary(11) exprId(c) exprBinary(12)"},
            {"a | b ^ c & d == e",
             "exprId(a) exprId(b) exprId(c) exprId(d) exprId(e) exprBinary(19) exprBinary(5) "
             "exprBinary(7) exprBinary(6)"},
            {"a << 1 >? b * c % d",
             "exprId(a) exprNar(1) exprBinary(8) exprId(b) exprId(c) exprBinary(2) exprId(d) "
             "exprBinary(4) exprBinary(14)"},
            {"a = b ? c : d", "exprId(a) exprId(b) exprId(c) exprId(d) exprInlineIf() exprAssignment(45)"},
            {"a ? b : c = d", "exprId(a) exprId(b) exprId(c) exprId(d) exprAssignment(45) exprInlineIf()"},
            {"a += b -= 2", "exprId(a) exprId(b) exprNar(2) exprAssignment(47) exprAssignment(46)"},
            {"++a++ + --b",
             "exprId(a) exprPostIncrement() exprPreIncrement() exprId(b) exprPreDecrement() exprBinary(0)"},
            {"x'", "exprId(x) exprUnary(15)"},
            {"s.x[1]--", "exprId(s) exprDot(x) exprNar(1) exprArray() exprPostDecrement()"},
            {"f(1, g())",
             "exprId(f) exprCallBegin() exprNar(1) exprId(g) exprCallBegin() exprCallEnd(0) exprCallEnd(2)"},
            {"pow(2, 3) + sqrt(x) + cos(1.5)",
             "exprNar(2) exprNar(3) exprBuiltinFunction2(42) exprId(x) "
             "exprBuiltinFunction1(38) exprBinary(0) exprDouble(1.5) "
             "exprBuiltinFunction1(34) exprBinary(0)"},
            {"true != false", "exprTrue() exprFalse() exprBinary(20)"},
            {"x - -2147483648", "exprId(x) exprNar(-2147483648) exprBinary(1)"},
            {"+x >= !y", "exprId(x) exprUnary(0) exprId(y) exprUnary(30) exprBinary(21)"},
        });
}

// Begin and End bracket the body. Over the type T or a range, End comes last, so i.x > 0 is all
// inside. Over the template P, End fires straight after the identifier i, so the dot and the
// comparison apply to the quantifier's result. A leading minus, as in -i, still belongs to the
// body.
TEST(ExpressionGrammar, QuantifiersOverATypeTakeTheLongestBodyOverATemplateTheShortest) {
    // Only T is registered as a type. P is not, so it fires exprId(P) first and takes the Dynamic
    // operations. In each case the range, type or template fires before Begin, ahead of the bound
    // name.
    expectTraces(
        expression,
        {
            {"forall (i : int[0,3]) i.x > 0",
             "exprNar(0) exprNar(3) typeBoundedInt(0) exprForAllBegin(i) exprId(i) exprDot(x) exprNar(0) "
             "exprBinary(22) exprForAllEnd(i)"},
            {"forall (i : P) i.x > 0",
             "exprId(P) exprForAllDynamicBegin(i, P) exprId(i) exprForAllDynamicEnd() exprDot(x) exprNar(0) "
             "exprBinary(22)"},
            {"exists (i : P) -i",
             "exprId(P) exprExistsAllDynamicBegin(i, P) exprId(i) exprUnary(1) "
             "exprExistsAllDynamicEnd()"},
            {"sum (i : T) i + 1",
             "typeName(0, T) exprSumBegin(i) exprId(i) exprNar(1) exprBinary(0) exprSumEnd(i)"},
            {"sum (i : P) i + 1",
             "exprId(P) exprSumDynamicBegin(i, P) exprId(i) exprSumDynamicEnd() exprNar(1) "
             "exprBinary(0)"},
            {"a = exists (j : T) j",
             "exprId(a) typeName(0, T) exprExistsBegin(j) exprId(j) exprExistsEnd(j) "
             "exprAssignment(45)"},
        },
        {"T"});
}

TEST(ExpressionGrammar, DynamicTemplateExpressions) {
    // exprSpawn carries the number of arguments, which lie above the template's name; exit takes
    // nothing.
    expectTraces(expression, {
                                 {"spawn P(1, 2)", "exprId(P) exprNar(1) exprNar(2) exprSpawn(2)"},
                                 {"exit()", "exprExit()"},
                             });
    // The path operator E<> is written first but fires last, as exprUnary(56) just before
    // property(). The foreach body is the shortest one again, so .x is applied after its End.
    Parsed parsed = parseQueries("E<> numOf(P) > 1 && foreach (p : P) p.x");
    EXPECT_EQ(
        "exprId(P) exprNumOf() exprNar(1) exprBinary(22) exprId(P) exprForeachDynamicBegin(p, P) "
        "exprId(p) exprForeachDynamicEnd() exprDot(x) exprBinary(10) exprUnary(56) property()",
        parsed.builder.operations());
}

TEST(ExpressionGrammar, BadPartsBecomePlaceholders) {
    // Both errors are inside brackets, which lets the parser resume at the closing one and finish
    // with status 0. exprFalse stands in for the bad part, so the operator that follows still
    // finds an operand.
    Parsed parenthesised = parseText(expression, "(1 +) + a[+]");
    EXPECT_EQ(0, parenthesised.status);
    // The bad index leaves the indexed expression under its placeholder.
    EXPECT_EQ(
        "exprNar(1) error($syntax_error: $unexpected ')') exprFalse() exprId(a) "
        "error($syntax_error: $unexpected ']') exprFalse() exprBinary(0)",
        parenthesised.builder.operations());
}

TEST(ExpressionGrammar, GuardFiresItsExpressionThenProcGuardOverTheWholeText) {
    // The trace adds each operation's span, counted in characters with the end excluded. An
    // operator covers its operands: x > 1 is 0 to 5, and joined with y at 9 to 10 it becomes 0 to
    // 10.
    Parsed parsed = parseText(guard, "x > 1 && y");
    EXPECT_EQ(
        "exprId(x)[0,1] exprNar(1)[4,5] exprBinary(22)[0,5] exprId(y)[9,10] exprBinary(10)[0,10] "
        "procGuard()[0,10]",
        parsed.builder.trace());
}

// Each declarator works on its own copy of the type, made by typeDuplicate, and typePop drops the
// original at the end. That is why a[3] becomes an array while b in the same declaration stays a
// plain int. The flag of declVar says whether an initialiser was given, and typeStruct carries the
// number of fields: a, b and c give 3.
TEST(DeclarationGrammar, VariablesTypesAndInitialisers) {
    // Initialiser lists are built from the inside out: { 2 } closes with count 1 before it is
    // taken as field b of the outer list, which closes with 2. Elements without a name fire
    // declFieldInit with no argument. The words sup and E, which have a meaning in queries, must
    // stay usable as variable names.
    expectTraces(
        declarations,
        {
            {"int a[3], b;",
             "typeInt(0) typeDuplicate() exprNar(3) typeArrayOfSize(0) declVar(a, 0) typeDuplicate() "
             "declVar(b, 0) typePop()"},
            {"const int N = 5;", "typeInt(1) typeDuplicate() exprNar(5) declVar(N, 1) typePop()"},
            {"urgent broadcast chan c;", "typeChannel(6) typeDuplicate() declVar(c, 0) typePop()"},
            {"struct { int a; bool b, c; } s;",
             "typeInt(0) typeDuplicate() structField(a) typePop() typeBool(0) typeDuplicate() structField(b) "
             "typeDuplicate() structField(c) typePop() typeStruct(0, 3) typeDuplicate() declVar(s, 0) "
             "typePop()"},
            {"int sup, E;",
             "typeInt(0) typeDuplicate() declVar(sup, 0) typeDuplicate() declVar(E, 0) typePop()"},
            {"int v = { 1, b: { 2 } };",
             "typeInt(0) typeDuplicate() exprNar(1) declFieldInit() exprNar(2) declFieldInit() "
             "declInitialieserList(1) "
             "declFieldInit(b) declInitialieserList(2) declVar(v, 1) typePop()"},
            {"meta int m; const scalar[3] s; double d; clock x; int[0,5] r; const bool f; broadcast chan g;",
             "typeInt(8) typeDuplicate() declVar(m, 0) typePop() exprNar(3) typeScalar(1) typeDuplicate() "
             "declVar(s, 0) typePop() typeDouble(0) typeDuplicate() declVar(d, 0) typePop() typeClock() "
             "typeDuplicate() declVar(x, 0) typePop() exprNar(0) exprNar(5) typeBoundedInt(0) "
             "typeDuplicate() "
             "declVar(r, 0) typePop() typeBool(1) typeDuplicate() declVar(f, 0) typePop() typeChannel(4) "
             "typeDuplicate() declVar(g, 0) typePop()"},
            {"typedef int T; T y;",
             "typeInt(0) typeDuplicate() declTypeDef(T) typePop() typeName(0, T) "
             "typeDuplicate() declVar(y, 0) typePop()"},
            {"typedef struct { int a; } S[2], U;",
             "typeInt(0) typeDuplicate() structField(a) typePop() "
             "typeStruct(0, 1) typeDuplicate() exprNar(2) typeArrayOfSize(0) "
             "declTypeDef(S) typeDuplicate() declTypeDef(U) typePop()"},
        });
}

TEST(DeclarationGrammar, ArrayDimensionsApplyLastWrittenFirst) {
    // For a[2][T][3] the sizes 2 and 3 wait on the expression stack and T on the type stack, above
    // the copied int. The number passed counts the type dimensions still waiting: [3] wraps the
    // int below T with 1, then T itself is used up with 1, then [2] finds none left and passes 0.
    // The result is an array of 2 over T over 3 ints.
    expectTraces(declarations,
                 {
                     {"int x[T];",
                      "typeInt(0) typeDuplicate() typeName(0, T) typeArrayOfType(1) declVar(x, 0) typePop()"},
                     {"int a[2][T][3];",
                      "typeInt(0) typeDuplicate() exprNar(2) typeName(0, T) exprNar(3) typeArrayOfSize(1) "
                      "typeArrayOfType(1) typeArrayOfSize(0) declVar(a, 0) typePop()"},
                     // dims is back to 0 for the next declarator: its size dimension wraps the type on top.
                     {"int x[T], y[4];",
                      "typeInt(0) typeDuplicate() typeName(0, T) typeArrayOfType(1) declVar(x, 0) "
                      "typeDuplicate() exprNar(4) typeArrayOfSize(0) declVar(y, 0) typePop()"},
                 },
                 {"T"});
}

TEST(DeclarationGrammar, BadDeclarationsAreSyntaxErrors) {
    // The order of prefixes is fixed: urgent broadcast is accepted elsewhere in these tests, the
    // reverse is not. Clocks and void take no const.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"broadcast urgent chan c;", "$syntax_error: $unexpected T_URGENT"},
        {"const clock x;", "$syntax_error: $unexpected T_CLOCK"},
        {"const void x;", "$syntax_error: $unexpected T_VOID"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(std::vector<std::string>{message}, parseText(declarations, text).builder.errors()) << text;
    }
    // The field without a name is dropped, so the struct closes with 0 fields, and s is still
    // declared.
    Parsed badStruct = parseText(declarations, "struct { int ; } s;");
    EXPECT_EQ(
        "typeInt(0) error($syntax_error: $unexpected ';') typeStruct(0, 0) typeDuplicate() declVar(s, 0) "
        "typePop()",
        badStruct.builder.operations());
    // The bad dimension is left out and the next one still applies, so a ends up as an array of 2
    // alone.
    Parsed badDimension = parseText(declarations, "int a[+][2];");
    EXPECT_EQ(
        "typeInt(0) typeDuplicate() error($syntax_error: $unexpected ']') exprNar(2) typeArrayOfSize(0) "
        "declVar(a, 0) typePop()",
        badDimension.builder.operations());
}

}  // namespace
}  // namespace Ardun::testing
