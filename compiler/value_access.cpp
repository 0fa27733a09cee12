// What a caller needs of a compiled expression: its value, a double, a guaranteed address; the
// two-operand pattern of arithmetic and comparisons; the operands of a clock constraint; and a compiled
// expression as a stand-alone run-time Expression with its read and write sets.
#include <ostream>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"

using namespace Ardun;

namespace {

// Instructions that stem from no source text, such as the 0 pushed for an absent clock, carry the
// span from 0 to the largest int32_t.
constexpr int32_t noSourceStart = 0;
constexpr int32_t noSourceEnd = 2147483647;

// An unknown type counts as integer too, so compileArithmetic picks the integer operation for it.
bool isIntegerValued(const expression_t& expression) {
    const type_t type = expression.getType();
    return type.isUnknown() || type.isIntegral();
}

// The separator is empty before the first cell: {3, 7} gives "3,7" and an empty set writes
// nothing.
void writeCells(std::ostream& out, const CellSet& cells) {
    const char* separator = "";
    for (int32_t cell : cells) {
        out << separator << cell;
        separator = ",";
    }
}

}  // namespace

// A non-null symbol means that the code just appended leaves an address; LoadN then replaces it
// with as many cells as the symbol's size. With a null symbol the value is already there and no
// load may follow.
void Compiler::compileRValue(const expression_t& expression) {
    if (Symbol* lvalue = compileExpression(expression)) {
        const position_t& position = expression.getPosition();
        program->append(position.start, position.end, Opcode::LoadN, {lvalue->size});
    }
}

Symbol* Compiler::compileReference(const expression_t& expression) {
    Symbol* lvalue = compileExpression(expression);
    if (lvalue == nullptr) throw Bug("Expression does not evaluate to a reference");
    return lvalue;
}

// The order of the tests decides the code: constants, fractions and clock differences are
// recognised before the general real-valued case, and integers come last. Without convertIntegers
// a non-constant integer expression ends in the Bug below.
void Compiler::compileDoubleValue(const expression_t& expression, bool convertIntegers) {
    system->usesFloatingPoint = true;
    const position_t& position = expression.getPosition();
    const auto emit = [&](Opcode opcode, std::initializer_list<int32_t> operands = {}) {
        program->append(position.start, position.end, opcode, operands);
    };
    const type_t type = expression.getType();
    if (expression.getKind() == CONSTANT) {
        // An integer constant is converted here at compile time, whatever convertIntegers says: 3
        // is pushed as 3.0 and needs no IntToDouble.
        const double value =
            type.isIntegral() ? static_cast<double>(expression.getValue()) : expression.getDoubleValue();
        const auto [low, high] = Program::doubleWords(value);
        emit(Opcode::DoublePush, {low, high});
    } else if (type.is(FRACTION)) {
        compileRValue(expression[0]);
        compileRValue(expression[1]);
        emit(Opcode::RationalToDouble);
    } else if (type.is(DIFF)) {
        // Both sides must be doubles for DoubleMinus, so integers are converted here even if the
        // caller did not ask for it.
        compileDoubleValue(expression[0], true);
        compileDoubleValue(expression[1], true);
        emit(Opcode::DoubleMinus);
    } else if (isClockReference(expression)) {
        compileRValue(expression);
        emit(Opcode::ClockLoad);
    } else if (isRealValued(expression)) {
        // Without a symbol the double is already on the stack, and a load would take it for an
        // address.
        if (Symbol* lvalue = compileExpression(expression)) emit(Opcode::DoubleLoadN, {lvalue->size});
    } else if (expression.getKind() == SUM_DYNAMIC) {
        compileExpression(expression);
    } else if (convertIntegers && isIntegerValued(expression)) {
        compileRValue(expression);
        emit(Opcode::IntToDouble);
    } else {
        throw Bug("$Cannot_build_expression");
    }
}

// One non-integer operand moves both to doubles: 2 + 1.5 pushes 2.0 and 1.5 and uses
// doubleOperation. The trailing opcode follows either variant, so it has to suit the result of
// both; Nop means none.
void Compiler::compileArithmetic(const expression_t& expression, const Program::Position& span,
                                 Opcode integerOperation, Opcode doubleOperation, Opcode trailing) {
    const expression_t& left = expression[0];
    const expression_t& right = expression[1];
    if (isIntegerValued(left) && isIntegerValued(right)) {
        compileRValue(left);
        compileRValue(right);
        program->append(span.first, span.second, integerOperation);
    } else {
        compileDoubleValue(left, true);
        compileDoubleValue(right, true);
        program->append(span.first, span.second, doubleOperation);
    }
    if (trailing != Opcode::Nop) program->append(span.first, span.second, trailing);
}

// ClockExpr finds its operands in the order first, second, bound, with 0 for an empty one. With
// first empty, a bound of 5 and negateBound set, the code is Push 0, second, 5, UnaryMinus,
// ClockExpr.
void Compiler::emitClockConstraint(const expression_t& first, const expression_t& second,
                                   const expression_t& bound, bool negateBound, int32_t strict) {
    const auto operand = [&](const expression_t& part) {
        if (part.empty()) {
            program->append(noSourceStart, noSourceEnd, Opcode::Push, {0});
        } else {
            compileRValue(part);
        }
    };
    operand(first);
    operand(second);
    operand(bound);
    // An empty bound was pushed as 0, which negation would not change.
    if (!bound.empty() && negateBound) program->append(noSourceStart, noSourceEnd, Opcode::UnaryMinus);
    program->append(noSourceStart, noSourceEnd, Opcode::ClockExpr, {strict});
}

// The start address is taken before any code is appended, and Halt ends the run begun there. The
// read and write sets come from the source expression, not from the code.
ExpressionHandle Compiler::compileProgramExpression(const expression_t& expression) {
    const int32_t start = program->currentAddress();
    const position_t& position = expression.getPosition();
    compileExpression(expression);
    program->append(position.start, position.end, Opcode::Halt);
    CellSet reads;
    CellSet writes;
    analyser->collectReads(expression, reads);
    analyser->collectWrites(expression, writes);
    // A listing line is start:reads:writes:text, for example 40:3,4:7: followed by the expression;
    // an empty set leaves its field blank.
    if (switches().compileOnly) {
        std::ostream& out = listings().expressions;
        out << start << ':';
        writeCells(out, reads);
        out << ':';
        writeCells(out, writes);
        out << ':' << expression.toString() << '\n';
    }
    return program->makeExpression(start, reads, writes);
}

// Pushing a literal touches no cell, so both sets are empty.
ExpressionHandle Compiler::makeConstant(int32_t value) {
    const int32_t start = program->currentAddress();
    program->append(noSourceStart, noSourceEnd, Opcode::Push, {value});
    program->append(noSourceStart, noSourceEnd, Opcode::Halt);
    return program->makeExpression(start, {}, {});
}
