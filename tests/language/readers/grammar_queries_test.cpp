// The query language through parsePropertyText (one query per line) and through the query part code
// of parseFragment (one query, no line breaks).
#include "support/parse_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Checks the builder calls made for queries, written in postfix order: operands first, then the
// operator, then property() to close the query. Most cases go through parseQueries, where line
// breaks separate queries. The part code below leads through parseText instead, where a line break
// separates nothing and query words such as sup are plain identifiers. The error cases show that
// calls made before a syntax error stay recorded, so a failing parse may still have delivered
// finished queries.
constexpr int queries = 14;

// The operations must include the closing property(), since the whole recorded trace is compared.
struct QueryCase {
    const char* text;
    const char* operations;
};

// Arguments carry what the operands alone don't show. In Pr bounds, "<=" gives a leading 1, "#"
// gives 0, and "c <=" gives 2 with c pushed ahead of the bound. For "simulate 5 [<= 10] { x, y } :
// 2 : done" the trace ends in exprSimulate(5, 1, 2, 1, 2): five runs, two expressions, a condition
// present and the 2 before it. A sup without braces pushes exprTrue() where inf { a } pushes a, so
// the operator finds two operands either way.
TEST(QueryGrammar, QueryForms) {
    const std::vector<QueryCase> cases = {
        {"A[] x > 0", "exprId(x) exprNar(0) exprBinary(22) exprUnary(59) property()"},
        {"E<> p", "exprId(p) exprUnary(56) property()"},
        {"A<> p", "exprId(p) exprUnary(58) property()"},
        {"E[] p", "exprId(p) exprUnary(57) property()"},
        {"p --> q", "exprId(p) exprId(q) exprBinary(60) property()"},
        {"A[ a U b ]", "exprId(a) exprId(b) exprBinary(61) property()"},
        {"A[ a W b ]", "exprId(a) exprId(b) exprBinary(62) property()"},
        {"A[] (p && A<> q)", "exprId(p) exprId(q) exprUnary(58) exprBinary(10) exprUnary(59) property()"},
        {"A[]* p", "exprId(p) exprUnary(63) property()"},
        {"E<>* p", "exprId(p) exprUnary(64) property()"},
        {"Pmax p", "exprId(p) exprUnary(66) property()"},
        {"A[] deadlock", "exprDeadlock() exprUnary(59) property()"},
        {"sat: S", "scenario(S) exprScenario(S) property()"},
        {"sup: x, y", "exprTrue() exprId(x) exprId(y) exprNary(101, 2) exprBinary(89) property()"},
        {"inf { a } : x", "exprId(a) exprId(x) exprNary(101, 1) exprBinary(90) property()"},
        {"Pr[<= 100](<> done) >= 0.5",
         "exprNar(100) exprId(done) exprProbaQualitative(1, 76, 21, 0.5) property()"},
        {"Pr[# <= 10](<> done)", "exprNar(10) exprId(done) exprProbaQuantitative(0, 76, 0) property()"},
        {"Pr[c <= 10](<> done)",
         "exprId(c) exprNar(10) exprId(done) exprProbaQuantitative(2, 76, 0) property()"},
        {"Pr[<= 5](a U b)", "exprNar(5) exprId(a) exprId(b) exprProbaQuantitative(1, 76, 1) property()"},
        {"Pr[<=5]([] a) >= Pr[<=5](<> b)",
         "exprNar(5) exprId(a) exprNar(5) exprId(b) exprProbaCompare(1, 75, 1, 76) property()"},
        {"E[<= 10; 100](max: x)", "exprNar(10) exprNar(100) exprId(x) exprProbaExpected(1, max) property()"},
        {"simulate 5 [<= 10] { x }", "exprNar(10) exprId(x) exprSimulate(5, 1, 1, 0, 0) property()"},
        {"simulate 5 [<= 10] { x } : d",
         "exprNar(10) exprId(x) exprId(d) exprSimulate(5, 1, 1, 1, 0) property()"},
        {"simulate 5 [<= 10] { x, y } : 2 : done",
         "exprNar(10) exprId(x) exprId(y) exprId(done) exprSimulate(5, 1, 2, 1, 2) property()"},
        {"Pr (a U[0;10] (<>[2;3] b))",
         "exprId(a) exprMitlAtom() exprId(b) exprMitlAtom() exprMitlDiamond(2, 3) exprMitlUntil(0, 10) "
         "exprMitlUntil() property()"},
        {"Pr ((X a) /\\ b)",
         "exprId(a) exprMitlAtom() exprMitlNext() exprId(b) exprMitlAtom() exprMitlConj() exprMitlUntil() "
         "property()"},
        {"Pr forall { i : P } a",
         "exprId(P) exprMITLDynamicForAllBegin(i, P) exprId(a) exprMitlAtom() exprMITLDynamicForAllEnd() "
         "exprMitlUntil() property()"},
        {"E<> numOf(P) > 1", "exprId(P) exprNumOf() exprNar(1) exprBinary(22) exprUnary(56) property()"},
    };
    // Each row gets a parse and a recording of its own, so operations from one query cannot leak
    // into the trace of the next.
    for (const QueryCase& c : cases) {
        Parsed parsed = parseQueries(c.text);
        EXPECT_EQ(0, parsed.status) << c.text;
        EXPECT_EQ(c.operations, parsed.builder.operations()) << c.text;
    }
}

