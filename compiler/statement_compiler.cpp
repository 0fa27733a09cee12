// The statements of function bodies in byte code.
//
// A body runs between a call site's `call` and its `return`. Its parameters, locals and loop variables
// are fixed cells of the function, which is the current frame while the body is compiled, so no
// statement addresses the machine's stack relative to a call frame. A forward jump is appended with
// operand 0 and patched once its target is known; every jump target is taken with
// `Program::currentAddress`, which keeps the constant folder from folding across it.
#include <cstdint>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "language/model/statement.h"

using namespace Ardun;

namespace {

// Code without a source: the span (0, 2147483647).
const position_t noSpan;

int32_t wrappingNegation(int32_t value) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

void append(Program& program, const position_t& span, Opcode opcode,
            std::initializer_list<int32_t> operands = {}) {
    program.append(span.start, span.end, opcode, operands);
}

// A jump with operand 0, patched once its target is known; returns its address.
int32_t appendForwardJump(Program& program, const position_t& span, Opcode jump) {
    const int32_t address = program.currentAddress();
    append(program, span, jump, {0});
    return address;
}

void patchJump(Program& program, int32_t jump) {
    program.patch(jump + 1, program.currentAddress());
}

}  // namespace

void Compiler::compileStatement(const std::unique_ptr<Statement>& statement) {
    if (statement) statement->accept(this);
}

int32_t Compiler::visitExprStatement(ExprStatement* statement) {
    if (statement->expr.empty()) return 0;
    compileExpression(statement->expr);
    append(*program, statement->expr.getPosition(), Opcode::Pop);
    return 0;
}

// The asserted value, not the address of an asserted variable, is tested.
int32_t Compiler::visitAssertStatement(AssertStatement* statement) {
    compileRValue(statement->expr);
    append(*program, statement->expr.getPosition(), Opcode::Assert);
    return 0;
}

int32_t Compiler::visitIfStatement(IfStatement* statement) {
    const position_t& span = statement->cond.getPosition();
    compileRValue(statement->cond);
    const int32_t skipThen = appendForwardJump(*program, span, Opcode::JumpIfZero);
    compileStatement(statement->trueCase);
    if (!statement->falseCase) {
        patchJump(*program, skipThen);
        return 0;
    }
    const int32_t skipElse = appendForwardJump(*program, span, Opcode::Jump);
    patchJump(*program, skipThen);
    compileStatement(statement->falseCase);
    patchJump(*program, skipElse);
    return 0;
}

int32_t Compiler::visitWhileStatement(WhileStatement* statement) {
    const position_t& span = statement->cond.getPosition();
    const int32_t top = program->currentAddress();
    compileRValue(statement->cond);
    const int32_t exit = appendForwardJump(*program, span, Opcode::JumpIfZero);
    compileStatement(statement->stat);
    append(*program, span, Opcode::Jump, {top});
    patchJump(*program, exit);
    return 0;
}

int32_t Compiler::visitDoWhileStatement(DoWhileStatement* statement) {
    const position_t& span = statement->cond.getPosition();
    const int32_t top = program->currentAddress();
    compileStatement(statement->stat);
    compileRValue(statement->cond);
    append(*program, span, Opcode::Not);
    append(*program, span, Opcode::JumpIfZero, {top});
    return 0;
}

// An absent part of for (;;) adds no code; without a condition the loop has no exit test.
int32_t Compiler::visitForStatement(ForStatement* statement) {
    if (!statement->init.empty()) {
        compileExpression(statement->init);
        append(*program, statement->init.getPosition(), Opcode::Pop);
    }
    const int32_t top = program->currentAddress();
    int32_t exit = -1;
    if (!statement->cond.empty()) {
        compileRValue(statement->cond);
        exit = appendForwardJump(*program, statement->cond.getPosition(), Opcode::JumpIfZero);
    }
    compileStatement(statement->stat);
    const position_t& stepSpan = statement->step.empty() ? noSpan : statement->step.getPosition();
    if (!statement->step.empty()) {
        compileExpression(statement->step);
        append(*program, stepSpan, Opcode::Pop);
    }
    append(*program, stepSpan, Opcode::Jump, {top});
    if (exit >= 0) patchJump(*program, exit);
    return 0;
}

