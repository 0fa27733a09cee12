// Functions and statements, templates with their locations, edges and labels, instantiations and the
// system definition, as operation traces.
#include "support/parse_helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Part codes for parseFragment, one for each kind of text a model can hold. They are passed as
// plain numbers and must agree with the parser's own.
constexpr int wholeModel = 0;
constexpr int declarations = 1;
constexpr int localDeclarations = 2;
constexpr int instantiations = 3;
constexpr int systemDefinition = 4;
constexpr int parameters = 5;
constexpr int invariant = 6;
constexpr int exponentialRate = 7;
constexpr int select = 8;
constexpr int synchronisation = 10;
constexpr int assignment = 11;
constexpr int expressionList = 13;
constexpr int textProcess = 15;
constexpr int probability = 16;
constexpr int instanceLine = 17;
constexpr int message = 18;
constexpr int chartUpdate = 19;
constexpr int condition = 20;

// The part code is stored with each case, so one table can mix different kinds of fragment.
struct TraceCase {
    int partCode;
    const char* text;
    const char* operations;
};

// Parses each text as its own fragment and compares the operations fired, without spans. The names
// in types are known as types beforehand, which is how T y and a call can be told apart.
void expectTraces(const std::vector<TraceCase>& cases, const std::set<std::string>& types = {}) {
    for (const TraceCase& c : cases) {
        Parsed parsed;
        // Registered before the parse, because the builder is asked about names while the text is
        // being read.
        parsed.builder.typeNames.insert(types.begin(), types.end());
        parsed.status = parseFragment(c.text, parsed.builder, true, c.partCode, "");
        EXPECT_EQ(0, parsed.status) << c.text;
        // The text labels the failure, since many cases share this line.
        EXPECT_EQ(c.operations, parsed.builder.operations()) << c.text;
    }
}

// A function's parameters fire before declFuncBegin, so they are ready when the function starts.
// The word break is not special and reads as an ordinary identifier. An else goes with the nearest
// if: the inner one ends with ifEnd(1), the outer one with ifEnd(0).
TEST(StatementGrammar, FunctionsAndStatements) {
    // All three parts of a for head fire before forBegin, so the body is the only thing between
    // forBegin and forEnd. The other loops open before their condition, and a do loop fires its
    // condition after the body. returnStatement gets 1 with a value and 0 without.
    expectTraces(
        {
            {declarations, "int f(int a) { return a; }",
             "typeInt(0) typeInt(0) declParameter(a, 0) declFuncBegin(f) exprId(a) returnStatement(1) "
             "declFuncEnd()"},
            {declarations, "void f() { break; }",
             "typeVoid() declFuncBegin(f) exprId(break) exprStatement() declFuncEnd()"},
            {declarations, "void f() { if (a) if (b) x; else y; }",
             "typeVoid() declFuncBegin(f) ifBegin() exprId(a) ifBegin() exprId(b) exprId(x) exprStatement() "
             "ifElse() "
             "exprId(y) exprStatement() ifEnd(1) ifEnd(0) declFuncEnd()"},
            {declarations,
             "void f() { for (i = 0; i < 3; i++) { int z; } for (k : T) ; while (a) b; do c; while (d); "
             "return; "
             "assert x; }",
             "typeVoid() declFuncBegin(f) exprId(i) exprNar(0) exprAssignment(45) exprId(i) exprNar(3) "
             "exprBinary(17) "
             "exprId(i) exprPostIncrement() forBegin() openBlock() typeInt(0) typeDuplicate() declVar(z, 0) "
             "typePop() "
             "closeBlock() forEnd() typeName(0, T) iterationBegin(k) emptyStatement() iterationEnd(k) "
             "whileBegin() "
             "exprId(a) exprId(b) exprStatement() whileEnd() doWhileBegin() exprId(c) exprStatement() "
             "exprId(d) "
             "doWhileEnd() returnStatement(0) exprId(x) assertStatement() declFuncEnd()"},
        },
        {"T"});
}

