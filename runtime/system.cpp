/*
 * Holds the model's processes, variables and clocks in a static part and an extended part that is
 * numbered directly after it. The add methods hand out indices, slots and clock numbers from the
 * current list sizes, so a static addition first discards the extended part, whose numbers would
 * otherwise collide. Lookups split a number at the static size to find the right list. Clock
 * copies are gathered as variable indices and turned into clock pairs by finaliseProcesses, which
 * must run before withCopySources can follow them. The System also owns the pool of released
 * symbolic states.
 */
#include "runtime/system.h"

#include <cassert>
#include <typeinfo>

#include "runtime/basic_expressions.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"

// Only states that lie in the pool are deleted; one still held elsewhere is its holder's to
// release before the System goes.
System::~System() {
    for (SymbolicState* state : freeStates)
        delete state;
}

// Takes the state released last. stateCount grows only when a state is allocated, so it counts the
// states created, not those handed out.
SymbolicState* System::newSymbolicState() {
    if (!freeStates.empty()) {
        SymbolicState* state = freeStates.back();
        freeStates.pop_back();
        if (state != nullptr) return state;
    }
    ++stateCount;
    return new SymbolicState(this);
}

// With 3 static processes, index 4 gives the extended process at position 1. The range is checked
// by assertion only, so callers must pass a valid index.
Process* System::getProcess(int32_t index) const {
    const size_t position = static_cast<size_t>(index);
    assert(index >= 0 && position < staticProcesses.size() + extendedProcesses.size());
    if (position < staticProcesses.size()) return staticProcesses[position].get();
    return extendedProcesses[position - staticProcesses.size()].get();
}

bool System::hasExtendedPart() const noexcept {
    return !extendedProcesses.empty() || !extendedVariables.empty() || !extendedIntVariableIndices.empty() ||
           !extendedStateVariableIndices.empty() || !extendedFPVariableIndices.empty() ||
           !extendedClockIndices.empty() || extendedIntSlotCount != 0 || extendedFPSlotCount != 0;
}

// Extended numbers start where static ones end: with 10 static variables the first extended one
// has index 10, which the next static variable needs. Pointers to extended elements must not be
// kept across a static addition unless a handle keeps them alive.
void System::beginStaticChange() {
    if (!hasExtendedPart()) return;
    extendedProcesses.clear();
    extendedVariables.clear();
    extendedIntVariableIndices.clear();
    extendedStateVariableIndices.clear();
    extendedFPVariableIndices.clear();
    extendedClockIndices.clear();
    extendedIntSlotCount = 0;
    extendedFPSlotCount = 0;
    locationTable.clearDynamic();
}

// Computes the index without reserving it; it stays valid only until the next variable is added.
int32_t System::nextIndex(bool extended) const noexcept {
    const size_t index =
        extended ? staticVariables.size() + extendedVariables.size() : staticVariables.size();
    return static_cast<int32_t>(index);
}

Variable* System::addVariable(VariableHandle variable, bool extended) {
    if (!extended) beginStaticChange();
    // The index must be set before the push, which changes the sizes it is computed from.
    variable->setIndex(static_cast<uint32_t>(nextIndex(extended)));
    (extended ? extendedVariables : staticVariables).push_back(variable);
    if (extended) variable->markExtended();
    return variable.get();
}

Variable* System::addConstant(int32_t value, bool extended) {
    return addVariable(VariableHandle(new ConstantVariable(value, extended)), extended);
}

Variable* System::addConstantFP(double value, bool extended) {
    usesFloatingPoint = true;
    return addVariable(VariableHandle(new ConstantFPVariable(value)), extended);
}

// A process enters two lists: the process list, which gives it its number, and the variable list,
// as a constant holding that number. The constant is returned, and its variable index is generally
// not the process number.
Variable* System::addProcess(ProcessHandle process, bool extended) {
    if (!extended) beginStaticChange();
    const size_t index =
        extended ? staticProcesses.size() + extendedProcesses.size() : staticProcesses.size();
    process->setIndex(static_cast<int32_t>(index));
    (extended ? extendedProcesses : staticProcesses).push_back(process);
    return addVariable(VariableHandle(new ConstantVariable(static_cast<int32_t>(index), extended)), extended);
}

Variable* System::addLocationVariable(int32_t processIndex, Location* location, bool extended) {
    return addVariable(VariableHandle(new LocationVariable(location->getName(), processIndex, location)),
                       extended);
}

