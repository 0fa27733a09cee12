// The ordered callback interface through which the readers of the model language report what they
// parse.
//
// A reader never makes model objects itself: every construct it recognises becomes one call here, in
// the order it is recognised, operands before their operator. Builders keep an expression, a type and
// a scope stack; an operation that consumes N expressions takes the top N (the deepest is the first
// operand) and every operation that makes an expression or a type pushes exactly one entry, so the
// reader's grammar and the builder's stacks stay in step. Before each call the reader sets the span
// of the construct with setCurrentSpan; the builder stamps what it makes with that span.
//
// Argument conventions: names are C strings valid only during the call; a prefix is the set of type
// prefixes read before a type (1 const, 2 urgent, 4 broadcast, 6 urgent and broadcast, 8 meta); a
// kind is an Ardun::nodekind_t code; a bound kind is 0 (steps), 1 (time) or 2 (a clock or expression
// bound, pushed below the other operands).
#ifndef KALVEX_LANGUAGE_READERS_PARSER_BUILDER_H
#define KALVEX_LANGUAGE_READERS_PARSER_BUILDER_H

#include <string>
#include <vector>

namespace Ardun {

class ParserBuilder {
  public:
    virtual ~ParserBuilder() = default;

    // Housekeeping
    virtual void recordPosition(int position, int offset, int line, const std::string& path) = 0;
    virtual void setCurrentSpan(int start, int end) = 0;
    virtual void reportError(const std::string& message) = 0;
    virtual void reportWarning(const std::string& message) = 0;
    virtual bool isTypeName(const char* name) = 0;
    // Whether the expression the last operation made is nested deeper than the walks over expression
    // trees can take. Such an expression is dropped, and the reader stops as when its own stack is
    // full.
    virtual bool dropTooDeepExpression() = 0;

    // Types (the type stack)
    virtual void typeDuplicate() = 0;
    virtual void typePop() = 0;
    virtual void typeBool(int prefix) = 0;
    virtual void typeInt(int prefix) = 0;
    virtual void typeDouble(int prefix) = 0;
    virtual void typeBoundedInt(int prefix) = 0;
    virtual void typeChannel(int prefix) = 0;
    virtual void typeClock() = 0;
    virtual void typeVoid() = 0;
    virtual void typeArrayOfSize(int n) = 0;
    virtual void typeArrayOfType(int n) = 0;
    virtual void typeScalar(int prefix) = 0;
    virtual void typeName(int prefix, const char* name) = 0;
    virtual void typeStruct(int prefix, int fields) = 0;
    virtual void structField(const char* name) = 0;
    virtual void declTypeDef(const char* name) = 0;

    // Declarations
    virtual void declVar(const char* name, bool hasInitialiser) = 0;
    virtual void declInitialieserList(int count) = 0;
    virtual void declFieldInit(const char* name) = 0;
    virtual void declProgress(bool hasGuard) = 0;
    virtual void ganttDeclStart(const char* name) = 0;
    virtual void ganttDeclSelect(const char* name) = 0;
    virtual void ganttDeclEnd() = 0;
    virtual void ganttStart() = 0;
    virtual void ganttEntrySelect(const char* name) = 0;
    virtual void ganttEntryEnd() = 0;
    virtual void declParameter(const char* name, bool byReference) = 0;
    virtual void declFuncBegin(const char* name) = 0;
    virtual void declFuncEnd() = 0;

    // Templates, locations and edges
    virtual void procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                           const std::string& mode) = 0;
    virtual void procEnd() = 0;
    virtual void procState(const char* name, bool hasInvariant, bool hasRate) = 0;
    virtual void procStateCommit(const char* name) = 0;
    virtual void procStateUrgent(const char* name) = 0;
    virtual void procStateInit(const char* name) = 0;
    virtual void procEdgeBegin(const char* from, const char* to, bool controllable, const char* action) = 0;
    virtual void procEdgeEnd(const char* from, const char* to) = 0;
    virtual void procSelect(const char* name) = 0;
    virtual void procGuard() = 0;
    virtual void procSync(int direction) = 0;
    virtual void procUpdate() = 0;
    virtual void procProb() = 0;
    virtual void procBranchpoint(const char* name) = 0;

