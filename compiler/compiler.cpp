// The compiler object: its process-wide switches and listing buffers, the fields every part of the
// compiler shares, and the first steps of a compilation.
#include "compiler/compiler.h"

#include <cstdlib>
#include <string>

#include "foundation/base/exceptions.h"
#include "language/model/template.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"

using namespace Ardun;

namespace {

// Read once at start-up; a variable that exists counts, whatever its value.
const Compiler::Switches startupSwitches{
    std::getenv("KALVEX_DEBUG_VM") != nullptr,
    std::getenv("KALVEX_COMPILE_ONLY") != nullptr,
    std::getenv("KALVEX_FORCE_FULL_PRIORITY_ORDER") != nullptr,
};

}  // namespace

const Compiler::Switches& Compiler::switches() noexcept {
    return startupSwitches;
}

Compiler::Listings& Compiler::listings() noexcept {
    // Built on the first call and shared by every compiler in the process, so text from successive
    // compilations accumulates here.
    static Listings buffers;
    return buffers;
}

// Members are built in declaration order, so the scalar-set record receives this pointer before
// document and the later fields are set; its constructor must not read them through it.
Compiler::Compiler(TimedAutomataSystem* document) : scalarsets(this), document(document) {}

// The Program can outlive the compiler (compiled expressions hold it), so it must not spawn through
// it afterwards. The fields then go in reverse order of declaration: the layout tree, the analyser,
// the Program and the System, and the scalar-set record last.
Compiler::~Compiler() {
    // Null when startCompilation never ran.
    if (program) program->setSpawner(nullptr);
}

Variable* Compiler::getVariable(int32_t index) const {
    return system->getVariable(index);
}

int32_t Compiler::getVariableCount() const {
    const auto staticCount = static_cast<int32_t>(system->getStaticVariables().size());
    // Extended cells are numbered after the static ones: with 10 static and 3 extended variables
    // the next cell is 13 in dynamic mode, and 10 otherwise.
    if (!dynamicMode) return staticCount;
    return staticCount + static_cast<int32_t>(system->getExtendedVariables().size());
}

void Compiler::setFrame(Symbol* newFrame) {
    frame = newFrame;
    // The frame can be set before startCompilation has created an analyser.
    if (analyser) analyser->setFrame(newFrame);
}

// Consumes one entry per call, so the layout must ask for values in exactly the order they were
// prepared. Doubles have their own list and cursor, and reading one does not advance the other.
Compiler::IntInitialValue Compiler::nextInitialValue() {
    if (nextIntInitial >= intInitialValues.size()) throw Bug("Layout read past the initial values");
    return intInitialValues[nextIntInitial++];
}

Compiler::DoubleInitialValue Compiler::nextDoubleInitialValue() {
    if (nextDoubleInitial >= doubleInitialValues.size()) throw Bug("Layout read past the initial values");
    return doubleInitialValues[nextDoubleInitial++];
}

void Compiler::claimExpansion(uint64_t count, uint64_t bytesEach, const position_t& span,
                              const std::string& what) {
    // The product saturates instead of wrapping, so an enormous count cannot turn into a small
    // claim that fits.
    if (!expansionBudget.claim(saturatedProduct(count, bytesEach)))
        refuseExpansion(count, bytesEach, span, what);
}

void Compiler::claimUnrolling(const expression_t& quantifier, uint64_t bytesPerNode) {
    // Counts the nodes after nested quantifiers are unrolled too, whereas the refusal text gives
    // only this quantifier's own number of values, as in "forall over i, 4 values".
    const uint64_t count = unrolledSize(quantifier);
    if (expansionBudget.claim(saturatedProduct(count, bytesPerNode))) return;
    const nodekind_t kind = quantifier.getKind();
    const std::string what = std::string(kind == FORALL   ? "forall"
                                         : kind == EXISTS ? "exists"
                                                          : "sum") +
                             " over " + quantifier[0].getSymbol().getName() + ", " +
                             std::to_string(rangeCount(quantifier[0])) + " values";
    refuseExpansion(count, bytesPerNode, quantifier.getPosition(), what);
}

void Compiler::refuseExpansion(uint64_t count, uint64_t bytesEach, const position_t& span,
                               const std::string& what) const {
    // Integer division rounds down, so 3000000 bytes are reported as 2 MB and anything below one
    // megabyte as 0 MB.
    constexpr uint64_t megabyte = uint64_t{1} << 20;
    throw CompileError("Too large to expand in the available memory: " + what + " (" + std::to_string(count) +
                           " elements, about " +
                           std::to_string(saturatedProduct(count, bytesEach) / megabyte) + " MB; " +
                           std::to_string(expansionBudget.left() / megabyte) + " MB available)",
                       span.start, span.end);
}

