// Layout: declared symbols become cells of the System (constants, clocks, channels, integer, boolean
// and floating-point state variables, meta variables, packed boolean arrays) and every node of the
// layout tree gets its absolute offset and size. The initial values prepared for the declaration are
// consumed in exactly the order the cells are made: record fields in order, array elements by
// ascending index, depth first.
#include <cmath>
#include <limits>

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"
#include "language/model/declarations.h"
#include "runtime/channel_registry.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"

using namespace Ardun;

namespace {

// Names of cells are formatted into 255 characters, so a longer one is cut to 254.
constexpr size_t maximalNameLength = 254;

// Reports the position of the type, so that the message points at the declaration with the bad
// bounds.
[[noreturn]] void emptyRange(const type_t& type) {
    const position_t& position = type.getPosition();
    throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", position.start, position.end);
}

}  // namespace

// Index 3 of a gives a[3]. The cut is made on the finished name, so an overlong one loses its end,
// index included.
std::string Compiler::elementName(const std::string& arrayName, int32_t index) {
    std::string name = arrayName + "[" + std::to_string(index) + "]";
    if (name.size() > maximalNameLength) name.resize(maximalNameLength);
    return name;
}

// Sizes are computed bottom-up, since a record or array needs those of its children. The array
// bounds stored here are what layoutArray and layoutPackedBoolArray iterate over, so they must be
// set before the layout.
void Compiler::computeSize(Symbol* symbol, const std::string& name) {
    const type_t& type = symbol->type;
    if (symbol->isReference) {
        if (Symbol* referenced = symbol->getFirstChild()) computeSize(referenced, name);
        // A reference takes one cell however large its target is; the target is still sized for
        // itself.
        symbol->size = 1;
    } else if (type.is(RECORD)) {
        symbol->size = 0;
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            computeSize(field, name + "." + field->name);
            // Field offsets are relative to the record: fields of 1, 4 and 2 cells get offsets 0,
            // 1 and 5, and the record has size 7.
            field->offset = symbol->size;
            symbol->size += field->size;
        }
    } else if (type.is(ARRAY_INDEX)) {
        Symbol* element = symbol->getFirstChild();
        // The element comes first because its size is a factor of the array's size below.
        computeSize(element, name);
        const auto [lowerBound, upperBound] = type.getArraySize().getRange();
        symbol->lower = evaluateConstant(lowerBound);
        symbol->upper = evaluateConstant(upperBound);
        if (symbol->upper < symbol->lower) emptyRange(type);
        element->offset = 0;
        // Computed in 64 bits because the bounds alone may span 2^32 elements; times a 32-bit
        // element size this still fits. Bounds 0 to 9 with elements of 3 cells give 30.
        const int64_t size = (static_cast<int64_t>(symbol->upper) - symbol->lower + 1) * element->size;
        // Must precede the narrowing cast below, which would otherwise change the size.
        if (size > std::numeric_limits<int32_t>::max()) throw RuntimeError("Array too large: " + name);
        claimExpansion(static_cast<uint64_t>(size), elementBytes::arrayCell, type.getPosition(),
                       "array " + name);
        symbol->size = static_cast<int32_t>(size);
    } else if (type.is(PROCESS_SET)) {
        const auto* instance = static_cast<const instance_t*>(symbol->data);
        Symbol* level = symbol;
        // The levels are nested, one per unbound parameter: level h is the child of level h - 1
        // and takes the range of parameter h. No size is set here.
        for (uint32_t h = 0; h < instance->unbound && level != nullptr; ++h, level = level->getFirstChild()) {
            const type_t parameterType = instance->parameters[h].getType();
            const auto [lowerBound, upperBound] = parameterType.getRange();
            level->lower = evaluateConstant(lowerBound);
            level->upper = evaluateConstant(upperBound);
            if (level->upper < level->lower) emptyRange(parameterType);
        }
    } else if (symbol->getFirstChild() == nullptr) {
        symbol->size = 1;
    }
}

// Records cells for spawned processes; static cells and those without a process are left out. The
// double test comes first, so a double parameter lands in fpVariables and not in parameters.
void Compiler::registerWithProcess(Process* process, Symbol* symbol, Variable* variable, bool isDouble,
                                   bool extended) {
    if (!extended || process == nullptr) return;
    if (isDouble) {
        process->fpVariables.push_back(variable);
    } else if (symbol->isParameter) {
        process->parameters.push_back(variable);
    } else {
        process->intVariables.push_back(variable);
    }
}