// The variable index and the slot are separate numbers: the index counts variables of every kind,
// the slot only integer state variables. With 4 static and 1 extended slot in use, the next
// extended variable gets slot 5.
Variable* System::addStateVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial,
                                   bool extended) {
    if (!extended) beginStaticChange();
    // Recorded in the lists before addVariable computes it again; both agree because no variable
    // is added in between.
    const int32_t index = nextIndex(extended);
    int32_t slot;
    if (extended) {
        extendedIntVariableIndices.push_back(index);
        extendedStateVariableIndices.push_back(index);
        slot = intSlotCount + extendedIntSlotCount++;
    } else {
        intVariableIndices.push_back(index);
        stateVariableIndices.push_back(index);
        slot = intSlotCount++;
    }
    return addVariable(
        VariableHandle(new StateVariable(initial, lower, upper, name, static_cast<uint32_t>(slot))),
        extended);
}

// Floating-point slots have a count of their own, so an integer and a floating-point variable can
// share a slot number. Both kinds enter the state variable list in order of declaration.
Variable* System::addFPVariable(const std::string& name, double initial, bool extended) {
    if (!extended) beginStaticChange();
    usesFloatingPoint = true;
    const int32_t index = nextIndex(extended);
    int32_t slot;
    if (extended) {
        extendedFPVariableIndices.push_back(index);
        extendedStateVariableIndices.push_back(index);
        slot = fpSlotCount + extendedFPSlotCount++;
    } else {
        fpVariableIndices.push_back(index);
        stateVariableIndices.push_back(index);
        slot = fpSlotCount++;
    }
    return addVariable(VariableHandle(new FPVariable(initial, name, static_cast<uint32_t>(slot))), extended);
}

Variable* System::addClock(const std::string& name, double initialValue, bool extended) {
    if (!extended) beginStaticChange();
    const int32_t index = nextIndex(extended);
    size_t clockNumber;
    if (extended) {
        extendedClockIndices.push_back(index);
        // The push has already happened, hence the minus 1: with 3 static clocks the first
        // extended clock gets number 3.
        clockNumber = clockIndices.size() + extendedClockIndices.size() - 1;
    } else {
        clockIndices.push_back(index);
        clockNumber = clockIndices.size() - 1;
    }
    return addVariable(
        VariableHandle(new ClockVariable(name, static_cast<int32_t>(clockNumber), initialValue)), extended);
}

// Takes no slot and enters none of the state or meta index lists.
Variable* System::addSystemMetaVariable(const std::string& name, int32_t lower, int32_t upper,
                                        int32_t initial, bool extended) {
    auto* variable = new SystemMetaVariable(initial, lower, upper, name);
    variable->startAtInitialValue();
    return addVariable(VariableHandle(variable), extended);
}

Variable* System::addSystemMetaFPVariable(const std::string& name, double value, bool extended) {
    usesFloatingPoint = true;
    return addVariable(VariableHandle(new SystemMetaFPVariable(value, name)), extended);
}

// Exists only in the static part, with a third slot count for meta values. It enters both the meta
// and the state variable list.
Variable* System::addStateMetaVariable(const std::string& name, int32_t lower, int32_t upper,
                                       int32_t initial) {
    beginStaticChange();
    const int32_t index = nextIndex(false);
    metaVariableIndices.push_back(index);
    stateVariableIndices.push_back(index);
    const uint32_t slot = static_cast<uint32_t>(metaSlotCount++);
    VariableHandle variable(new StateMetaVariable(initial, lower, upper, name, slot));
    variable->setIndex(static_cast<uint32_t>(index));
    staticVariables.push_back(variable);
    return variable.get();
}

// Here n counts static and extended variables together. With 10 static and 4 extended, 12 keeps
// two extended ones, 8 drops the whole extended part and two static ones, and 14 or more changes
// nothing.
void System::truncateVariables(int32_t n) {
    const size_t from = static_cast<size_t>(n);
    if (from < staticVariables.size()) {
        beginStaticChange();
        staticVariables.resize(from);
    } else if (from - staticVariables.size() < extendedVariables.size()) {
        extendedVariables.resize(from - staticVariables.size());
    }
}

