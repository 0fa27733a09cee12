// An ended process of a dynamic template started again with other arguments is re-initialised in
// place rather than compiled again: its cells, edges and code stay, its parameters take the new
// arguments, and its variables and constants, declaration by declaration as when it was instantiated,
// take the values of their initialisers computed with them (so an initialiser reads the new
// parameters and the constants declared before it). The process and its named cells are named after
// the new arguments. The System asks for this only for a process whose compiled form holds no value
// of its arguments (Process::reusableWithOtherArguments).
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "foundation/base/exceptions.h"
#include "language/model/template.h"
#include "runtime/variables.h"

using namespace Ardun;

void Compiler::reinitialiseProcess(Process& process, const std::vector<int32_t>& arguments) {
    const size_t position = static_cast<size_t>(process.getIndex()) - system->getStaticProcesses().size();
    if (position >= spawnedInstances.size() || spawnedInstances[position].node == nullptr)
        throw Bug("Re-initialising a process that was not spawned");
    const SpawnedInstance& instance = spawnedInstances[position];
    const std::vector<int32_t> previous = process.spawnArguments;
    try {
        bindArguments(process, instance, arguments);
    } catch (...) {
        // The arguments it had were bound once already, so binding them again puts it back.
        bindArguments(process, instance, previous);
        throw;
    }
}

void Compiler::bindArguments(Process& process, const SpawnedInstance& instance,
                             const std::vector<int32_t>& arguments) {
    Symbol& node = *instance.node;
    SpawnScope scope(*this, &node);
    const auto& templ = *static_cast<const template_t*>(node.data);
    std::string name = instanceName(templ.uid.getName(), arguments);
    const std::string prefix = name + ".";
    bindParameterNodes(node, templ, arguments);
    ConstantState noState;
    std::vector<std::pair<std::string, std::string>> bindings;
    for (Symbol* child = node.getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->isParameter) bindings.emplace_back(child->name, child->value.toString());
        if (child->type.is(FUNCTION) || child->type.is(LOCATION)) continue;
        int32_t cell = child->getOffset();
        if (child->isReference) {
            // A reference parameter holds the cell it was given.
            if (child->isParameter) getVariable(cell)->rebind(noState, child->value.getValue());
            continue;
        }
        if (child->isParameter) {
            // A parameter's initial value is its argument, an integer or a boolean.
            const position_t& span = child->value.getPosition();
            intInitialValues.assign(1, {child->value.getValue(), span.start, span.end});
            nextIntInitial = 0;
        } else if (child->followsArguments) {
            std::vector<int32_t> ints;
            std::vector<double> doubles;
            runForValues(child->initialiserCode, ints, doubles);
            setInitialValues(ints, doubles, child->value.getPosition());
        }
        // The other declarations keep the values they were given: only their names change.
        reinitialiseCells(prefix, child, cell, child->followsArguments);
    }
    // After the constants: a bound may read one whose value follows the arguments.
    for (const ClockBound& bound : instance.clockBounds)
        clockBoundRange(bound);
    process.name = std::move(name);
    process.localDeclarations = std::move(bindings);
}

void Compiler::reinitialiseCells(const std::string& prefix, Symbol* symbol, int32_t& cell, bool newValues) {
    const type_t& type = symbol->type;
    if (type.is(CLOCK)) {
        auto* clock = static_cast<ClockVariable*>(getVariable(cell++));
        if (newValues) clock->setInitialClockValue(nextDoubleInitialValue().value);
        clock->setName(prefix + symbol->name);
    } else if (type.is(INT) || type.is(BOOL) || type.is(SCALAR)) {
        Variable* variable = getVariable(cell++);
        const bool constant = type.isConstant();
        if (newValues) {
            IntInitialValue initial = nextInitialValue();
            if (type.is(BOOL)) {
                initial.value = initial.value != 0 ? 1 : 0;
            } else if (constant) {
                const auto [lower, upper] = integerRange(type);
                requireInitialValueInRange(initial, lower, upper);
            } else {
                requireInitialValueInRange(initial, variable->getLowerBound(), variable->getUpperBound());
            }
            ConstantState noState;
            if (constant) {
                variable->rebind(noState, initial.value);
            } else {
                variable->setInitialValue(initial.value);
            }
        }
        if (!constant) variable->setName(prefix + symbol->name);
    } else if (type.is(DOUBLE)) {
        Variable* variable = getVariable(cell++);
        if (type.isConstant()) {
            ConstantState noState;
            if (newValues) variable->rebindDouble(noState, nextDoubleInitialValue().value);
            return;
        }
        if (newValues && !type.is(META))
            static_cast<FPVariable*>(variable)->setInitialDoubleValue(nextDoubleInitialValue().value);
        variable->setName(prefix + symbol->name);
    } else if (type.is(CHANNEL)) {
        ++cell;
    } else if (type.is(RECORD)) {
        const std::string name = prefix + symbol->name + ".";
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling())
            reinitialiseCells(name, field, cell, newValues);
    } else if (type.is(ARRAY_INDEX) && type.getSub().is(BOOL) && !type.isConstant()) {
        // Packed or not, a spawned process has one cell per element.
        const std::string name = prefix + symbol->name;
        for (int32_t i = symbol->lower;; ++i) {
            Variable* element = getVariable(cell++);
            if (newValues) element->setInitialValue(nextInitialValue().value != 0 ? 1 : 0);
            element->setName(elementName(name, i));
            if (i == symbol->upper) break;
        }
    } else if (type.is(ARRAY_INDEX)) {
        const std::string name = prefix + symbol->name;
        for (int32_t i = symbol->lower;; ++i) {
            reinitialiseCells(elementName(name, i), symbol->getFirstChild(), cell, newValues);
            if (i == symbol->upper) break;
        }
    }
}