TEST(StatementGrammar, OrderOfTheBlockAndLoopOperationsWithSpans) {
    // Some spans are not what one might expect. whileBegin covers the text up to the condition, 11
    // to 18, and whileEnd repeats the condition's 18 to 19 instead of the whole loop. closeBlock
    // covers the block's contents, 22 to 25, without the brace at 26, and declFuncEnd is just the
    // final brace.
    Parsed parsed = parseText(declarations, "void f() { while (a) { x; } }");
    EXPECT_EQ(
        "typeVoid()[0,4] declFuncBegin(f)[0,6] whileBegin()[11,18] exprId(a)[18,19] openBlock()[21,22] "
        "exprId(x)[23,24] exprStatement()[23,25] closeBlock()[22,25] whileEnd()[18,19] declFuncEnd()[28,29]",
        parsed.builder.trace());
}

TEST(StatementGrammar, Errors) {
    // A for head needs its expressions. The error is at the first semicolon, and the body at 20 is
    // still read, but no forBegin or forEnd fires around it.
    Parsed emptyLoopHead = parseText(declarations, "void f() { for (;;) ; }");
    EXPECT_EQ(
        "typeVoid()[0,4] declFuncBegin(f)[0,6] error($syntax_error: $unexpected ';')[16,17] "
        "emptyStatement()[20,21] declFuncEnd()[22,23]",
        emptyLoopHead.builder.trace());
    // Declarations come before statements in a block, so the int after x = 1 is refused.
    Parsed lateDeclaration = parseText(declarations, "void f() { x = 1; int y; }");
    EXPECT_EQ(std::vector<std::string>{"$syntax_error: $unexpected T_INT"}, lateDeclaration.builder.errors());
}

// Parameters fire before procBegin, with flag 1 for a reference; local declarations come after it
// and before the first state. procState tells whether an invariant and whether a rate was given,
// so a { x <= 5 } gives 1, 0 and b [ 2 : 3 ] gives 0, 1. The colon pair arrives as a single
// exprBinary(16). Commit and urgent names are marked in the order written.
TEST(TemplateGrammar, ProcessesLocationsAndEdges) {
    // An edge's labels fire between procEdgeBegin and procEdgeEnd, and the third argument is 1 for
    // -> and 0 for -u->. procSync gets 1 for an exclamation mark, 0 for a question mark and 2 for
    // a bare channel. Several assignments are folded by exprComma, so procUpdate fires once per
    // edge and not once per assignment.
    expectTraces(
        {
            {textProcess, "process P() { state a { x <= 5 }, b [ 2 : 3 ]; init a; }",
             "procBegin(P, 1, , ) exprId(x) exprNar(5) exprBinary(18) procState(a, 1, 0) exprNar(2) "
             "exprNar(3) "
             "exprBinary(16) procState(b, 0, 1) procStateInit(a) procEnd()"},
            {textProcess, "process P(int &r, const int k) { }",
             "typeInt(0) declParameter(r, 1) typeInt(1) declParameter(k, 0) procBegin(P, 1, , ) procEnd()"},
            {textProcess, "process P() { state a, b; branch q; commit a; urgent b, a; init a; }",
             "procBegin(P, 1, , ) procState(a, 0, 0) procState(b, 0, 0) procBranchpoint(q) "
             "procStateCommit(a) "
             "procStateUrgent(b) procStateUrgent(a) procStateInit(a) procEnd()"},
            {textProcess,
             "process P() { state a; init a; trans a -> a { select i : int[0,3], j : id_t; guard x > 1; sync "
             "c!; "
             "assign x = 1, y; }, -u-> a { sync c?; }, a -u-> a { sync c; }; }",
             "procBegin(P, 1, , ) procState(a, 0, 0) procStateInit(a) procEdgeBegin(a, a, 1, ) exprNar(0) "
             "exprNar(3) "
             "typeBoundedInt(0) procSelect(i) typeName(0, id_t) procSelect(j) exprId(x) exprNar(1) "
             "exprBinary(22) "
             "procGuard() exprId(c) procSync(1) exprId(x) exprNar(1) exprAssignment(45) exprId(y) "
             "exprComma() "
             "procUpdate() procEdgeEnd(a, a) procEdgeBegin(a, a, 0, ) exprId(c) procSync(0) procEdgeEnd(a, "
             "a) "
             "procEdgeBegin(a, a, 0, ) exprId(c) procSync(2) procEdgeEnd(a, a) procEnd()"},
            {declarations, "int x; process P() { int y; void f() { } state s; init s; }",
             "typeInt(0) typeDuplicate() declVar(x, 0) typePop() procBegin(P, 1, , ) typeInt(0) "
             "typeDuplicate() "
             "declVar(y, 0) typePop() typeVoid() declFuncBegin(f) declFuncEnd() procState(s, 0, 0) "
             "procStateInit(s) "
             "procEnd()"},
        },
        {"id_t"});
}

