/*
 * Gives the builder operations their default bodies, nearly all of which refuse the call by
 * throwing NotSupportedException with the operation's name. Two helpers make the text, one adding
 * " is not supported" and one passing the bare name, so the wording depends on the operation. A
 * few operations are harmless instead: they do nothing, or answer false or no value. The
 * printf-style reporting methods format into a bounded buffer and hand the finished string to
 * reportError or reportWarning. The only member written directly here is the current span, so a
 * refused call leaves the builder as it was.
 */
#include "language/readers/abstract_builder.h"

#include "language/model/front_end_exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Ardun {

namespace {

// This must not return: parse relies on it for having no return statement. The text for "typeInt"
// becomes "typeInt is not supported".
[[noreturn]] void rejectUnsupported(const char* operation) {
    // The joined string is a temporary that lives until the end of this throw expression, so the
    // pointer from c_str is valid only while the exception is being constructed.
    throw NotSupportedException((std::string(operation) + " is not supported").c_str());
}

// Priorities, updates, I/O declarations and dynamic templates are rejected with the bare name.
[[noreturn]] void rejectWithBareName(const char* operation) {
    // The callers pass string literals, which last as long as the program, so the pointer stays
    // valid while the exception travels.
    throw NotSupportedException(operation);
}

// The capacity counts the terminating null, so a diagnostic keeps at most 255 characters.
constexpr int diagnosticCapacity = 256;

// The argument list is used up by the formatting. The caller that started it must still end it,
// and must not read from it again.
std::string formatDiagnostic(const char* format, va_list arguments) {
    char text[diagnosticCapacity] = "";
    // The size limit cuts longer text without an error: a message of 300 characters keeps its
    // first 255. The cut counts bytes, so it can fall inside a multibyte character.
    vsnprintf(text, sizeof text, format, arguments);
    return text;
}

}  // namespace

void AbstractBuilder::setCurrentSpan(int start, int end) {
    // Each call replaces the whole span; the previous one is neither merged nor kept, and start
    // and end are not compared here.
    currentSpan = position_t(start, end);
}

bool AbstractBuilder::isTypeName(const char*) {
    // With this default no name counts as a type, so a builder that knows type names has to supply
    // its own answer.
    return false;
}

bool AbstractBuilder::dropTooDeepExpression() {
    // Answers false without changing anything, whatever the state of the builder.
    return false;
}

// The empty body makes this notification optional: a builder that needs no final step can leave it
// alone, unlike the operations below, which throw.
void AbstractBuilder::modelDone() {}

std::optional<AbstractBuilder::StackDepths> AbstractBuilder::stackDepths() const {
    // No value is different from a set of depths that are all zero: it says that this builder has
    // none to offer. The empty restoreStackDepths matches it, so a builder that returns depths
    // here should also give that method a body.
    return std::nullopt;
}

void AbstractBuilder::restoreStackDepths(const StackDepths&) {}

// The format must match the arguments in number and type, as for printf. Variable text belongs in
// an argument: reportErrorf("%s", text) prints a percent sign in text as it stands, while passing
// text as the format would have it interpreted.
void AbstractBuilder::reportErrorf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = formatDiagnostic(format, arguments);
    // The list is ended before the report is made, so it is already closed if reportError throws.
    // The message is a string of its own by then and no longer depends on the arguments.
    va_end(arguments);
    reportError(message);
}

// Follows the same rules as reportErrorf, including the 255-character limit, and differs only in
// where the finished message goes.
void AbstractBuilder::reportWarningf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = formatDiagnostic(format, arguments);
    va_end(arguments);
    reportWarning(message);
}

// Types

void AbstractBuilder::typeDuplicate() {
    // The helper is a free function that never sees the builder, so a caller that catches the
    // exception finds no half-made type left behind by this call.
    rejectUnsupported("typeDuplicate");
}
void AbstractBuilder::typePop() {
    rejectUnsupported("typePop");
}
void AbstractBuilder::typeBool(int) {
    // The argument is unnamed because it is not used: calls with different values produce the same
    // text.
    rejectUnsupported("typeBool");
}
void AbstractBuilder::typeInt(int) {
    rejectUnsupported("typeInt");
}
void AbstractBuilder::typeDouble(int) {
    rejectUnsupported("typeDouble");
}
void AbstractBuilder::typeBoundedInt(int) {
    rejectUnsupported("typeBoundedInt");
}
void AbstractBuilder::typeChannel(int) {
    rejectUnsupported("typeChannel");
}
void AbstractBuilder::typeClock() {
    rejectUnsupported("typeClock");
}
void AbstractBuilder::typeVoid() {
    rejectUnsupported("typeVoid");
}
void AbstractBuilder::typeArrayOfSize(int) {
    // An array sized by an expression and one sized by a type are separate operations, so the
    // message tells which form was refused.
    rejectUnsupported("typeArrayOfSize");
}
void AbstractBuilder::typeArrayOfType(int) {
    rejectUnsupported("typeArrayOfType");
}
void AbstractBuilder::typeScalar(int) {
    rejectUnsupported("typeScalar");
}
void AbstractBuilder::typeName(int, const char*) {
    rejectUnsupported("typeName");
}
void AbstractBuilder::typeStruct(int, int) {
    rejectUnsupported("typeStruct");
}
void AbstractBuilder::structField(const char*) {
    rejectUnsupported("structField");
}
void AbstractBuilder::declTypeDef(const char*) {
    rejectUnsupported("declTypeDef");
}
// Declarations