    // Scenario charts
    virtual void procInstanceLine() = 0;
    virtual void instanceName(const char* name, bool withArguments) = 0;
    virtual void instanceNameBegin(const char* name) = 0;
    virtual void instancNameEnd(const char* name, int arguments) = 0;
    virtual void procMessage(const char* from, const char* to, int location, bool inPrechart) = 0;
    virtual void procMessage(int direction) = 0;
    virtual void procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                               bool hot) = 0;
    virtual void procCondition() = 0;
    virtual void procLscUpdate(const char* anchor, int location, bool inPrechart) = 0;
    virtual void procLscUpdate() = 0;
    virtual void hasPrechart(bool value) = 0;

    // Statements
    virtual void openBlock() = 0;
    virtual void closeBlock() = 0;
    virtual void emptyStatement() = 0;
    virtual void forBegin() = 0;
    virtual void forEnd() = 0;
    virtual void iterationBegin(const char* name) = 0;
    virtual void iterationEnd(const char* name) = 0;
    virtual void whileBegin() = 0;
    virtual void whileEnd() = 0;
    virtual void doWhileBegin() = 0;
    virtual void doWhileEnd() = 0;
    virtual void ifBegin() = 0;
    virtual void ifElse() = 0;
    virtual void ifEnd(bool hasElse) = 0;
    virtual void breakStatement() = 0;
    virtual void continueStatement() = 0;
    virtual void switchStatement() = 0;
    virtual void switchEnd() = 0;
    virtual void caseBegin() = 0;
    virtual void caseEnd() = 0;
    virtual void defaultBegin() = 0;
    virtual void defaultEnd() = 0;
    virtual void exprStatement() = 0;
    virtual void returnStatement(bool hasValue) = 0;
    virtual void assertStatement() = 0;

    // Expressions
    virtual void exprFalse() = 0;
    virtual void exprTrue() = 0;
    virtual void exprDouble(double value) = 0;
    virtual void exprId(const char* name) = 0;
    virtual void exprNar(int value) = 0;
    virtual void exprCallBegin() = 0;
    virtual void exprCallEnd(int arguments) = 0;
    virtual void exprArray() = 0;
    virtual void exprPostIncrement() = 0;
    virtual void exprPreIncrement() = 0;
    virtual void exprPostDecrement() = 0;
    virtual void exprPreDecrement() = 0;
    virtual void exprAssignment(int kind) = 0;
    virtual void exprUnary(int kind) = 0;
    virtual void exprBinary(int kind) = 0;
    virtual void exprNary(int kind, int count) = 0;
    virtual void exprScenario(const char* name) = 0;
    virtual void exprTernary(int kind, bool firstIsTrue) = 0;
    virtual void exprInlineIf() = 0;
    virtual void exprComma() = 0;
    virtual void exprDot(const char* member) = 0;
    virtual void exprDeadlock() = 0;
    virtual void exprForAllBegin(const char* name) = 0;
    virtual void exprForAllEnd(const char* name) = 0;
    virtual void exprExistsBegin(const char* name) = 0;
    virtual void exprExistsEnd(const char* name) = 0;
    virtual void exprSumBegin(const char* name) = 0;
    virtual void exprSumEnd(const char* name) = 0;

    // Synchronisation lists and I/O declarations
    virtual void exprSync(int direction) = 0;
    virtual void declIO(const char* name, int parameters, int count) = 0;

    // Queries
    virtual void exprProbaQualitative(int boundKind, int pathKind, int comparison, double probability) = 0;
    virtual void exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition) = 0;
    virtual void exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) = 0;
    virtual void exprProbaExpected(int boundKind, const char* aggregate) = 0;
    virtual void exprBuiltinFunction1(int kind) = 0;
    virtual void exprBuiltinFunction2(int kind) = 0;
    virtual void exprMitlUntil() = 0;
    virtual void exprMitlUntil(int lower, int upper) = 0;
    virtual void exprMitlRelease(int lower, int upper) = 0;
    virtual void exprMitlDisj() = 0;
    virtual void exprMitlConj() = 0;
    virtual void exprMitlNext() = 0;
    virtual void exprMitlAtom() = 0;
    virtual void exprMitlDiamond(int lower, int upper) = 0;
    virtual void exprMitlBox(int lower, int upper) = 0;
    virtual void exprSimulate(int runs, int boundKind, int expressions, bool filtered, int limit) = 0;

    // System line, updates and priorities
    virtual void instantiationBegin(const char* name, int parameters, const char* templateName) = 0;
    virtual void instantiationEnd(const char* name, int parameters, const char* templateName,
                                  int arguments) = 0;
    virtual void process(const char* name) = 0;
    virtual void modelDone() = 0;
    virtual void property() = 0;
    virtual void scenario(const char* name) = 0;
    // Not a reader callback: the owner of a query builder asks it to read the text as a query with
    // itself as the builder; the result is the reader's status.
    virtual int parse(const char* text) = 0;
    virtual void beforeUpdate() = 0;
    virtual void afterUpdate() = 0;
    virtual void beginChanPriority() = 0;
    virtual void addChanPriority(char separator) = 0;
    virtual void defaultChanPriority() = 0;
    virtual void incProcPriority() = 0;
    virtual void procPriority(const char* name) = 0;
    virtual void declDynamicTemplate(const char* name) = 0;

    // Dynamic templates
    virtual void exprSpawn(int arguments) = 0;
    virtual void exprExit() = 0;
    virtual void exprNumOf() = 0;
    virtual void exprForAllDynamicBegin(const char* name, const char* templateName) = 0;
    virtual void exprForAllDynamicEnd() = 0;
    virtual void exprExistsAllDynamicBegin(const char* name, const char* templateName) = 0;
    virtual void exprExistsAllDynamicEnd() = 0;
    virtual void exprSumDynamicBegin(const char* name, const char* templateName) = 0;
    virtual void exprSumDynamicEnd() = 0;
    virtual void exprForeachDynamicBegin(const char* name, const char* templateName) = 0;
    virtual void exprForeachDynamicEnd() = 0;
    virtual void exprMITLDynamicForAllBegin(const char* name, const char* templateName) = 0;
    virtual void exprMITLDynamicForAllEnd() = 0;
    virtual void exprMITLDynamicExistsBegin(const char* name, const char* templateName) = 0;
    virtual void exprMITLDynamicExistsEnd() = 0;
    virtual void exprDynamicProcessExpr() = 0;
};

}  // namespace Ardun

#endif