TEST(TemplateGrammar, ShorthandTransitionStartsAtTheLastExplicitBracedSource) {
    // An edge written without a source reuses the saved one, not the target of the edge before.
    // After a -> b, the short -> c therefore starts at a. In the second text c -> d replaces a as
    // saved source, so -> e starts at c. The short form itself saves nothing new.
    expectTraces({
        {textProcess, "process P() { state a, b, c; init a; trans a -> b { guard x > 1; }, -> c { }; }",
         "procBegin(P, 1, , ) procState(a, 0, 0) procState(b, 0, 0) procState(c, 0, 0) procStateInit(a) "
         "procEdgeBegin(a, b, 1, ) exprId(x) exprNar(1) exprBinary(22) procGuard() procEdgeEnd(a, b) "
         "procEdgeBegin(a, c, 1, ) procEdgeEnd(a, c) procEnd()"},
        {textProcess, "process P() { state a; init a; trans a -> b { }, c -> d { }, -> e { }; }",
         "procBegin(P, 1, , ) procState(a, 0, 0) procStateInit(a) procEdgeBegin(a, b, 1, ) procEdgeEnd(a, b) "
         "procEdgeBegin(c, d, 1, ) procEdgeEnd(c, d) procEdgeBegin(c, e, 1, ) procEdgeEnd(c, e) procEnd()"},
    });
    // A weighted edge does not set the saved source, and a new model starts without one.
    Parsed earlier = parseText(textProcess, "process P() { state a; init a; trans a -> b { }; }");
    // The saved source outlives a parse: the text above left a behind, and without this call the
    // short edge below would start at a.
    clearSavedSourceName();
    // The weight in brackets takes the place of the braces, so a is not saved and -> c has nothing
    // to start from.
    Parsed weighted = parseText(textProcess, "process P() { state a; init a; trans a -> b [1], -> c { }; }");
    // The missing source shows up as an empty name in both procEdgeBegin and procEdgeEnd.
    EXPECT_EQ(
        "procBegin(P, 1, , ) procState(a, 0, 0) procStateInit(a) procEdgeBegin(a, b, 1, ) exprNar(1) "
        "procProb() procEdgeEnd(a, b) procEdgeBegin(, c, 1, ) procEdgeEnd(, c) procEnd()",
        weighted.builder.operations());
}

TEST(TemplateGrammar, WholeModelClearsTheSavedSource) {
    // Leaves a as the saved source on purpose, with no clearing call after it.
    parseText(textProcess, "process P() { state a; init a; trans a -> b { }; }");
    // The weighted edge does not save a source either, so the outcome depends only on whether
    // parsing a whole model clears the old one.
    Parsed model =
        parseText(wholeModel, "process Q() { state a; init a; trans a -> b [1], -> c { }; } system Q;");
    // Had the source survived, this would read procEdgeBegin(a, c, 1, ).
    EXPECT_NE(std::string::npos, model.builder.operations().find("procEdgeBegin(, c, 1, )"));
}

