/*
 * Logs the builder callbacks it receives as text and builds no model from them. A callback passes
 * its own name and its arguments to record, while errors and warnings go straight to add, which
 * writes two parallel lists: one with the bare calls and one with the source span appended. The
 * functions operations, trace and errors read these lists back. Spans are given relative to the
 * last position reported with offset 0, so positions must arrive before the calls that depend on
 * them. Type names are the one thing remembered besides, since isTypeName has to answer from them.
 */
#include "support/recording_builder.h"

#include "language/model/front_end_exceptions.h"

namespace Ardun::testing {

// Joins the bare calls with single spaces, the first without one in front; with nothing recorded
// the result is empty. Errors and warnings are part of the sequence, at the place where they were
// reported.
std::string RecordingBuilder::operations() const {
    std::string joined;
    for (const std::string& call : bareCalls)
        joined += (joined.empty() ? "" : " ") + call;
    return joined;
}

// The same sequence as operations gives, but with the span text behind each call.
std::string RecordingBuilder::trace() const {
    std::string joined;
    for (const std::string& call : calls)
        joined += (joined.empty() ? "" : " ") + call;
    return joined;
}

// Recovers the messages from the log. "error(bad)" has 10 characters and the prefix 6, so 10 - 6 -
// 1 = 3 characters are cut out and "bad" remains. Just the last parenthesis is dropped, so a
// message may contain parentheses itself.
std::vector<std::string> RecordingBuilder::errors() const {
    std::vector<std::string> found;
    const std::string prefix = "error(";
    // The bare list is needed here: with a span behind the call, the last character would no
    // longer be the closing parenthesis.
    for (const std::string& call : bareCalls) {
        if (call.starts_with(prefix))
            found.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 1));
    }
    return found;
}

// Keeps the position for later inspection. Offset 0 marks the beginning of a text, and its
// position becomes the zero point for spans: after position 40 with offset 0, a span from 43 to 47
// is written as [3,7]. Spans written earlier are text already and do not change.
void RecordingBuilder::recordPosition(int position, int offset, int line, const std::string& path) {
    positions.push_back({position, offset, line, path});
    if (offset == 0) fragmentStart = static_cast<uint32_t>(position);
}

// Left to the base class and not logged as a call of its own. The span becomes visible through the
// suffix that add puts behind later calls.
void RecordingBuilder::setCurrentSpan(int start, int end) {
    AbstractBuilder::setCurrentSpan(start, end);
}

// Wraps the message in the form that errors takes apart again, so the two have to change together.
// Since it runs through add, the name "error" can also be used as the throwing operation.
void RecordingBuilder::reportError(const std::string& message) {
    add("error", std::string("error(").append(message).append(")"));
}

// Logged like an error but under another prefix, so errors leaves it out.
void RecordingBuilder::reportWarning(const std::string& message) {
    add("warning", std::string("warning(").append(message).append(")"));
}

// Answers from the names collected by declTypeDef. Closing a block or a function does not remove a
// name, so a type defined in an inner scope counts as a type from then on.
bool RecordingBuilder::isTypeName(const char* name) {
    return typeNames.contains(name);
}

// Ignores the text and returns -1; nothing is logged.
int RecordingBuilder::parse(const char*) {
    return -1;
}

// Writes the names with a space between them: the list a, b becomes "a b" and an empty list writes
// nothing. This is the kind of argument procCondition has for its anchors. The pointers must not
// be null, because streaming a null character pointer is undefined.
void RecordingBuilder::write(std::ostringstream& out, const std::vector<const char*>& names) {
    const char* separator = "";
    for (const char* name : names) {
        out << separator << name;
        separator = " ";
    }
}