void AbstractBuilder::declVar(const char*, bool) {
    rejectUnsupported("declVar");
}
void AbstractBuilder::declInitialieserList(int) {
    // The text repeats the spelling of the method, so searching the sources for a reported name
    // leads to the operation that threw.
    rejectUnsupported("declInitialieserList");
}
void AbstractBuilder::declFieldInit(const char*) {
    rejectUnsupported("declFieldInit");
}
void AbstractBuilder::declProgress(bool) {
    rejectUnsupported("declProgress");
}
void AbstractBuilder::ganttDeclStart(const char*) {
    rejectUnsupported("ganttDeclStart");
}
void AbstractBuilder::ganttDeclSelect(const char*) {
    rejectUnsupported("ganttDeclSelect");
}
void AbstractBuilder::ganttDeclEnd() {
    rejectUnsupported("ganttDeclEnd");
}
void AbstractBuilder::ganttStart() {
    rejectUnsupported("ganttStart");
}
void AbstractBuilder::ganttEntrySelect(const char*) {
    rejectUnsupported("ganttEntrySelect");
}
void AbstractBuilder::ganttEntryEnd() {
    rejectUnsupported("ganttEntryEnd");
}
void AbstractBuilder::declParameter(const char*, bool) {
    rejectUnsupported("declParameter");
}
void AbstractBuilder::declFuncBegin(const char*) {
    // Refusing the opening call normally ends the whole sequence: declFuncEnd is reached only if
    // the caller catches the exception and carries on. A builder that accepts one half of such a
    // pair needs the other half too, or the refusal comes at the end of the construct.
    rejectUnsupported("declFuncBegin");
}
void AbstractBuilder::declFuncEnd() {
    rejectUnsupported("declFuncEnd");
}
// Templates, locations and edges

void AbstractBuilder::procBegin(const char*, bool, const std::string&, const std::string&) {
    rejectUnsupported("procBegin");
}
void AbstractBuilder::procEnd() {
    rejectUnsupported("procEnd");
}
void AbstractBuilder::procState(const char*, bool, bool) {
    // The flags do not matter here; a state is refused with or without them, and its name does not
    // appear in the message.
    rejectUnsupported("procState");
}
void AbstractBuilder::procStateCommit(const char*) {
    rejectUnsupported("procStateCommit");
}
void AbstractBuilder::procStateUrgent(const char*) {
    rejectUnsupported("procStateUrgent");
}
void AbstractBuilder::procStateInit(const char*) {
    rejectUnsupported("procStateInit");
}
void AbstractBuilder::procEdgeBegin(const char*, const char*, bool, const char*) {
    rejectUnsupported("procEdgeBegin");
}
void AbstractBuilder::procEdgeEnd(const char*, const char*) {
    rejectUnsupported("procEdgeEnd");
}
void AbstractBuilder::procSelect(const char*) {
    rejectUnsupported("procSelect");
}
void AbstractBuilder::procGuard() {
    rejectUnsupported("procGuard");
}
void AbstractBuilder::procSync(int) {
    rejectUnsupported("procSync");
}
void AbstractBuilder::procUpdate() {
    rejectUnsupported("procUpdate");
}
void AbstractBuilder::procProb() {
    rejectUnsupported("procProb");
}
void AbstractBuilder::procBranchpoint(const char*) {
    rejectUnsupported("procBranchpoint");
}
// Scenario charts