TEST(TemplateGrammar, ProcessBodyErrors) {
    // A process needs at least one state.
    EXPECT_EQ(-1, parseText(textProcess, "process P() { int x; }").status);
    // It also needs an init line; neither error is recovered from, hence -1.
    EXPECT_EQ(-1, parseText(textProcess, "process P() { state a; }").status);
    // A bad invariant is recovered from at its closing brace: a is declared as if it had none,
    // with flags 0, 0, and the rest of the process follows as usual.
    Parsed badInvariant = parseText(textProcess, "process P() { state a { + }, b; init a; }");
    EXPECT_EQ(
        "procBegin(P, 1, , ) error($syntax_error: $unexpected '}') procState(a, 0, 0) procState(b, 0, 0) "
        "procStateInit(a) procEnd()",
        badInvariant.builder.operations());
}

// A label read on its own ends with the operation that attaches it, such as procSync, procProb or
// procCondition. Invariants, rates and expression lists fire no such operation and only leave
// their expression behind.
TEST(LabelGrammar, LabelFragments) {
    // The same list of assignments ends in procUpdate as an assignment but in procLscUpdate as a
    // chart update. An instance line with arguments is bracketed by a begin and an end that
    // carries their count, while a bare name fires one operation. Parameters need no
    // typeDuplicate, as each has a type of its own, and array sizes apply before declParameter.
    expectTraces(
        {
            {synchronisation, "c!", "exprId(c) procSync(1)"},
            {synchronisation, "c[1]?", "exprId(c) exprNar(1) exprArray() procSync(0)"},
            {synchronisation, "c", "exprId(c) procSync(2)"},
            {select, "i : int[0,3], j : id_t",
             "exprNar(0) exprNar(3) typeBoundedInt(0) procSelect(i) typeName(0, id_t) procSelect(j)"},
            {exponentialRate, "2 : 3", "exprNar(2) exprNar(3) exprBinary(16)"},
            {invariant, "x <= 5", "exprId(x) exprNar(5) exprBinary(18)"},
            {assignment, "x = 1, y = 2",
             "exprId(x) exprNar(1) exprAssignment(45) exprId(y) exprNar(2) exprAssignment(45) exprComma() "
             "procUpdate()"},
            {expressionList, "a, b", "exprId(a) exprId(b) exprComma()"},
            {probability, "w + 1", "exprId(w) exprNar(1) exprBinary(0) procProb()"},
            {instanceLine, "P(1, 2)", "instanceNameBegin(P) exprNar(1) exprNar(2) instancNameEnd(P, 2)"},
            {instanceLine, "Q", "instanceName(Q, 0)"},
            {message, "m", "exprId(m) procMessage(0)"},
            {chartUpdate, "x = 1, y",
             "exprId(x) exprNar(1) exprAssignment(45) exprId(y) exprComma() procLscUpdate()"},
            {condition, "x > 0", "exprId(x) exprNar(0) exprBinary(22) procCondition()"},
            {localDeclarations, "int x; void f() { }",
             "typeInt(0) typeDuplicate() declVar(x, 0) typePop() typeVoid() declFuncBegin(f) declFuncEnd()"},
            {parameters, "int a, bool &b[2]",
             "typeInt(0) declParameter(a, 0) typeBool(0) exprNar(2) typeArrayOfSize(0) declParameter(b, 1)"},
        },
        {"id_t"});
}