// A span equal to a default position_t counts as unset and gives "[none]", which keeps calls made
// without a position apart from a real span such as [0,0]. The subtraction is unsigned, so a span
// must not begin before fragmentStart, or the numbers wrap round to huge values.
std::string RecordingBuilder::spanText() const {
    if (currentSpan == position_t()) return "[none]";
    std::ostringstream text;
    text << '[' << static_cast<uint32_t>(currentSpan.start) - fragmentStart << ','
         << static_cast<uint32_t>(currentSpan.end) - fragmentStart << ']';
    return text.str();
}

// Both lists grow together, so an index means the same call in each. The span is rendered at once,
// because currentSpan may change before the next call. The exception comes last on purpose: the
// failing call is in the log by the time the caller has to deal with TypeException.
void RecordingBuilder::add(const char* operation, const std::string& call) {
    bareCalls.push_back(call);
    calls.push_back(call + spanText());
    if (throwingOperation == operation) throw TypeException(throwText);
}

// From here on the name handed to record repeats the name of the method. It is what the log shows
// and what throwingOperation is compared with, so renaming a method means changing the string and
// the expected texts too.
void RecordingBuilder::typeDuplicate() {
    record("typeDuplicate");
}
void RecordingBuilder::typePop() {
    record("typePop");
}
void RecordingBuilder::typeBool(int prefix) {
    record("typeBool", prefix);
}
void RecordingBuilder::typeInt(int prefix) {
    record("typeInt", prefix);
}
void RecordingBuilder::typeDouble(int prefix) {
    record("typeDouble", prefix);
}
void RecordingBuilder::typeBoundedInt(int prefix) {
    record("typeBoundedInt", prefix);
}
void RecordingBuilder::typeChannel(int prefix) {
    record("typeChannel", prefix);
}
void RecordingBuilder::typeClock() {
    record("typeClock");
}
void RecordingBuilder::typeVoid() {
    record("typeVoid");
}
// The argument n says how many types lie above the element. With the types bool and int on the
// stack, n = 1 makes an array of the bool.
void RecordingBuilder::typeArrayOfSize(int n) {
    record("typeArrayOfSize", n);
}
void RecordingBuilder::typeArrayOfType(int n) {
    record("typeArrayOfType", n);
}
void RecordingBuilder::typeScalar(int prefix) {
    record("typeScalar", prefix);
}
// Logged without asking typeNames, so an unknown name is not reported here.
void RecordingBuilder::typeName(int prefix, const char* name) {
    record("typeName", prefix, name);
}
// The second argument is the number of fields the struct takes. An inner struct with 2 fields is
// logged as such, and the fields are not tracked between calls.
void RecordingBuilder::typeStruct(int prefix, int fields) {
    record("typeStruct", prefix, fields);
}
void RecordingBuilder::structField(const char* name) {
    record("structField", name);
}
void RecordingBuilder::declTypeDef(const char* name) {
    // Done before the call is recorded, so the name counts as a type even if the recording throws.
    // A repeated name is no error here, unlike in the system builder.
    typeNames.insert(name);
    record("declTypeDef", name);
}
void RecordingBuilder::declVar(const char* name, bool hasInitialiser) {
    record("declVar", name, hasInitialiser);
}
// The spelling of this name is that of the builder interface, and the log repeats it, so expected
// texts must use the same letters.
void RecordingBuilder::declInitialieserList(int count) {
    record("declInitialieserList", count);
}
void RecordingBuilder::declFieldInit(const char* name) {
    record("declFieldInit", name);
}
void RecordingBuilder::declProgress(bool hasGuard) {
    record("declProgress", hasGuard);
}
void RecordingBuilder::ganttDeclStart(const char* name) {
    record("ganttDeclStart", name);
}
void RecordingBuilder::ganttDeclSelect(const char* name) {
    record("ganttDeclSelect", name);
}
void RecordingBuilder::ganttDeclEnd() {
    record("ganttDeclEnd");
}
void RecordingBuilder::ganttStart() {
    record("ganttStart");
}
void RecordingBuilder::ganttEntrySelect(const char* name) {
    record("ganttEntrySelect", name);
}
void RecordingBuilder::ganttEntryEnd() {
    record("ganttEntryEnd");
}
// The type of the parameter is not part of the call; it shows up in the log as the type call that
// came before.
void RecordingBuilder::declParameter(const char* name, bool byReference) {
    record("declParameter", name, byReference);
}
void RecordingBuilder::declFuncBegin(const char* name) {
    record("declFuncBegin", name);
}
void RecordingBuilder::declFuncEnd() {
    record("declFuncEnd");
}
// The parameters are not repeated here: they were logged by the declParameter calls that precede
// the template.
void RecordingBuilder::procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                                 const std::string& mode) {
    record("procBegin", name, isTimedAutomaton, type, mode);
}
// Beginnings and endings are not matched against each other, so an unbalanced sequence is logged
// exactly as it arrives. That makes it possible to see what is called after a syntax error.
void RecordingBuilder::procEnd() {
    record("procEnd");
}
void RecordingBuilder::procState(const char* name, bool hasInvariant, bool hasRate) {
    record("procState", name, hasInvariant, hasRate);
}
void RecordingBuilder::procStateCommit(const char* name) {
    record("procStateCommit", name);
}
void RecordingBuilder::procStateUrgent(const char* name) {
    record("procStateUrgent", name);
}
void RecordingBuilder::procStateInit(const char* name) {
    record("procStateInit", name);
}
// The two ends are logged by name, with no check that such states were declared.
void RecordingBuilder::procEdgeBegin(const char* from, const char* to, bool controllable,
                                     const char* action) {
    record("procEdgeBegin", from, to, controllable, action);
}
void RecordingBuilder::procEdgeEnd(const char* from, const char* to) {
    record("procEdgeEnd", from, to);
}
void RecordingBuilder::procSelect(const char* name) {
    record("procSelect", name);
}
void RecordingBuilder::procGuard() {
    record("procGuard");
}
void RecordingBuilder::procSync(int direction) {
    record("procSync", direction);
}
void RecordingBuilder::procUpdate() {
    record("procUpdate");
}
void RecordingBuilder::procProb() {
    record("procProb");
}
void RecordingBuilder::procBranchpoint(const char* name) {
    record("procBranchpoint", name);
}
void RecordingBuilder::procInstanceLine() {
    record("procInstanceLine");
}
void RecordingBuilder::instanceName(const char* name, bool withArguments) {
    record("instanceName", name, withArguments);
}
void RecordingBuilder::instanceNameBegin(const char* name) {
    record("instanceNameBegin", name);
}
// Here too the string follows the spelling of the method, which differs from that of
// instanceNameBegin.
void RecordingBuilder::instancNameEnd(const char* name, int arguments) {
    record("instancNameEnd", name, arguments);
}
// Shares its logged name with the overload below; the four arguments are what tells them apart in
// the log. Both also match the same throwingOperation.
void RecordingBuilder::procMessage(const char* from, const char* to, int location, bool inPrechart) {
    record("procMessage", from, to, location, inPrechart);
}
void RecordingBuilder::procMessage(int direction) {
    record("procMessage", direction);
}
// The anchors go to record as a list, in the order received, followed by the place and the two
// flags. The overload without arguments logs under the same name.
void RecordingBuilder::procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                                     bool hot) {
    record("procCondition", anchors, location, inPrechart, hot);
}
void RecordingBuilder::procCondition() {
    record("procCondition");
}
void RecordingBuilder::procLscUpdate(const char* anchor, int location, bool inPrechart) {
    record("procLscUpdate", anchor, location, inPrechart);
}
// Differs from the overload above just by its missing arguments, so expected texts have to include
// these to tell the two apart.
void RecordingBuilder::procLscUpdate() {
    record("procLscUpdate");
}
void RecordingBuilder::hasPrechart(bool value) {
    record("hasPrechart", value);
}
void RecordingBuilder::openBlock() {
    record("openBlock");
}
void RecordingBuilder::closeBlock() {
    record("closeBlock");
}
void RecordingBuilder::emptyStatement() {
    record("emptyStatement");
}
void RecordingBuilder::forBegin() {
    record("forBegin");
}
// The header and the body of the loop are not gathered here; they are the calls logged between
// forBegin and this one.
void RecordingBuilder::forEnd() {
    record("forEnd");
}
// The loop variable is not declared anywhere, so its later uses are logged by exprId like those of
// other names.
void RecordingBuilder::iterationBegin(const char* name) {
    record("iterationBegin", name);
}
void RecordingBuilder::iterationEnd(const char* name) {
    record("iterationEnd", name);
}
void RecordingBuilder::whileBegin() {
    record("whileBegin");
}
void RecordingBuilder::whileEnd() {
    record("whileEnd");
}
void RecordingBuilder::doWhileBegin() {
    record("doWhileBegin");
}
void RecordingBuilder::doWhileEnd() {
    record("doWhileEnd");
}
void RecordingBuilder::ifBegin() {
    record("ifBegin");
}
void RecordingBuilder::ifElse() {
    record("ifElse");
}
void RecordingBuilder::ifEnd(bool hasElse) {
    record("ifEnd", hasElse);
}
// Jumps and switches are logged like other statements, whereas the system builder throws
// NotSupportedException for them. So the order of these calls can be observed only with a recorder
// of this sort.
void RecordingBuilder::breakStatement() {
    record("breakStatement");
}
void RecordingBuilder::continueStatement() {
    record("continueStatement");
}
void RecordingBuilder::switchStatement() {
    record("switchStatement");
}
void RecordingBuilder::switchEnd() {
    record("switchEnd");
}
void RecordingBuilder::caseBegin() {
    record("caseBegin");
}
void RecordingBuilder::caseEnd() {
    record("caseEnd");
}
void RecordingBuilder::defaultBegin() {
    record("defaultBegin");
}
void RecordingBuilder::defaultEnd() {
    record("defaultEnd");
}
void RecordingBuilder::exprStatement() {
    record("exprStatement");
}
void RecordingBuilder::returnStatement(bool hasValue) {
    record("returnStatement", hasValue);
}
void RecordingBuilder::assertStatement() {
    record("assertStatement");
}
void RecordingBuilder::exprFalse() {
    record("exprFalse");
}
void RecordingBuilder::exprTrue() {
    record("exprTrue");
}
void RecordingBuilder::exprDouble(double value) {
    record("exprDouble", value);
}
// No lookup takes place, so undeclared names pass without an error.
void RecordingBuilder::exprId(const char* name) {
    record("exprId", name);
}
void RecordingBuilder::exprNar(int value) {
    record("exprNar", value);
}
void RecordingBuilder::exprCallBegin() {
    record("exprCallBegin");
}
// The count covers the arguments without the callee: a call f() arrives as exprCallEnd(0),
// although the callee is an expression too.
void RecordingBuilder::exprCallEnd(int arguments) {
    record("exprCallEnd", arguments);
}
void RecordingBuilder::exprArray() {
    record("exprArray");
}
void RecordingBuilder::exprPostIncrement() {
    record("exprPostIncrement");
}
void RecordingBuilder::exprPreIncrement() {
    record("exprPreIncrement");
}
void RecordingBuilder::exprPostDecrement() {
    record("exprPostDecrement");
}
void RecordingBuilder::exprPreDecrement() {
    record("exprPreDecrement");
}
// The kind arrives as a plain int, so the log cannot name the operator; the same holds for the
// unary, binary and other calls that take a kind.
void RecordingBuilder::exprAssignment(int kind) {
    record("exprAssignment", kind);
}
void RecordingBuilder::exprUnary(int kind) {
    record("exprUnary", kind);
}
void RecordingBuilder::exprBinary(int kind) {
    record("exprBinary", kind);
}
void RecordingBuilder::exprNary(int kind, int count) {
    record("exprNary", kind, count);
}
void RecordingBuilder::exprScenario(const char* name) {
    record("exprScenario", name);
}
void RecordingBuilder::exprTernary(int kind, bool firstIsTrue) {
    record("exprTernary", kind, firstIsTrue);
}
void RecordingBuilder::exprInlineIf() {
    record("exprInlineIf");
}
void RecordingBuilder::exprComma() {
    record("exprComma");
}
void RecordingBuilder::exprDot(const char* member) {
    record("exprDot", member);
}
void RecordingBuilder::exprDeadlock() {
    record("exprDeadlock");
}
// The bound name is given again at the end of the quantifier. Both calls log it, but they are not
// compared.
void RecordingBuilder::exprForAllBegin(const char* name) {
    record("exprForAllBegin", name);
}
void RecordingBuilder::exprForAllEnd(const char* name) {
    record("exprForAllEnd", name);
}
void RecordingBuilder::exprExistsBegin(const char* name) {
    record("exprExistsBegin", name);
}
void RecordingBuilder::exprExistsEnd(const char* name) {
    record("exprExistsEnd", name);
}
void RecordingBuilder::exprSumBegin(const char* name) {
    record("exprSumBegin", name);
}
void RecordingBuilder::exprSumEnd(const char* name) {
    record("exprSumEnd", name);
}
void RecordingBuilder::exprSync(int direction) {
    record("exprSync", direction);
}
void RecordingBuilder::declIO(const char* name, int parameters, int count) {
    record("declIO", name, parameters, count);
}
// Arguments are logged in the order of the parameters. That order matters here, since three ints
// in a row could be swapped without the types showing it.
void RecordingBuilder::exprProbaQualitative(int boundKind, int pathKind, int comparison, double probability) {
    record("exprProbaQualitative", boundKind, pathKind, comparison, probability);
}
void RecordingBuilder::exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition) {
    record("exprProbaQuantitative", boundKind, pathKind, hasCondition);
}
void RecordingBuilder::exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) {
    record("exprProbaCompare", boundKind1, pathKind1, boundKind2, pathKind2);
}
void RecordingBuilder::exprProbaExpected(int boundKind, const char* aggregate) {
    record("exprProbaExpected", boundKind, aggregate);
}
void RecordingBuilder::exprBuiltinFunction1(int kind) {
    record("exprBuiltinFunction1", kind);
}
void RecordingBuilder::exprBuiltinFunction2(int kind) {
    record("exprBuiltinFunction2", kind);
}
// Logged under the same name as the overload with bounds; without arguments it is the form that
// has none.
void RecordingBuilder::exprMitlUntil() {
    record("exprMitlUntil");
}
void RecordingBuilder::exprMitlUntil(int lower, int upper) {
    record("exprMitlUntil", lower, upper);
}
void RecordingBuilder::exprMitlRelease(int lower, int upper) {
    record("exprMitlRelease", lower, upper);
}
void RecordingBuilder::exprMitlDisj() {
    record("exprMitlDisj");
}
void RecordingBuilder::exprMitlConj() {
    record("exprMitlConj");
}
void RecordingBuilder::exprMitlNext() {
    record("exprMitlNext");
}
void RecordingBuilder::exprMitlAtom() {
    record("exprMitlAtom");
}
void RecordingBuilder::exprMitlDiamond(int lower, int upper) {
    record("exprMitlDiamond", lower, upper);
}
void RecordingBuilder::exprMitlBox(int lower, int upper) {
    record("exprMitlBox", lower, upper);
}
// The number of expressions is logged as a count; the expressions themselves appear as earlier
// calls.
void RecordingBuilder::exprSimulate(int runs, int boundKind, int expressions, bool filtered, int limit) {
    record("exprSimulate", runs, boundKind, expressions, filtered, limit);
}
void RecordingBuilder::instantiationBegin(const char* name, int parameters, const char* templateName) {
    record("instantiationBegin", name, parameters, templateName);
}
// Repeats the data of instantiationBegin and adds the number of arguments, which is known only
// after they have been read.
void RecordingBuilder::instantiationEnd(const char* name, int parameters, const char* templateName,
                                        int arguments) {
    record("instantiationEnd", name, parameters, templateName, arguments);
}
void RecordingBuilder::process(const char* name) {
    record("process", name);
}
// Does not close the log: calls that arrive later are appended as before.
void RecordingBuilder::modelDone() {
    record("modelDone");
}
// Nothing is reset between queries, so a text with several of them gives one continuous sequence
// in which these calls mark the queries.
void RecordingBuilder::property() {
    record("property");
}
void RecordingBuilder::scenario(const char* name) {
    record("scenario", name);
}
void RecordingBuilder::beforeUpdate() {
    record("beforeUpdate");
}
void RecordingBuilder::afterUpdate() {
    record("afterUpdate");
}
void RecordingBuilder::beginChanPriority() {
    record("beginChanPriority");
}
// The separator is passed as a single character, not as a string.
void RecordingBuilder::addChanPriority(char separator) {
    record("addChanPriority", separator);
}
void RecordingBuilder::defaultChanPriority() {
    record("defaultChanPriority");
}
void RecordingBuilder::incProcPriority() {
    record("incProcPriority");
}
void RecordingBuilder::procPriority(const char* name) {
    record("procPriority", name);
}
void RecordingBuilder::declDynamicTemplate(const char* name) {
    record("declDynamicTemplate", name);
}
void RecordingBuilder::exprSpawn(int arguments) {
    record("exprSpawn", arguments);
}
void RecordingBuilder::exprExit() {
    record("exprExit");
}
void RecordingBuilder::exprNumOf() {
    record("exprNumOf");
}
// Takes the template name besides the variable, unlike exprForAllBegin; the matching end call
// repeats neither of them, so in nested quantifiers an end can be assigned just by its position.
void RecordingBuilder::exprForAllDynamicBegin(const char* name, const char* templateName) {
    record("exprForAllDynamicBegin", name, templateName);
}
void RecordingBuilder::exprForAllDynamicEnd() {
    record("exprForAllDynamicEnd");
}
void RecordingBuilder::exprExistsAllDynamicBegin(const char* name, const char* templateName) {
    record("exprExistsAllDynamicBegin", name, templateName);
}
void RecordingBuilder::exprExistsAllDynamicEnd() {
    record("exprExistsAllDynamicEnd");
}
void RecordingBuilder::exprSumDynamicBegin(const char* name, const char* templateName) {
    record("exprSumDynamicBegin", name, templateName);
}
void RecordingBuilder::exprSumDynamicEnd() {
    record("exprSumDynamicEnd");
}
void RecordingBuilder::exprForeachDynamicBegin(const char* name, const char* templateName) {
    record("exprForeachDynamicBegin", name, templateName);
}
void RecordingBuilder::exprForeachDynamicEnd() {
    record("exprForeachDynamicEnd");
}
void RecordingBuilder::exprMITLDynamicForAllBegin(const char* name, const char* templateName) {
    record("exprMITLDynamicForAllBegin", name, templateName);
}
void RecordingBuilder::exprMITLDynamicForAllEnd() {
    record("exprMITLDynamicForAllEnd");
}
void RecordingBuilder::exprMITLDynamicExistsBegin(const char* name, const char* templateName) {
    record("exprMITLDynamicExistsBegin", name, templateName);
}
void RecordingBuilder::exprMITLDynamicExistsEnd() {
    record("exprMITLDynamicExistsEnd");
}
// The last of the plain callbacks. A callback added to the interface needs the same one-line form,
// with its arguments in the order of the parameters, to show up in the log.
void RecordingBuilder::exprDynamicProcessExpr() {
    record("exprDynamicProcessExpr");
}

}  // namespace Ardun::testing