void AbstractBuilder::procInstanceLine() {
    rejectUnsupported("procInstanceLine");
}
void AbstractBuilder::instanceName(const char*, bool) {
    rejectUnsupported("instanceName");
}
void AbstractBuilder::instanceNameBegin(const char*) {
    rejectUnsupported("instanceNameBegin");
}
void AbstractBuilder::instancNameEnd(const char*, int) {
    // As with declInitialieserList, the text keeps the method's own spelling, so the two have to
    // change together.
    rejectUnsupported("instancNameEnd");
}
void AbstractBuilder::procMessage(const char*, const char*, int, bool) {
    // Both overloads of procMessage give the same text, so the exception alone does not show which
    // one was called. The same holds for the two forms of procCondition and of procLscUpdate.
    rejectUnsupported("procMessage");
}
void AbstractBuilder::procMessage(int) {
    rejectUnsupported("procMessage");
}
void AbstractBuilder::procCondition(const std::vector<const char*>&, int, bool, bool) {
    rejectUnsupported("procCondition");
}
void AbstractBuilder::procCondition() {
    rejectUnsupported("procCondition");
}
void AbstractBuilder::procLscUpdate(const char*, int, bool) {
    rejectUnsupported("procLscUpdate");
}
void AbstractBuilder::procLscUpdate() {
    rejectUnsupported("procLscUpdate");
}
void AbstractBuilder::hasPrechart(bool) {
    // This throws for false as well as for true, so even announcing that there is no prechart
    // needs a builder that accepts the call.
    rejectUnsupported("hasPrechart");
}
// Statements; a block is rejected with the texts of the template operations

void AbstractBuilder::openBlock() {
    // The text is the one procBegin gives, so a handler that compares messages cannot tell a
    // refused block from a refused template.
    rejectUnsupported("procBegin");
}
void AbstractBuilder::closeBlock() {
    rejectUnsupported("procEnd");
}
void AbstractBuilder::emptyStatement() {
    // Even a statement without effect is refused; doing nothing has to be chosen by a builder that
    // gives this its own empty body.
    rejectUnsupported("emptyStatement");
}
void AbstractBuilder::forBegin() {
    rejectUnsupported("forBegin");
}
void AbstractBuilder::forEnd() {
    rejectUnsupported("forEnd");
}
void AbstractBuilder::iterationBegin(const char*) {
    rejectUnsupported("iterationBegin");
}
void AbstractBuilder::iterationEnd(const char*) {
    rejectUnsupported("iterationEnd");
}
void AbstractBuilder::whileBegin() {
    rejectUnsupported("whileBegin");
}
void AbstractBuilder::whileEnd() {
    rejectUnsupported("whileEnd");
}
void AbstractBuilder::doWhileBegin() {
    rejectUnsupported("doWhileBegin");
}
void AbstractBuilder::doWhileEnd() {
    rejectUnsupported("doWhileEnd");
}
void AbstractBuilder::ifBegin() {
    rejectUnsupported("ifBegin");
}
void AbstractBuilder::ifElse() {
    rejectUnsupported("ifElse");
}
void AbstractBuilder::ifEnd(bool) {
    // The flag is ignored, so an if with an else branch and one without are refused alike.
    rejectUnsupported("ifEnd");
}
void AbstractBuilder::breakStatement() {
    rejectUnsupported("breakStatement");
}
void AbstractBuilder::continueStatement() {
    rejectUnsupported("continueStatement");
}
void AbstractBuilder::switchStatement() {
    rejectUnsupported("switchStatement");
}
void AbstractBuilder::switchEnd() {
    rejectUnsupported("switchEnd");
}
void AbstractBuilder::caseBegin() {
    rejectUnsupported("caseBegin");
}
void AbstractBuilder::caseEnd() {
    rejectUnsupported("caseEnd");
}
void AbstractBuilder::defaultBegin() {
    rejectUnsupported("defaultBegin");
}
void AbstractBuilder::defaultEnd() {
    rejectUnsupported("defaultEnd");
}
void AbstractBuilder::exprStatement() {
    rejectUnsupported("exprStatement");
}
void AbstractBuilder::returnStatement(bool) {
    rejectUnsupported("returnStatement");
}
void AbstractBuilder::assertStatement() {
    rejectUnsupported("assertStatement");
}
// Expressions

