// A builder that builds nothing: it writes down every operation a reader calls, as
// "op(arguments)[start,end]", so that reader tests compare operation traces.
//
// Spans are printed relative to the start of the current fragment (the last position recorded with
// offset 0), "[none]" for the default span. isTypeName answers from a set of names, which declTypeDef
// adds to, as a real builder's scope would. A test can make one named operation throw a
// TypeException after it has been written down.
#ifndef KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_RECORDING_BUILDER_H
#define KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_RECORDING_BUILDER_H

#include "language/readers/abstract_builder.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Ardun::testing {

// Holds the four arguments of recordPosition in their own order. The path is a std::string copy,
// so an entry stays valid after the caller's string is gone.
struct RecordedPosition {
    int position;
    int offset;
    int line;
    std::string path;
};

// A test fills typeNames and throwingOperation before the read and compares the recorded lists
// after it, which is why these are plain public members. Private record turns an operation name
// and its arguments into text and hands both to add. A new operation needs an override here, and
// each of its argument types needs a matching write overload.
class RecordingBuilder : public AbstractBuilder {
  public:
    // Every operation, error and warning in order, with its span.
    std::vector<std::string> calls;
    // Every recordPosition, with the absolute position.
    std::vector<RecordedPosition> positions;
    // The names isTypeName accepts.
    std::set<std::string, std::less<>> typeNames;
    // The operation that throws a TypeException with throwText, after being recorded.
    std::string throwingOperation;
    // Belongs to throwingOperation and has no effect on its own. A throwing operation is written
    // down first, so the trace of a failed read still contains the call that failed.
    std::string throwText;

    // The calls without their spans, joined by ' '.
    std::string operations() const;
    // The calls with their spans, joined by ' '.
    std::string trace() const;
    // Only the reported errors, each message as reported.
    std::vector<std::string> errors() const;

    // Offset 0 marks the start of a new fragment, so from then on the same absolute span prints
    // with different numbers. A test that needs absolute values looks in positions instead.
    void recordPosition(int position, int offset, int line, const std::string& path) override;
    // Operations carry no span of their own, so a reader has to set the span before it calls the
    // operation that the span belongs to.
    void setCurrentSpan(int start, int end) override;
    // The message takes its place in calls among the operations, which lets a trace show how far
    // the reader had got when it complained.
    void reportError(const std::string& message) override;
    void reportWarning(const std::string& message) override;
    // The transparent comparator std::less<> of typeNames allows a lookup with the raw name,
    // without building a std::string for it.
    bool isTypeName(const char* name) override;
    int parse(const char* text) override;

    using AbstractBuilder::exprProbaQuantitative;
    using AbstractBuilder::exprSimulate;
    // From here to exprDynamicProcessExpr each declaration is marked override, so a signature that
    // changes in AbstractBuilder breaks the build here instead of silently dropping an operation
    // from the traces.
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
    // A reader may ask isTypeName about this name right after the definition, so the name has to
    // be in typeNames by then. Since that is a set, defining a name twice leaves one entry.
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
    // Type and mode are std::string, unlike the const char* names elsewhere among the operations,
    // so this call relies on the std::string overload of write.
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
    // Shares its name with the overload above. Both are overridden here, so neither hides the
    // other and no using-declaration is needed for them.
    void procMessage(int direction) override;
    // The anchors are borrowed pointers and have to stay valid until the call has been turned into
    // text.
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
    // The kind is a plain int, so a trace shows its number and not a name such as kindName gives.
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
    // Declaring this name here would hide the base class overloads of the same name. The
    // using-declaration above keeps them callable on a RecordingBuilder, as it does for
    // exprSimulate.
    void exprProbaQuantitative(int boundKind, int pathKind, bool hasCondition) override;
    void exprProbaCompare(int boundKind1, int pathKind1, int boundKind2, int pathKind2) override;
    void exprProbaExpected(int boundKind, const char* aggregate) override;
    void exprBuiltinFunction1(int kind) override;
    void exprBuiltinFunction2(int kind) override;
    void exprMitlUntil() override;
    // The bounds tell this overload from the one without arguments: a trace has two numbers
    // between the parentheses here and nothing there.
    void exprMitlUntil(int lower, int upper) override;
    void exprMitlRelease(int lower, int upper) override;
    void exprMitlDisj() override;
    void exprMitlConj() override;
    void exprMitlNext() override;
    void exprMitlAtom() override;
    void exprMitlDiamond(int lower, int upper) override;
    void exprMitlBox(int lower, int upper) override;
    void exprSimulate(int runs, int boundKind, int expressions, bool filtered, int limit) override;
    void instantiationBegin(const char* name, int parameters, const char* templateName) override;
    void instantiationEnd(const char* name, int parameters, const char* templateName, int arguments) override;
    void process(const char* name) override;
    void modelDone() override;
    void property() override;
    void scenario(const char* name) override;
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
    // Unlike exprForAllEnd, the End calls of the dynamic quantifiers carry no name, so in a nested
    // trace they can be paired with their Begin calls by order alone.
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

  private:
    // Formats one call: record("declVar", "x", true) yields "declVar(x, 1)". The arguments become
    // text before record returns, so no pointer from the caller is kept.
    template <class... Arguments>
    void record(const char* operation, const Arguments&... arguments) {
        std::ostringstream text;
        text << operation << '(';
        // Empty before the first argument and ", " after it, so the fold below writes (1, 5) and
        // not (, 1, 5). With no arguments the fold expands to nothing and the variable goes
        // unread, hence maybe_unused.
        [[maybe_unused]] const char* separator = "";
        ((text << separator, write(text, arguments), separator = ", "), ...);
        text << ')';
        // The bare name goes along with the text, since throwingOperation holds an operation name
        // without arguments.
        add(operation, text.str());
    }

    // Without this overload a const char* would convert to bool in preference to std::string, and
    // each name would print as 1. The pointer must not be null.
    static void write(std::ostringstream& out, const char* text) { out << text; }
    // Strings are written without quotes, so an empty one shows only as a gap between separators,
    // as in "procBegin(P, 1, , )".
    static void write(std::ostringstream& out, const std::string& text) { out << text; }
    static void write(std::ostringstream& out, bool flag) { out << (flag ? 1 : 0); }
    // The cast makes the stream print the character code. A ',' therefore appears as 44 and can't
    // be mistaken for the separator between arguments.
    static void write(std::ostringstream& out, char character) { out << static_cast<int>(character); }
    static void write(std::ostringstream& out, int number) { out << number; }
    // Default stream formatting keeps six significant digits: 0.75 stays 0.75, 0.1234567 becomes
    // 0.123457 and 2.0 becomes 2. Values that differ only beyond that look equal in a trace.
    static void write(std::ostringstream& out, double number) { out << number; }
    // Serves procCondition, the one operation that takes a list; without it the fold in record
    // would not compile for that argument.
    static void write(std::ostringstream& out, const std::vector<const char*>& names);

    // The non-template end of record: whatever the argument types were, only finished text arrives
    // here.
    void add(const char* operation, const std::string& call);
    std::string spanText() const;

    // Absolute position that spans are measured from. With 100 here, the span 104 to 107 prints as
    // [4,107 - 100], that is [4,7].
    int64_t fragmentStart = 0;
    // Call texts before a span is attached, so they need not be cut out of the entries in calls
    // again.
    std::vector<std::string> bareCalls;
};

}  // namespace Ardun::testing

#endif