// instantiationBegin carries the number of the instance's own parameters, and instantiationEnd
// adds the number of arguments passed to the template. In P1(int i) = P(i) both are 1; in P1 =
// P(1) the first is 0. On the system line a comma keeps the priority level and < raises it, so
// incProcPriority fires between Q and R only.
TEST(SystemGrammar, InstantiationsPrioritiesAndTheSystemLine) {
    // Channel priorities pass the separator as its character code, 44 for the comma and 60 for <,
    // and the first channel opens the list. declIO ends with the number of channels, here 2, and
    // declProgress tells whether a guard came before the measure. In a gantt chart each entry
    // opens with ganttStart, before its own selects. Only a whole model ends in modelDone; a
    // system definition read alone does not.
    expectTraces(
        {
            {wholeModel, "P1 = P(1); system P1, Q < R;",
             "instantiationBegin(P1, 0, P) exprNar(1) instantiationEnd(P1, 0, P, 1) process(P1) process(Q) "
             "incProcPriority() process(R) modelDone()"},
            {wholeModel, "P1(int i) = P(i); system P1;",
             "typeInt(0) declParameter(i, 0) instantiationBegin(P1, 1, P) exprId(i) instantiationEnd(P1, 1, "
             "P, 1) "
             "process(P1) modelDone()"},
            {declarations, "chan priority a, b < default;",
             "exprId(a) beginChanPriority() exprId(b) addChanPriority(44) defaultChanPriority() "
             "addChanPriority(60)"},
            {wholeModel, "system P; IO P { a!, b? }",
             "process(P) exprId(a) exprSync(1) exprId(b) exprSync(0) declIO(P, 0, 2) modelDone()"},
            {wholeModel, "system P; progress { x; g : y; } gantt { G(i : T) : a -> b, for (j : T) c -> d; }",
             "process(P) exprId(x) declProgress(0) exprId(g) exprId(y) declProgress(1) ganttDeclStart(G) "
             "typeName(0, T) ganttDeclSelect(i) exprId(a) exprId(b) ganttStart() ganttEntryEnd() "
             "ganttStart() "
             "typeName(0, T) ganttEntrySelect(j) exprId(c) exprId(d) ganttEntryEnd() ganttDeclEnd() "
             "modelDone()"},
            {systemDefinition, "system A, B;", "process(A) process(B)"},
            {instantiations, "P1 = P(); P2 = P(1, 2);",
             "instantiationBegin(P1, 0, P) instantiationEnd(P1, 0, P, 0) instantiationBegin(P2, 0, P) "
             "exprNar(1) "
             "exprNar(2) instantiationEnd(P2, 0, P, 2)"},
            {declarations, "dynamic D(int a); before_update { x = 1 } after_update { y }",
             "typeInt(0) declParameter(a, 0) declDynamicTemplate(D) exprId(x) exprNar(1) exprAssignment(45) "
             "beforeUpdate() exprId(y) afterUpdate()"},
        },
        {"T"});
}

TEST(SystemGrammar, ModelDoneOnceAndErrorsAfterACompleteModel) {
    // IO has to come before progress. By then the model is already complete, so modelDone has
    // fired, once, and the trailing IO is reported as unexpected where the text should end.
    Parsed progressFirst = parseText(wholeModel, "system P; progress { x; } IO P { a! }");
    EXPECT_EQ(-1, progressFirst.status);
    EXPECT_EQ(
        "process(P) exprId(x) declProgress(0) modelDone() "
        "error($syntax_error: $unexpected T_IO, $expecting $end)",
        progressFirst.builder.operations());
    // A model without a system line is incomplete, and the error falls on the end of the text.
    Parsed noSystem = parseText(wholeModel, "int x;");
    EXPECT_EQ(-1, noSystem.status);
    EXPECT_EQ(std::vector<std::string>{"$syntax_error: $unexpected $end"}, noSystem.builder.errors());
    // An error within the system line is recovered from: P is kept, modelDone still fires and the
    // status is 0.
    Parsed badSystemLine = parseText(wholeModel, "system P, ;");
    EXPECT_EQ(0, badSystemLine.status);
    EXPECT_EQ("process(P) error($syntax_error: $unexpected ';') modelDone()",
              badSystemLine.builder.operations());
}

TEST(SystemGrammar, ExpectedListsOfFourAndOfFiveOrMore) {
    // Where five or more tokens would be accepted, the message names only the unexpected one.
    Parsed five = parseText(wholeModel, "system P; IO P { a b }");
    EXPECT_EQ(std::vector<std::string>{"$syntax_error: $unexpected T_ID"}, five.builder.errors());
    // With four candidates all of them are listed, joined by $or.
    Parsed four = parseQueries("Pr ((X a) b)");
    EXPECT_EQ(
        std::vector<std::string>{"$syntax_error: $unexpected T_ID, $expecting T_MITL_AND $or T_MITL_OR $or "
                                 "'U' $or 'R'"},
        four.builder.errors());
}

}  // namespace
}  // namespace Ardun::testing