// The scanner folds a run of line breaks into one token in query text, and the break after the
// last query adds no operation either. A stray property() for a blank line would show up here.
TEST(QueryGrammar, OneQueryPerLineAndEmptyLinesFireNothing) {
    Parsed parsed = parseQueries("A[] p\n\nE<> q\n");
    EXPECT_EQ(0, parsed.status);
    EXPECT_EQ("exprId(p) exprUnary(59) property() exprId(q) exprUnary(56) property()",
              parsed.builder.operations());
}

// The first query is complete before the parser meets ")" on the second line. Parsing stops there:
// the trace holds nothing of r, even though the third line is valid by itself.
TEST(QueryGrammar, ErrorOnALaterLineKeepsTheEarlierQueries) {
    Parsed parsed = parseQueries("A[] p\nE<> )\nA[] r");
    EXPECT_EQ(-1, parsed.status);
    EXPECT_EQ("exprId(p) exprUnary(59) property() error($syntax_error: $unexpected ')')",
              parsed.builder.operations());
}

// The line break yields no token here, so E<> follows p directly where only the end of the text
// may come. The first query has already fired property() by then.
TEST(QueryGrammar, QueryPartCodeHasNoLineBreaksNorQueryKeywords) {
    Parsed parsed = parseText(queries, "A[] p\nE<> q");
    EXPECT_EQ(-1, parsed.status);
    EXPECT_EQ("exprId(p) exprUnary(59) property() error($syntax_error: $unexpected T_EF, $expecting $end)",
              parsed.builder.operations());
    // With sup as an ordinary identifier it can be an operand: sup and x are pushed, compared by
    // exprBinary(17), and wrapped by the same exprUnary(59) as any other A[] query.
    EXPECT_EQ("exprId(sup) exprId(x) exprBinary(17) exprUnary(59) property()",
              parseText(queries, "A[] sup < x").builder.operations());
}

// The scanner hands out "control" as T_ID even in query text, so the T_CONTROL that the grammar
// expects after the braces doesn't arrive. The list in braces has been reduced by then, which is
// why exprNary(101, 2) precedes the error.
TEST(QueryGrammar, UnreachedFormsShapeTheMessages) {
    Parsed parsed = parseQueries("{ x, y } control: A[] p");
    EXPECT_EQ(-1, parsed.status);
    EXPECT_EQ(
        "exprId(x) exprId(y) exprNary(101, 2) error($syntax_error: $unexpected T_ID, $expecting T_CONTROL)",
        parsed.builder.operations());
    // "A[]+" is scanned as one token, T_AG_PLUS, and the parser refuses it at the start of a
    // query.
    EXPECT_EQ(std::vector<std::string>{"$syntax_error: $unexpected T_AG_PLUS, $expecting $end"},
              parseQueries("A[]+ p").builder.errors());
}

// At the start of a query, "E[" commits the parser to a path form, so "E[1] > 0" cannot be read as
// an indexed variable. After "-->" that choice is gone and E is an identifier again: E and 1 are
// pushed and exprArray() joins them.
TEST(QueryGrammar, IndexedAOrEAtTheStartOfAQueryIsAPathForm) {
    EXPECT_EQ(-1, parseQueries("E[1] > 0 --> p").status);
    EXPECT_EQ("exprId(p) exprId(E) exprNar(1) exprArray() exprBinary(60) property()",
              parseQueries("p --> E[1]").builder.operations());
}

}  // namespace
}  // namespace Ardun::testing