// Lays out one node and, for records and arrays, its children through recursion. The result tells
// whether state was added outside a process; with a process it is false. Initial values are taken
// from a shared sequence, so a branch that takes one too many or too few shifts the values of all
// later cells.
bool Compiler::layoutVariables(Process* process, const std::string& prefix, Symbol* symbol, bool extended) {
    const std::string name = prefix + symbol->name;
    // Extended cells are numbered after the static ones: with 100 static and 5 extended cells the
    // next extended offset is 105.
    const auto cellCount = [&] {
        return static_cast<int32_t>(system->getStaticVariables().size() +
                                    (extended ? system->getExtendedVariables().size() : 0));
    };
    const int32_t firstCell = cellCount();
    symbol->setOffset(firstCell);
    const type_t& type = symbol->type;
    bool addsState = false;
    if (symbol->isReference) {
        Variable* cell = system->addConstant(nextInitialValue().value, extended);
        registerWithProcess(process, symbol, cell, false, extended);
    } else if (type.is(CLOCK)) {
        const double initial = nextDoubleInitialValue().value;
        auto* clock = static_cast<ClockVariable*>(system->addClock(name, initial, extended));
        // A clock that starts at a value other than 0 needs floating-point support even if no
        // expression in the model does.
        if (initial != 0 || std::isnan(initial)) system->usesFloatingPoint = true;
        if (process != nullptr) process->clocks.push_back(clock);
        scalarsets.addClock(clock->getClockNumber());
        // The clock named t(0) gets a cell like the others but does not count as added state.
        addsState = name != "t(0)";
    } else if (type.is(CHANNEL)) {
        // The cell holds the number from the registry, and no initial value is consumed for a
        // channel.
        const int32_t number = ChannelRegistry::add(type.is(URGENT), type.is(BROADCAST), name);
        system->addConstant(number, extended);
    } else if (type.is(DOUBLE)) {
        const double initial = nextDoubleInitialValue().value;
        Variable* cell;
        if (type.isConstant()) {
            cell = system->addConstantFP(initial, extended);
        } else if (type.is(META)) {
            cell = system->addSystemMetaFPVariable(name, initial, extended);
        } else {
            cell = system->addFPVariable(name, initial, extended);
            addsState = true;
        }
        registerWithProcess(process, symbol, cell, true, extended);
    } else if (type.is(INT) || type.is(SCALAR)) {
        addsState = layoutInteger(process, name, symbol, extended);
    } else if (type.is(BOOL)) {
        // Any non-zero initial value becomes 1, so the cell stays within its bounds 0 and 1.
        const bool initial = nextInitialValue().value != 0;
        Variable* cell;
        if (type.isConstant()) {
            cell = system->addConstant(initial ? 1 : 0, extended);
        } else {
            cell = system->addStateVariable(name, 0, 1, initial ? 1 : 0, extended);
            scalarsets.addVariable(type, cell);
            addsState = true;
        }
        registerWithProcess(process, symbol, cell, false, extended);
    } else if (type.is(RECORD)) {
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            // The call makes the cells, so it must run for each field; testing addsState first
            // would skip fields once one had added state.
            if (layoutVariables(process, name + ".", field, extended)) addsState = true;
        }
    } else if (type.is(ARRAY_INDEX) && type.getSub().is(BOOL) && !type.isConstant()) {
        // This test must precede the general array case, which would accept these arrays too.
        // Constant boolean arrays fall through to it and get ordinary constant cells.
        addsState = layoutPackedBoolArray(process, name, symbol, extended);
    } else if (type.is(ARRAY_INDEX)) {
        addsState = layoutArray(process, name, symbol, extended);
    } else if (type.is(LOCATION)) {
        compileLocation(symbol, extended, process);
    } else if (type.is(FUNCTION)) {
        compileFunction(symbol, extended);
    } else if (type.is(COST)) {
        system->addCost();
    }
    // Counts the cells really made since firstCell, nested ones included, and replaces any size
    // set earlier.
    symbol->size = cellCount() - firstCell;
    return addsState && process == nullptr;
}

// Without a declared lower bound the range is that of int32_t; otherwise both bounds are evaluated
// as constants.
std::pair<int32_t, int32_t> Compiler::integerRange(const type_t& type) {
    int32_t lower = std::numeric_limits<int32_t>::min();
    int32_t upper = std::numeric_limits<int32_t>::max();
    const auto [lowerBound, upperBound] = type.getRange();
    if (!lowerBound.empty()) {
        lower = evaluateConstant(lowerBound);
        upper = evaluateConstant(upperBound);
    }
    if (upper < lower) emptyRange(type);
    return {lower, upper};
}