void Compiler::startCompilation() {
    system = new System();
    program = new Program(system.get());
    program->setSpawner(this);
    analyser = new ExpressionAnalyser(this);
    rootSymbol = new Symbol();
    // Must follow the creation of the analyser, since setFrame passes the root on only to an
    // analyser that exists.
    setFrame(rootSymbol.get());
    for (const template_t* dynamicTemplate : document->getDynamicTemplates()) {
        system->addDynamicTemplate(System::DynamicTemplate{
            dynamicTemplate->dynamicIndex, static_cast<int32_t>(dynamicTemplate->parameters.getSize())});
    }
    // Creates the children that layoutGlobalDeclarations walks.
    rootSymbol->addFrame(document->global.frame);
}

bool Compiler::layoutGlobalDeclarations() {
    bool addedState = false;
    for (Symbol* symbol = rootSymbol->getFirstChild(); symbol != nullptr; symbol = symbol->getNextSibling()) {
        computeSize(symbol);
        // Refills the values and resets the cursors for this declaration alone, so layoutVariables
        // has to consume them before the next turn of the loop.
        prepareInitialValues(symbol, false);
        // The call stands in the condition so that every declaration is laid out, even after the
        // result is already true.
        if (layoutVariables(nullptr, "", symbol, false)) addedState = true;
    }
    return addedState;
}

bool Compiler::hasNonZeroClockAssignment() {
    if (callsFunctionSettingClocks) return true;
    for (instance_t& process : document->processes) {
        Symbol* processSymbol = rootSymbol->resolve(process.uid);
        if (processSymbol == nullptr) continue;
        // The parameters and locals hang under the innermost level of a process set.
        Symbol* members = processSymbol;
        // One instance stands for the whole set, because its instances share the template's edges.
        // With two unbound parameters this goes down two first children; a level without children
        // ends the descent early.
        for (uint32_t level = 0; level < process.unbound && members->getFirstChild() != nullptr; ++level) {
            members = members->getFirstChild();
        }
        // The analyser needs the frame of the parameters and locals to find the ranges of assigned
        // values. Both ways out then select the parent of the process's node, not a saved copy of
        // the caller's frame.
        setFrame(members);
        for (const edge_t& edge : process.templ->edges) {
            if (isNonZeroClockAssignment(edge.assign)) {
                setFrame(processSymbol->getParent());
                return true;
            }
        }
        setFrame(processSymbol->getParent());
    }
    return false;
}

bool Compiler::isNonZeroClockAssignment(const expression_t& expression) {
    if (expression.empty()) return false;
    if (expression.getKind() == ASSIGN && expression[0].getType().is(CLOCK)) {
        const expression_t& value = expression[1];
        const type_t valueType = value.getType();
        // Counts whatever the value, so even 0.0 gives true.
        if (valueType.is(DOUBLE)) return true;
        // A value whose range is 0 to 0 does not count, one of 0 to 5 does, and a copy of another
        // clock is passed over.
        if (!valueType.is(CLOCK) && analyser->getRange(value).upper > 0) return true;
    }
    // Assignments can be nested in lists, conditions or the assigned value itself, so every
    // operand is searched.
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        if (isNonZeroClockAssignment(expression[i])) return true;
    }
    return false;
}

// An edge update's own assignments are read from the parsed model; those inside a function body are
// noted as the body compiles, and count where an update calls the function.
void Compiler::noteClockSetting(const expression_t& value) {
    if (compilingFunction == nullptr) return;
    const type_t valueType = value.getType();
    // Broader than the test for edge updates: inside a function, copying a clock or a clock
    // difference counts as well.
    const bool nonZero = valueType.is(DOUBLE) || valueType.is(CLOCK) || valueType.is(DIFF) ||
                         analyser->getRange(value).upper > 0;
    if (nonZero) functionsSettingClocks.insert(compilingFunction);
}

// Passes the mark up the call chain: if f sets a clock and g calls f, g is marked, and an edge
// update calling g sets the flag. This relies on the callee's body having been compiled before the
// call is noted.
void Compiler::noteCall(Symbol* function) {
    if (functionsSettingClocks.count(function) == 0) return;
    if (compilingFunction != nullptr) {
        functionsSettingClocks.insert(compilingFunction);
    } else {
        callsFunctionSettingClocks = true;
    }
}

int32_t Compiler::visitEmptyStatement(EmptyStatement*) {
    return 0;
}

int32_t Compiler::visitSwitchStatement(SwitchStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitCaseStatement(CaseStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitDefaultStatement(DefaultStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitBreakStatement(BreakStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitContinueStatement(ContinueStatement*) {
    throw Bug("Not implemented");
}
