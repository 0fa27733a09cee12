// Array elements, record fields and function calls in byte code.
//
// Compound data occupies consecutive cells: an element's address is the array's address plus the
// index (relative to the lower bound) times the element size, which the machine's `array` checks
// against the element count; a field's address is the record's plus the field's offset. A call runs
// the function's body on the function's own cells (the calling convention of function_compiler.cpp):
// the call site stores the arguments into the parameter cells and the address of its own result cells
// into the function's return cell, then executes `call`.
#include <cstdint>
#include <limits>
#include <vector>

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"

using namespace Ardun;

namespace {

// -value as the machine computes it (wrapping), so the lowest bound has a negation too.
int32_t wrappingNegation(int32_t value) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

}  // namespace

Symbol* Compiler::compileArrayIndex(const expression_t& expression) {
    const position_t& span = expression.getPosition();
    Symbol* array = compileReference(expression[0]);
    Symbol* element = array->getFirstChild();
    if (element == nullptr) throw Bug("Array without element layout");
    compileRValue(expression[1]);
    program->append(span.start, span.end, Opcode::Push, {wrappingNegation(array->lower)});
    program->append(span.start, span.end, Opcode::Plus);
    const int32_t count =
        static_cast<int32_t>(static_cast<uint32_t>(array->upper) - static_cast<uint32_t>(array->lower) + 1u);
    program->append(span.start, span.end, Opcode::Array, {count, element->size});
    return element;
}

Symbol* Compiler::compileFieldAccess(const expression_t& expression) {
    const position_t& span = expression.getPosition();
    Symbol* record = compileReference(expression[0]);
    Symbol* field = record->findChild(expression.getIndex());
    if (field == nullptr) throw Bug("Record field without layout");
    program->append(span.start, span.end, Opcode::Push, {field->offset});
    program->append(span.start, span.end, Opcode::Plus);
    if (!field->isReference) return field;
    program->append(span.start, span.end, Opcode::Load);
    return field->getFirstChild();
}

namespace {

// One argument after its code has run: the parameter it goes to and the argument's node when an
// address was left (null when a value was left).
struct PendingArgument {
    Symbol* parameter;
    Symbol* argument;
};

// Cells of a floating-point parameter, also the elements of a floating-point array.
bool holdsDoubles(const Symbol* node) {
    return node->type.stripArray().is(DOUBLE);
}

}  // namespace

// Code for one argument, leaving its value or its address. A floating-point parameter receives a
// converted value from an integer or clock argument (the type checker admits them, and their cells
// or stack hold no double); a boolean one receives a non-boolean value as 0 or 1, also from a cell.
Symbol* Compiler::compileArgument(const expression_t& argument, Symbol* parameter) {
    const position_t& span = argument.getPosition();
    const type_t argumentType = argument.getType();
    if (parameter->type.is(DOUBLE) && !argumentType.is(DOUBLE)) {
        compileDoubleValue(argument, true);
        return nullptr;
    }
    if (!parameter->isReference && parameter->type.is(BOOL) && !argumentType.is(BOOL)) {
        compileRValue(argument);
        program->append(span.start, span.end, Opcode::Not);
        program->append(span.start, span.end, Opcode::Not);
        return nullptr;
    }
    return compileExpression(argument);
}

// Stores the function's result address Q into its return cell (F + 1): F; push 1; plus; push Q;
// store; pop, with the entry cell's address left by `functionCode` or recomputed.
void Compiler::storeResultAddress(const position_t& span, int32_t resultCells) {
    program->append(span.start, span.end, Opcode::Push, {1});
    program->append(span.start, span.end, Opcode::Plus);
    program->append(span.start, span.end, Opcode::Push, {resultCells});
    program->append(span.start, span.end, Opcode::Store);
    program->append(span.start, span.end, Opcode::Pop);
}

Symbol* Compiler::compileCall(const expression_t& expression) {
    const position_t& span = expression.getPosition();
    const expression_t& callee = expression[0];
    Symbol* function = compileReference(callee);
    Symbol* result = function->getFirstChild();
    if (result == nullptr) throw Bug("Function without layout");
    const bool returnsValue = !result->type.is(VOID);
    int32_t resultCells = 0;
    if (returnsValue) {
        resultCells = getVariableCount();
        addVariable("return ", result, dynamicMode);
        program->append(span.start, span.end, Opcode::Copy);
        storeResultAddress(span, resultCells);
    }

    std::vector<PendingArgument> arguments;
    Symbol* parameter = result->getNextSibling();
    for (uint32_t i = 1; i < expression.getSize(); ++i) {
        if (parameter == nullptr) throw Bug("More arguments than parameters");
        compileReference(callee);
        program->append(span.start, span.end, Opcode::Push, {parameter->offset});
        program->append(span.start, span.end, Opcode::Plus);
        Symbol* argument = compileArgument(expression[i], parameter);
        // A call inside the argument has stored its own result address in the return cell.
        if (returnsValue) {
            compileReference(callee);
            storeResultAddress(span, resultCells);
        }
        arguments.push_back({parameter, argument});
        parameter = parameter->getNextSibling();
    }

    for (auto pending = arguments.rbegin(); pending != arguments.rend(); ++pending)
        bindParameter(span, pending->parameter, pending->argument);
    bindClockCopies(function, result->getNextSibling(), expression);
    noteCall(function);
    program->append(span.start, span.end, Opcode::Call);
    if (!returnsValue) {
        program->append(span.start, span.end, Opcode::Push, {0});
        return nullptr;
    }
    program->append(span.start, span.end, Opcode::Push, {resultCells});
    return result;
}

// The stack holds the parameter cell's address and above it the argument's value or address.
void Compiler::bindParameter(const position_t& span, Symbol* parameter, Symbol* argument) {
    const bool isDouble = holdsDoubles(parameter);
    if (parameter->isReference) {
        if (argument == nullptr) {
            // A value bound to a reference lives in a fresh temporary; in a spawned process that is
            // an extended cell, like the process's other cells.
            const int32_t temporary = getVariableCount();
            if (isDouble) {
                system->addSystemMetaFPVariable("", 0.0, dynamicMode);
                program->append(span.start, span.end, Opcode::Push, {temporary});
                program->append(span.start, span.end, Opcode::DoubleStore);
            } else {
                system->addSystemMetaVariable("", std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max(), 0, dynamicMode);
                program->append(span.start, span.end, Opcode::Push, {temporary});
                program->append(span.start, span.end, Opcode::Swap);
                program->append(span.start, span.end, Opcode::Store);
            }
        }
        program->append(span.start, span.end, Opcode::Store);
    } else if (argument != nullptr) {
        program->append(span.start, span.end, isDouble ? Opcode::DoubleAssignN : Opcode::AssignN,
                        {parameter->size});
    } else {
        program->append(span.start, span.end, isDouble ? Opcode::DoubleStore : Opcode::Store);
    }
    program->append(span.start, span.end, Opcode::Pop);
}
