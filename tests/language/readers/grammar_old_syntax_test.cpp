// The old syntax: constants, process parameters and bodies, invariants, guards and transitions, and
// the order of a whole old model.
#include "support/parse_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Checks what old-syntax text makes the parser call on its builder. Each test hands text and a
// part code to parseText, which returns a status and a recording builder. The calls are then
// compared as one string joined by single spaces, so their order and arguments count as much as
// their presence. The part code must fit the text, since it selects which piece of a model the
// text is read as. Failing input is checked through status -1, the error list, or the error entry
// that stands among the operations.
constexpr int wholeModel = 0;
constexpr int declarations = 1;
constexpr int localDeclarations = 2;
constexpr int instantiations = 3;
constexpr int parameters = 5;
constexpr int invariant = 6;
constexpr int guard = 9;
constexpr int assignment = 11;
// Goes in as parseText's last argument. The one test that leaves the argument out gets the new
// syntax instead, so dropping it by accident changes which grammar a case exercises.
constexpr bool oldSyntax = false;

// One row pairs a fragment with the full trace expected from it. A trace fragment is not enough,
// because the comparison is for equality.
struct TraceCase {
    int partCode;
    const char* text;
    const char* operations;
};

// A declaration list pushes its type once, duplicates it for each name and pops it at the end:
// "const N 5, M 3;" gives typeInt(1), two typeDuplicate() and one typePop(). Constant parameters
// differ: "const c, d" pushes a new typeInt(1) per name, so no typePop() follows. A comma between
// conditions becomes exprBinary(10), and a guard ends with procGuard() while an invariant leaves
// its expression without a closing call.
TEST(OldSyntaxGrammar, Fragments) {
    const std::vector<TraceCase> cases = {
        {declarations, "const N 5, M 3;",
         "typeInt(1) typeDuplicate() exprNar(5) declVar(N, 1) typeDuplicate() exprNar(3) declVar(M, 1) "
         "typePop()"},
        {declarations, "int x; const a[2] { 1, 2 };",
         "typeInt(0) typeDuplicate() declVar(x, 0) typePop() typeInt(1) typeDuplicate() exprNar(2) "
         "typeArrayOfSize(0) exprNar(1) declFieldInit() exprNar(2) declFieldInit() declInitialieserList(2) "
         "declVar(a, 1) typePop()"},
        {parameters, "int a, b; const c, d",
         "typeInt(0) typeDuplicate() declParameter(a, 1) typeDuplicate() declParameter(b, 1) typePop() "
         "typeInt(1) declParameter(c, 0) typeInt(1) declParameter(d, 0)"},
        {guard, "a, b", "exprId(a) exprId(b) exprBinary(10) procGuard()"},
        {invariant, "x <= 5, y < 3",
         "exprId(x) exprNar(5) exprBinary(18) exprId(y) exprNar(3) exprBinary(17) exprBinary(10)"},
        {instantiations, "P1 = P(1);",
         "instantiationBegin(P1, 0, P) exprNar(1) instantiationEnd(P1, 0, P, 1)"},
        {localDeclarations, "int x; const y 1;",
         "typeInt(0) typeDuplicate() declVar(x, 0) typePop() typeInt(1) typeDuplicate() exprNar(1) "
         "declVar(y, 1) "
         "typePop()"},
        {assignment, "x := 1", "exprId(x) exprNar(1) exprAssignment(45) procUpdate()"},
        {guard, "x =< 2", "exprId(x) exprNar(2) exprBinary(18) procGuard()"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed text
    // tells which row failed.
    for (const TraceCase& c : cases) {
        Parsed parsed = parseText(c.partCode, c.text, oldSyntax);
        EXPECT_EQ(0, parsed.status) << c.text;
        EXPECT_EQ(c.operations, parsed.builder.operations()) << c.text;
    }
}

// The two invariants are joined into one expression before procState(s, 1, 0), whose 1 tells the
// builder that there is one to take. The second edge, "-> s { }", names no source and takes over
// that of the edge before it, hence procEdgeBegin(s, s, 1, ).
TEST(OldSyntaxGrammar, ProcessWithParametersInvariantsGuardsAndShorthandEdges) {
    Parsed parsed = parseText(declarations,
                              "process P(int a, b; const c, d) { state s { x <= 5, y < 3 }; init s; "
                              "trans s -> s { guard a, b; sync c!; assign x = 0; }, -> s { }; }",
                              oldSyntax);
    EXPECT_EQ(0, parsed.status);
    EXPECT_EQ(
        "typeInt(0) typeDuplicate() declParameter(a, 1) typeDuplicate() declParameter(b, 1) typePop() "
        "typeInt(1) declParameter(c, 0) typeInt(1) declParameter(d, 0) procBegin(P, 1, , ) exprId(x) "
        "exprNar(5) exprBinary(18) exprId(y) exprNar(3) exprBinary(17) exprBinary(10) procState(s, 1, 0) "
        "procStateInit(s) procEdgeBegin(s, s, 1, ) exprId(a) exprId(b) exprBinary(10) procGuard() exprId(c) "
        "procSync(1) exprId(x) exprNar(0) exprAssignment(45) procUpdate() procEdgeEnd(s, s) "
        "procEdgeBegin(s, s, 1, ) procEdgeEnd(s, s) procEnd()",
        parsed.builder.operations());
}

// The error entry must come before procBegin, and the body must still be read after it. With
// "junk" the parameter a is already declared when the error strikes; without a name the parameter
// list is dropped and the process is begun as "_".
TEST(OldSyntaxGrammar, BadProcessHeadersStillDeclareTheProcess) {
    Parsed junk = parseText(declarations, "process P(int a) junk { state s; init s; }", oldSyntax);
    EXPECT_EQ(
        "typeInt(0) typeDuplicate() declParameter(a, 1) typePop() "
        "error($syntax_error: $unexpected T_ID, $expecting '{') procBegin(P, 1, , ) procState(s, 0, 0) "
        "procStateInit(s) procEnd()",
        junk.builder.operations());
    Parsed noName = parseText(declarations, "process (a) { state s; init s; }", oldSyntax);
    EXPECT_EQ(
        "error($syntax_error: $unexpected '(') procBegin(_, 1, , ) procState(s, 0, 0) procStateInit(s) "
        "procEnd()",
        noName.builder.operations());
}

TEST(OldSyntaxGrammar, WholeModelTakesDeclarationsThenInstantiationsThenTheSystem) {
    Parsed model = parseText(wholeModel, "process P() { state s; init s; } P1 = P(); system P1;", oldSyntax);
    EXPECT_EQ(0, model.status);
    EXPECT_EQ(
        "procBegin(P, 1, , ) procState(s, 0, 0) procStateInit(s) procEnd() instantiationBegin(P1, 0, P) "
        "instantiationEnd(P1, 0, P, 0) process(P1) modelDone()",
        model.builder.operations());
    // The same pieces with the instantiation first. Once P1 = P(); has been read, a process
    // declaration can no longer follow, so T_PROCESS is the unexpected token and the only error.
    Parsed misplaced =
        parseText(wholeModel, "P1 = P(); process P() { state s; init s; } system P1;", oldSyntax);
    EXPECT_EQ(-1, misplaced.status);
    EXPECT_EQ(std::vector<std::string>{"$syntax_error: $unexpected T_PROCESS"}, misplaced.builder.errors());
}

TEST(OldSyntaxGrammar, NewComparisonsAreUnknownInNewText) {
    // Without the last argument the text is read as new syntax, where "=<" is no token. The same
    // guard parses under the old syntax in the fragments above. Only the first error is compared.
    Parsed parsed = parseText(guard, "x =< 2");
    EXPECT_EQ(-1, parsed.status);
    EXPECT_EQ("$Unknown_symbol", parsed.builder.errors().front());
}

}  // namespace
}  // namespace Ardun::testing