void AbstractBuilder::exprFalse() {
    // Literals are refused like any other expression, so a builder that means to take expressions
    // must start with these simple operations.
    rejectUnsupported("exprFalse");
}
void AbstractBuilder::exprTrue() {
    rejectUnsupported("exprTrue");
}
void AbstractBuilder::exprDouble(double) {
    rejectUnsupported("exprDouble");
}
void AbstractBuilder::exprId(const char*) {
    // The identifier is left out of the text: exprId("x") gives "exprId is not supported". A
    // caller that wants to name it in a diagnostic must add it.
    rejectUnsupported("exprId");
}
void AbstractBuilder::exprNar(int) {
    rejectUnsupported("exprNar");
}
void AbstractBuilder::exprCallBegin() {
    rejectUnsupported("exprCallBegin");
}
void AbstractBuilder::exprCallEnd(int) {
    rejectUnsupported("exprCallEnd");
}
void AbstractBuilder::exprArray() {
    rejectUnsupported("exprArray");
}
void AbstractBuilder::exprPostIncrement() {
    rejectUnsupported("exprPostIncrement");
}
void AbstractBuilder::exprPreIncrement() {
    rejectUnsupported("exprPreIncrement");
}
void AbstractBuilder::exprPostDecrement() {
    rejectUnsupported("exprPostDecrement");
}
void AbstractBuilder::exprPreDecrement() {
    rejectUnsupported("exprPreDecrement");
}
void AbstractBuilder::exprAssignment(int) {
    rejectUnsupported("exprAssignment");
}
void AbstractBuilder::exprUnary(int) {
    rejectUnsupported("exprUnary");
}
void AbstractBuilder::exprBinary(int) {
    // One operation serves many operators, told apart by the int argument. That argument is not in
    // the text, so the message cannot say which operator was met.
    rejectUnsupported("exprBinary");
}
void AbstractBuilder::exprNary(int, int) {
    rejectUnsupported("exprNary");
}
void AbstractBuilder::exprScenario(const char*) {
    rejectUnsupported("exprScenario");
}
void AbstractBuilder::exprTernary(int, bool) {
    rejectUnsupported("exprTernary");
}
void AbstractBuilder::exprInlineIf() {
    rejectUnsupported("exprInlineIf");
}
void AbstractBuilder::exprComma() {
    rejectUnsupported("exprComma");
}
void AbstractBuilder::exprDot(const char*) {
    rejectUnsupported("exprDot");
}
void AbstractBuilder::exprDeadlock() {
    rejectUnsupported("exprDeadlock");
}
void AbstractBuilder::exprForAllBegin(const char*) {
    // The opening call throws before the body of the quantifier is built, so no bound name is
    // introduced by this default.
    rejectUnsupported("exprForAllBegin");
}
void AbstractBuilder::exprForAllEnd(const char*) {
    rejectUnsupported("exprForAllEnd");
}
void AbstractBuilder::exprExistsBegin(const char*) {
    rejectUnsupported("exprExistsBegin");
}
void AbstractBuilder::exprExistsEnd(const char*) {
    rejectUnsupported("exprExistsEnd");
}
void AbstractBuilder::exprSumBegin(const char*) {
    rejectUnsupported("exprSumBegin");
}
void AbstractBuilder::exprSumEnd(const char*) {
    rejectUnsupported("exprSumEnd");
}
// Synchronisation lists and I/O declarations

void AbstractBuilder::exprSync(int) {
    // The message is just "exprSync". A handler that recognises refusals by the words "is not
    // supported" would miss it; the exception type is the common mark of both wordings.
    rejectWithBareName("exprSync");
}
void AbstractBuilder::declIO(const char*, int, int) {
    rejectWithBareName("declIO");
}
// Queries

void AbstractBuilder::exprProbaQualitative(int, int, int, double) {
    // From here the longer wording applies again. The numbers passed in, such as the double, are
    // neither checked nor reported.
    rejectUnsupported("exprProbaQualitative");
}
void AbstractBuilder::exprProbaCompare(int, int, int, int) {
    rejectUnsupported("exprProbaCompare");
}
void AbstractBuilder::exprProbaExpected(int, const char*) {
    rejectUnsupported("exprProbaExpected");
}
void AbstractBuilder::exprBuiltinFunction1(int) {
    rejectUnsupported("exprBuiltinFunction1");
}
void AbstractBuilder::exprBuiltinFunction2(int) {
    rejectUnsupported("exprBuiltinFunction2");
}
void AbstractBuilder::exprMitlUntil() {
    // The form without arguments and the one with two ints share this text, so the message does
    // not show which until was used.
    rejectUnsupported("exprMitlUntil");
}
void AbstractBuilder::exprMitlUntil(int, int) {
    rejectUnsupported("exprMitlUntil");
}
void AbstractBuilder::exprMitlRelease(int, int) {
    rejectUnsupported("exprMitlRelease");
}
void AbstractBuilder::exprMitlDisj() {
    rejectUnsupported("exprMitlDisj");
}
void AbstractBuilder::exprMitlConj() {
    rejectUnsupported("exprMitlConj");
}
void AbstractBuilder::exprMitlNext() {
    rejectUnsupported("exprMitlNext");
}
void AbstractBuilder::exprMitlAtom() {
    rejectUnsupported("exprMitlAtom");
}
// System line, updates and priorities