// Both ends are allowed: for 0 to 5 the value 5 passes and 6 fails, reported at the initialiser's
// own position.
void Compiler::requireInitialValueInRange(const IntInitialValue& initial, int32_t lower, int32_t upper) {
    if (initial.value < lower || initial.value > upper) {
        throw CompileError("$Initial_value_out_of_range", initial.start, initial.end);
    }
}

// The initial value is checked against the range for constants too, before a cell is made.
// Constant and meta integers do not count as state and are not passed to scalarsets.
bool Compiler::layoutInteger(Process* process, const std::string& name, Symbol* symbol, bool extended) {
    const IntInitialValue initial = nextInitialValue();
    const type_t& type = symbol->type;
    const auto [lower, upper] = integerRange(type);
    requireInitialValueInRange(initial, lower, upper);
    Variable* cell;
    bool addsState = false;
    if (type.isConstant()) {
        cell = system->addConstant(initial.value, extended);
    } else if (type.is(META)) {
        cell = system->addSystemMetaVariable(name, lower, upper, initial.value, extended);
    } else {
        cell = system->addStateVariable(name, lower, upper, initial.value, extended);
        scalarsets.addVariable(type, cell);
        addsState = true;
    }
    registerWithProcess(process, symbol, cell, false, extended);
    return addsState;
}

bool Compiler::layoutPackedBoolArray(Process* process, const std::string& name, Symbol* symbol,
                                     bool extended) {
    const type_t& type = symbol->type;
    if (symbol->upper < symbol->lower) emptyRange(type);
    std::vector<bool> bits;
    // The 64-bit counter lets the loop end when upper is the largest int32_t. One initial value is
    // taken per element, in ascending order.
    for (int64_t i = symbol->lower; i <= symbol->upper; ++i)
        bits.push_back(nextInitialValue().value != 0);
    const bool meta = type.getSub().is(META);
    std::vector<Variable*> elements;
    if (extended) {
        // The packed forms are static; a spawned process gets one extended cell per element.
        for (size_t i = 0; i < bits.size(); ++i) {
            const std::string elementCell = elementName(name, symbol->lower + static_cast<int32_t>(i));
            const int32_t initial = bits[i] ? 1 : 0;
            elements.push_back(meta ? system->addSystemMetaVariable(elementCell, 0, 1, initial, true)
                                    : system->addStateVariable(elementCell, 0, 1, initial, true));
        }
    } else if (meta) {
        elements = system->addMetaBoolArray(name, symbol->lower, bits);
    } else {
        elements = system->addBoolArray(name, symbol->lower, bits);
    }
    // Static packed arrays are not listed with the process, in line with registerWithProcess.
    if (process != nullptr && extended) {
        process->intVariables.insert(process->intVariables.end(), elements.begin(), elements.end());
    }
    if (!meta) {
        scalarsets.enterScope(type.getArraySize());
        const type_t elementType = type.getSub();
        for (size_t i = 0; i < elements.size(); ++i) {
            // Elements are known by their declared index, not their position: with bounds 3 to 5
            // the first one is pushed as 3. Each push needs its pop before the next element.
            scalarsets.pushElement(symbol->lower + static_cast<int32_t>(i));
            scalarsets.addVariable(elementType, elements[i]);
            scalarsets.popElement();
        }
        scalarsets.leaveScope();
    }
    // Also true for meta arrays, unlike meta integers; layoutVariables still turns it into false
    // when there is a process.
    return true;
}

bool Compiler::layoutArray(Process* process, const std::string& name, Symbol* symbol, bool extended) {
    const type_t& type = symbol->type;
    // The loop below tests for its end after the body, so an empty range has to be refused first.
    if (symbol->upper < symbol->lower) emptyRange(type);
    Symbol* element = symbol->getFirstChild();
    bool addsState = false;
    scalarsets.enterScope(type.getArraySize());
    // Leaving on equality avoids incrementing i past upper, which would overflow if upper is the
    // largest int32_t.
    for (int32_t i = symbol->lower;; ++i) {
        scalarsets.pushElement(i);
        // The same element symbol is laid out anew for each index; only the name differs.
        if (layoutVariables(process, elementName(name, i), element, extended)) addsState = true;
        scalarsets.popElement();
        if (i == symbol->upper) break;
    }
    scalarsets.leaveScope();
    return addsState;
}