// for (v : int[lower, upper]): the loop variable's address stays on the stack while the body runs and
// is consumed by the exit test, so the loop leaves the stack as it found it.
int32_t Compiler::visitIterationStatement(IterationStatement* statement) {
    const auto [lowerBound, upperBound] = statement->symbol.getType().getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    if (upper < lower) return 0;
    Symbol* variable = frame->resolve(statement->symbol);
    if (variable == nullptr) throw Bug("Loop variable without layout");
    const int32_t cell = variable->getOffset();
    append(*program, noSpan, Opcode::Push, {cell});
    append(*program, noSpan, Opcode::Push, {lower});
    append(*program, noSpan, Opcode::Store);
    const int32_t top = program->currentAddress();
    compileStatement(statement->stat);
    append(*program, noSpan, Opcode::Load);
    append(*program, noSpan, Opcode::Push, {wrappingNegation(upper)});
    append(*program, noSpan, Opcode::Plus);
    const int32_t exit = appendForwardJump(*program, noSpan, Opcode::JumpIfZero);
    append(*program, noSpan, Opcode::Push, {cell});
    append(*program, noSpan, Opcode::Push, {1});
    append(*program, noSpan, Opcode::Increment);
    append(*program, noSpan, Opcode::Jump, {top});
    patchJump(*program, exit);
    return 0;
}

// The block's locals get their initial values, in declaration order, each time the block is entered.
int32_t Compiler::visitBlockStatement(BlockStatement* statement) {
    const scope_t& locals = statement->frame;
    for (uint32_t i = 0; i < locals.getSize(); ++i) {
        Symbol* local = frame->resolve(locals[i]);
        if (local == nullptr || !local->hasValue) continue;
        initialiseLocal(local);
    }
    for (const std::unique_ptr<Statement>& inner : *statement)
        compileStatement(inner);
    return 0;
}

void Compiler::initialiseLocal(Symbol* local) {
    const expression_t initialiser = local->value.empty() ? defaultInitialiser(local) : local->value;
    const position_t& span = initialiser.getPosition();
    append(*program, span, Opcode::Push, {local->getOffset()});
    if (local->type.is(DOUBLE)) {
        compileDoubleValue(initialiser, true);
        append(*program, span, Opcode::DoubleStoreN, {local->size});
    } else if (local->type.stripArray().is(DOUBLE)) {
        Symbol* source = compileExpression(initialiser);
        if (source != nullptr) append(*program, span, Opcode::DoubleLoadN, {source->size});
        append(*program, span, Opcode::DoubleStoreN, {local->size});
    } else {
        compileRValue(initialiser);
        if (local->type.is(BOOL) && !initialiser.getType().is(BOOL)) {
            append(*program, span, Opcode::Not);
            append(*program, span, Opcode::Not);
        }
        append(*program, span, Opcode::StoreN, {local->size});
    }
    append(*program, span, Opcode::Pop);
}

// The value goes through the function's return cell, which holds the address of the caller's result
// cells. A floating-point result receives integer values converted, a boolean one values as 0 or 1.
int32_t Compiler::visitReturnStatement(ReturnStatement* statement) {
    const expression_t& value = statement->value;
    if (!value.empty()) {
        const position_t& span = value.getPosition();
        const type_t resultType = frame->getFirstChild()->type;
        const type_t valueType = value.getType();
        append(*program, span, Opcode::Lid, {frame->returnSlot});
        if (resultType.is(DOUBLE) && !valueType.is(DOUBLE)) {
            compileDoubleValue(value, true);
            append(*program, span, Opcode::DoubleStore);
        } else if (resultType.is(BOOL) && !valueType.is(BOOL)) {
            compileRValue(value);
            append(*program, span, Opcode::Not);
            append(*program, span, Opcode::Not);
            append(*program, span, Opcode::Store);
        } else if (Symbol* source = compileExpression(value)) {
            append(*program, span, isRealValued(value) ? Opcode::DoubleAssignN : Opcode::AssignN,
                   {source->size});
        } else {
            append(*program, span, isRealValued(value) ? Opcode::DoubleStore : Opcode::Store);
        }
    }
    append(*program, noSpan, Opcode::Return);
    return 0;
}