void AbstractBuilder::instantiationBegin(const char*, int, const char*) {
    rejectUnsupported("instantiationBegin");
}
void AbstractBuilder::instantiationEnd(const char*, int, const char*, int) {
    rejectUnsupported("instantiationEnd");
}
void AbstractBuilder::process(const char*) {
    rejectUnsupported("process");
}
void AbstractBuilder::property() {
    // This one uses the bare name, although its neighbours process and scenario use the longer
    // text, so the wording has to be looked up per operation.
    rejectWithBareName("property");
}
void AbstractBuilder::scenario(const char*) {
    rejectUnsupported("scenario");
}
int AbstractBuilder::parse(const char*) {
    // The function returns int but needs no return statement, because the helper is marked
    // [[noreturn]]. If the helper could ever return, control would run off the end here, which is
    // undefined behaviour.
    rejectUnsupported("parse");
}
void AbstractBuilder::beforeUpdate() {
    rejectWithBareName("beforeUpdate");
}
void AbstractBuilder::afterUpdate() {
    rejectWithBareName("afterUpdate");
}
void AbstractBuilder::beginChanPriority() {
    rejectWithBareName("beginChanPriority");
}
void AbstractBuilder::addChanPriority(char) {
    rejectWithBareName("addChanPriority");
}
void AbstractBuilder::defaultChanPriority() {
    rejectWithBareName("defaultChanPriority");
}
void AbstractBuilder::incProcPriority() {
    rejectWithBareName("incProcPriority");
}
void AbstractBuilder::procPriority(const char*) {
    rejectWithBareName("procPriority");
}
void AbstractBuilder::declDynamicTemplate(const char*) {
    rejectWithBareName("declDynamicTemplate");
}
// Dynamic templates

void AbstractBuilder::exprSpawn(int) {
    // The operations in this section all use the bare name, unlike the ordinary quantifiers above:
    // exprForAllBegin reports the longer text and exprForAllDynamicBegin only its name.
    rejectWithBareName("exprSpawn");
}
void AbstractBuilder::exprExit() {
    rejectWithBareName("exprExit");
}
void AbstractBuilder::exprNumOf() {
    rejectWithBareName("exprNumOf");
}
void AbstractBuilder::exprForAllDynamicBegin(const char*, const char*) {
    rejectWithBareName("exprForAllDynamicBegin");
}
void AbstractBuilder::exprForAllDynamicEnd() {
    // Unlike exprForAllEnd, this closing call receives no name. A builder that needs the names at
    // this point has to keep them from the matching opening call.
    rejectWithBareName("exprForAllDynamicEnd");
}
void AbstractBuilder::exprExistsAllDynamicBegin(const char*, const char*) {
    rejectWithBareName("exprExistsAllDynamicBegin");
}
void AbstractBuilder::exprExistsAllDynamicEnd() {
    rejectWithBareName("exprExistsAllDynamicEnd");
}
void AbstractBuilder::exprSumDynamicBegin(const char*, const char*) {
    rejectWithBareName("exprSumDynamicBegin");
}
void AbstractBuilder::exprSumDynamicEnd() {
    rejectWithBareName("exprSumDynamicEnd");
}
void AbstractBuilder::exprForeachDynamicBegin(const char*, const char*) {
    rejectWithBareName("exprForeachDynamicBegin");
}
void AbstractBuilder::exprForeachDynamicEnd() {
    rejectWithBareName("exprForeachDynamicEnd");
}
void AbstractBuilder::exprMITLDynamicForAllBegin(const char*, const char*) {
    rejectWithBareName("exprMITLDynamicForAllBegin");
}
void AbstractBuilder::exprMITLDynamicForAllEnd() {
    rejectWithBareName("exprMITLDynamicForAllEnd");
}
void AbstractBuilder::exprMITLDynamicExistsBegin(const char*, const char*) {
    rejectWithBareName("exprMITLDynamicExistsBegin");
}
void AbstractBuilder::exprMITLDynamicExistsEnd() {
    rejectWithBareName("exprMITLDynamicExistsEnd");
}
void AbstractBuilder::exprDynamicProcessExpr() {
    rejectWithBareName("exprDynamicProcessExpr");
}
// The further query forms

void AbstractBuilder::exprProbaQuantitative(int, int, bool, int) {
    // The two remaining operations return to the longer wording. As elsewhere, the arguments are
    // dropped, so a refused query is identified by its kind and not by its bounds.
    rejectUnsupported("exprProbaQuantitative");
}
void AbstractBuilder::exprSimulate(int, int, int) {
    rejectUnsupported("exprSimulate");
}
}  // namespace Ardun