// Searches the static part only, in order of declaration, so the earliest of several equal names
// wins; null when there is none.
Variable* System::findVariable(const std::string& name) const {
    for (const VariableHandle& variable : staticVariables)
        if (variable->getName() == name) return variable.get();
    return nullptr;
}

Variable* System::getVariable(int32_t index) const {
    const size_t position = static_cast<size_t>(index);
    assert(index >= 0 && position < staticVariables.size() + extendedVariables.size());
    if (position < staticVariables.size()) return staticVariables[position].get();
    return extendedVariables[position - staticVariables.size()].get();
}

// Goes through two numberings: the clock number selects a variable index, and that index selects
// the variable.
Variable* System::getClockVariable(int32_t clockNumber) const {
    const size_t position = static_cast<size_t>(clockNumber);
    assert(clockNumber >= 0 && position < clockIndices.size() + extendedClockIndices.size());
    if (position < clockIndices.size()) return getVariable(clockIndices[position]);
    return getVariable(extendedClockIndices[position - clockIndices.size()]);
}

// Indices outside the variable lists and variables of other kinds are dropped silently, so the
// result may be empty. The type must be ClockVariable exactly; a derived class would not count.
std::set<int32_t> System::clockNumbers(const std::set<int32_t>& indices) const {
    std::set<int32_t> clocks;
    const size_t variableCount = staticVariables.size() + extendedVariables.size();
    for (int32_t index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= variableCount) continue;
        const Variable& variable = *getVariable(index);
        if (typeid(variable) == typeid(ClockVariable))
            clocks.insert(static_cast<const ClockVariable&>(variable).getClockNumber());
    }
    return clocks;
}

// Holds variable indices as given; they become clock numbers in finaliseProcesses.
void System::addClockCopy(const std::set<int32_t>& targets, const std::set<int32_t>& sources) {
    copiedCells.emplace_back(targets, sources);
}

// Repeats until a pass adds nothing, because a source may itself be the target of an earlier pair.
// From {3} with pairs (1,2) and (3,1), the first pass adds 1, the second adds 2 and the third ends
// the loop.
std::set<int32_t> System::withCopySources(const std::set<int32_t>& clocks) const {
    std::set<int32_t> closed(clocks);
    for (bool grew = true; grew;) {
        grew = false;
        for (const ClockCopy& copy : clockCopies)
            if (closed.count(static_cast<int32_t>(copy.target)) != 0)
                grew = closed.insert(static_cast<int32_t>(copy.source)).second || grew;
    }
    return closed;
}

// Pairs every target clock with every source clock of a recorded copy, leaving out a clock copied
// to itself: targets {1,2} with source {2} give only (1,2). The set sorts the pairs and removes
// duplicates. The list is replaced before the processes are finalised, since they receive this
// System.
void System::finaliseProcesses() {
    std::set<ClockCopy> copies;
    for (const auto& [targets, sources] : copiedCells)
        for (const int32_t target : clockNumbers(targets))
            for (const int32_t source : clockNumbers(sources))
                if (target != source)
                    copies.insert({static_cast<uint32_t>(target), static_cast<uint32_t>(source)});
    clockCopies.assign(copies.begin(), copies.end());
    for (const ProcessHandle& process : staticProcesses)
        process->finalise(*this, hasClockCopies, false);
}

// The System itself is visited last, after its static processes; extended processes are not
// visited.
void System::accept(ModelVisitor& visitor) {
    for (const ProcessHandle& process : staticProcesses)
        process->accept(visitor);
    visitor.visitSystem(this);
}

namespace {

// Nests to the left and keeps the order of addition: a, b and c become ((a, b), c). The first
// expression is stored bare.
void chain(ExpressionHandle& stored, ExpressionHandle expression) {
    if (!stored)
        stored = std::move(expression);
    else
        stored = ExpressionHandle(new CommaExpression(stored, std::move(expression)));
}

}  // namespace

void System::addBeforeUpdate(ExpressionHandle expression) {
    chain(beforeUpdate, std::move(expression));
}

void System::addAfterUpdate(ExpressionHandle expression) {
    chain(afterUpdate, std::move(expression));
}

// Unlike the updates, measures are not chained: each stays a separate entry with its own guard.
void System::addProgressMeasure(ExpressionHandle guard, ExpressionHandle measure) {
    progressMeasures.push_back(ProgressMeasure{std::move(guard), std::move(measure)});
}
