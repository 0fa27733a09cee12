// The base of every builder: it rejects each construct it is not told how to build with an
// Ardun::NotSupportedException naming the operation ("typeInt is not supported"), and it keeps the
// current source span that the reader sets before each call.
//
// A builder can only be made from Ardun::ExpressionBuilder or a class below it: the position record,
// the two diagnostics and a few query forms stay abstract here.
#ifndef KALVEX_LANGUAGE_READERS_ABSTRACT_BUILDER_H
#define KALVEX_LANGUAGE_READERS_ABSTRACT_BUILDER_H

#include "foundation/base/exceptions.h"
#include "language/model/position.h"
#include "language/readers/parser_builder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Ardun {

class AbstractBuilder : public ParserBuilder {
  public:
    // Names of the scenario charts of the document being read; the XML reader appends each chart's
    // name before it reports the chart's procBegin, so that the system builder treats it as a chart.
    std::vector<std::string> chartNames;

    void setCurrentSpan(int start, int end) override;
    bool isTypeName(const char* name) override;
    bool dropTooDeepExpression() override;

    void typeDuplicate() override;
    void typePop() override;
    void typeBool(int prefix) override;
    void typeInt(int prefix) override;
    void typeDouble(int prefix) override;
    void typeBoundedInt(int prefix) override;
    void typeChannel(int prefix) override;
    void typeClock() override;
    void typeVoid() override;
    void typeArrayOfSize(int n) override;
    void typeArrayOfType(int n) override;
    void typeScalar(int prefix) override;
    void typeName(int prefix, const char* name) override;
    void typeStruct(int prefix, int fields) override;
    void structField(const char* name) override;
    void declTypeDef(const char* name) override;

    void declVar(const char* name, bool hasInitialiser) override;
    void declInitialieserList(int count) override;
    void declFieldInit(const char* name) override;
    void declProgress(bool hasGuard) override;
    void ganttDeclStart(const char* name) override;
    void ganttDeclSelect(const char* name) override;
    void ganttDeclEnd() override;
    void ganttStart() override;
    void ganttEntrySelect(const char* name) override;
    void ganttEntryEnd() override;
    void declParameter(const char* name, bool byReference) override;
    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;

    void procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                   const std::string& mode) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant, bool hasRate) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* from, const char* to, bool controllable, const char* action) override;
    void procEdgeEnd(const char* from, const char* to) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int direction) override;
    void procUpdate() override;
    void procProb() override;
    void procBranchpoint(const char* name) override;

    void procInstanceLine() override;
    void instanceName(const char* name, bool withArguments) override;
    void instanceNameBegin(const char* name) override;
    void instancNameEnd(const char* name, int arguments) override;
    void procMessage(const char* from, const char* to, int location, bool inPrechart) override;
    void procMessage(int direction) override;
    void procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                       bool hot) override;
    void procCondition() override;
    void procLscUpdate(const char* anchor, int location, bool inPrechart) override;
    void procLscUpdate() override;
    void hasPrechart(bool value) override;

    void openBlock() override;
    void closeBlock() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void breakStatement() override;
    void continueStatement() override;
    void switchStatement() override;
    void switchEnd() override;
    void caseBegin() override;
    void caseEnd() override;
    void defaultBegin() override;
    void defaultEnd() override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;
    void assertStatement() override;

    void exprFalse() override;
    void exprTrue() override;
    void exprDouble(double value) override;
    void exprId(const char* name) override;
    void exprNar(int value) override;
    void exprCallBegin() override;
    void exprCallEnd(int arguments) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprNary(int kind, int count) override;
    void exprScenario(const char* name) override;
    void exprTernary(int kind, bool firstIsTrue) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* member) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;
    void exprSumBegin(const char* name) override;
    void exprSumEnd(const char* name) override;

    void exprSync(int direction) override;
    void declIO(const char* name, int parameters, int count) override;

    void exprProbaQualitative(int boundKind, int pathKind, int comparison, double probability) override;
    void exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) override;
    void exprProbaExpected(int boundKind, const char* aggregate) override;
    void exprBuiltinFunction1(int kind) override;
    void exprBuiltinFunction2(int kind) override;
    void exprMitlUntil() override;
    void exprMitlUntil(int lower, int upper) override;
    void exprMitlRelease(int lower, int upper) override;
    void exprMitlDisj() override;
    void exprMitlConj() override;
    void exprMitlNext() override;
    void exprMitlAtom() override;

    void instantiationBegin(const char* name, int parameters, const char* templateName) override;
    void instantiationEnd(const char* name, int parameters, const char* templateName, int arguments) override;
    void process(const char* name) override;
    void modelDone() override;
    void property() override;
    void scenario(const char* name) override;
    int parse(const char* text) override;
    void beforeUpdate() override;
    void afterUpdate() override;
    void beginChanPriority() override;
    void addChanPriority(char separator) override;
    void defaultChanPriority() override;
    void incProcPriority() override;
    void procPriority(const char* name) override;
    void declDynamicTemplate(const char* name) override;

    void exprSpawn(int arguments) override;
    void exprExit() override;
    void exprNumOf() override;
    void exprForAllDynamicBegin(const char* name, const char* templateName) override;
    void exprForAllDynamicEnd() override;
    void exprExistsAllDynamicBegin(const char* name, const char* templateName) override;
    void exprExistsAllDynamicEnd() override;
    void exprSumDynamicBegin(const char* name, const char* templateName) override;
    void exprSumDynamicEnd() override;
    void exprForeachDynamicBegin(const char* name, const char* templateName) override;
    void exprForeachDynamicEnd() override;
    void exprMITLDynamicForAllBegin(const char* name, const char* templateName) override;
    void exprMITLDynamicForAllEnd() override;
    void exprMITLDynamicExistsBegin(const char* name, const char* templateName) override;
    void exprMITLDynamicExistsEnd() override;
    void exprDynamicProcessExpr() override;

    // Further forms of two query operations; no reader calls them and no builder takes them.
    using ParserBuilder::exprProbaQuantitative;
    using ParserBuilder::exprSimulate;
    virtual void exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition, int comparison);
    virtual void exprSimulate(int runs, int boundKind, int expressions);

    // The depths of the operand stacks, so that a reader can take back what a fragment that failed,
    // or one it does not use, left on them.
    struct StackDepths {
        std::size_t expressions = 0;
        std::size_t types = 0;
        std::size_t scopes = 0;
        bool operator==(const StackDepths&) const = default;
    };
    // None for a builder that keeps no operand stacks.
    virtual std::optional<StackDepths> stackDepths() const;
    // Drops whatever lies above depths on each stack.
    virtual void restoreStackDepths(const StackDepths& depths);

    // Diagnostics formatted printf-style, cut to 255 characters, reported at the current span. Model
    // text belongs in the arguments, never in the format.
    void reportErrorf(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);
    void reportWarningf(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);

  protected:
    // The span set by the reader's last setCurrentSpan; (0, 2147483647) until the first one.
    position_t currentSpan;
};

}  // namespace Ardun

#endif
