// Code generation for expressions: the one recursive generator through which guards, invariants,
// updates, initialisers, function bodies, constant evaluation and query expressions reach the byte
// code.
//
// Compiling an expression appends code that leaves its result on the machine's stacks and answers
// either null (a value: one word on the value stack, or one double on the double stack; an initialiser
// list leaves one word per element) or the layout node of an lvalue whose address (absolute cell) is on
// the value stack; the caller loads it, stores through it or passes it by reference. Every instruction
// carries the span of the node being compiled.
//
// Expressions the type checker leaves untyped (spawning a process and what encloses it) count as
// integer-valued wherever a type would choose between integer and floating-point code.
#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "runtime/runtime_errors.h"

using namespace Ardun;

namespace {

// Settles whether a result is treated as a word on the value stack; floatingArithmetic and the
// NEGATE case both choose by it.
bool isIntegerValued(const expression_t& expression) {
    const type_t type = expression.getType();
    return type.isUnknown() || type.isIntegral();
}

// A clock type alone is not enough: isRealValued wants at least two operands and no index or field
// access, so x + 1 typed as a clock counts, while a plain x or c[i] does not. In x == 2.5 it is
// the constant that makes the comparison floating-point.
bool isFloatingPointTyped(const expression_t& expression) {
    const type_t type = expression.getType();
    return type.is(DOUBLE) || type.is(DIFF) || (type.is(CLOCK) && isRealValued(expression));
}

// The default stands for FLOOR, the one remaining kind the caller passes. A new built-in function
// needs a case here as well as in compileExpression, or it would be compiled as a floor.
Opcode builtinOpcode(nodekind_t kind) {
    switch (kind) {
        case COS:
            return Opcode::DoubleCos;
        case SIN:
            return Opcode::DoubleSin;
        case LOG:
            return Opcode::DoubleLog;
        case EXP:
            return Opcode::DoubleExp;
        case SQRT:
            return Opcode::DoubleSqrt;
        case RANDOM:
            return Opcode::DoubleRandom;
        case FABS:
            return Opcode::DoubleFAbs;
        case LN:
            return Opcode::DoubleLn;
        case CEIL:
            return Opcode::DoubleCeil;
        default:
            return Opcode::DoubleFloor;
    }
}

// The integer operation of a compound assignment that is not an increment.
Opcode compoundOpcode(nodekind_t kind) {
    // ASSIGN_ADD and ASSIGN_SUBTRACT must not come here, since the default would turn them into a
    // right shift; compileCompoundAssignment handles both and returns before it asks for an
    // opcode.
    switch (kind) {
        case ASSIGN_DIVIDE:
            return Opcode::Div;
        case ASSIGN_MODULO:
            return Opcode::Mod;
        case ASSIGN_MULTIPLY:
            return Opcode::Mult;
        case ASSIGN_AND:
            return Opcode::BitAnd;
        case ASSIGN_OR:
            return Opcode::BitOr;
        case ASSIGN_XOR:
            return Opcode::BitXor;
        case ASSIGN_SHIFT_LEFT:
            return Opcode::ShiftLeft;
        default:
            return Opcode::ShiftRight;
    }
}

// Serves the six kinds that share one case in compileExpression, modulo among them; SHIFT_RIGHT
// takes the default, so another kind added to that case needs its own entry here.
Opcode bitOpcode(nodekind_t kind) {
    switch (kind) {
        case MODULO:
            return Opcode::Mod;
        case BIT_AND:
            return Opcode::BitAnd;
        case BIT_OR:
            return Opcode::BitOr;
        case BIT_XOR:
            return Opcode::BitXor;
        case SHIFT_LEFT:
            return Opcode::ShiftLeft;
        default:
            return Opcode::ShiftRight;
    }
}

}  // namespace

// Dispatches in three stages whose order matters: kinds compiled the same way whatever their type,
// then clock constraints recognised by type, then the remaining kinds. A null answer means the
// result itself is on a stack; a node means its address is, and the caller must still load it or
// use it as an address.
Symbol* Compiler::compileExpression(const expression_t& expression) {
    const nodekind_t kind = expression.getKind();
    const type_t type = expression.getType();
    const position_t& position = expression.getPosition();
    const Program::Position span{position.start, position.end};
    const auto emit = [&](Opcode opcode, std::initializer_list<int32_t> operands = {}) {
        program->append(span.first, span.second, opcode, operands);
    };
    // Operations whose integer form also sets the floating-point-arithmetic mark on double operands.
    const auto floatingArithmetic = [&](Opcode integerOperation, Opcode doubleOperation) {
        // Both operands must be non-integer for the mark to be set here: 0.5 * 1.5 sets it, 2 *
        // 1.5 does not.
        if (!isIntegerValued(expression[0]) && !isIntegerValued(expression[1]))
            system->usesFPFunctions = true;
        compileArithmetic(expression, span, integerOperation, doubleOperation, Opcode::Nop);
    };

    // Has to precede the switches, where an IDENTIFIER would go to compileIdentifier and be looked
    // up as an ordinary symbol of the frame.
    if (kind == IDENTIFIER && type.is(PROCESSVAR)) return compileProcessVariable(expression);
    // These kinds are taken before the clock-constraint test below, so a conjunction typed as a
    // guard is split into its operands by compileAnd instead of being handed whole to
    // compileClockConstraint.
    switch (kind) {
        case AND:
            compileAnd(expression);
            return nullptr;
        case OR:
            compileOr(expression);
            return nullptr;
        case XOR:
            // Both operands are evaluated without a jump, because neither value alone decides an
            // exclusive or.
            compileRValue(expression[0]);
            compileRValue(expression[1]);
            emit(Opcode::Xor);
            return nullptr;
        case FORALL:
        case EXISTS:
        case SUM:
            compileQuantifier(expression);
            return nullptr;
        case SPAWN:
        case EXIT:
        case NUMOF:
        case FORALL_DYNAMIC:
        case EXISTS_DYNAMIC:
        case SUM_DYNAMIC:
        case PROCESS_MEMBER:
            return compileDynamicKind(expression);
        default:
            break;
    }
    // Byte code tests clock constraints on integer bounds only: a clock compared with a floating-point
    // value reads the clock's value, as a comparison typed as a boolean (x > 2.5) does.
    if (type.isGuard() && !type.isIntegral() && !expression.usesDouble()) {
        compileClockConstraint(expression);
        return nullptr;
    }
    // What arrives here is integral, is no guard, or involves doubles; the last is why comparisons
    // below still need a floating-point form.
    switch (kind) {
        case IDENTIFIER:
            return compileIdentifier(expression);
        case CONSTANT:
            if (type.isIntegral()) {
                emit(Opcode::Push, {expression.getValue()});
            } else {
                // Operands are 32-bit words, so a double constant is split in two and pushed with
                // its low word first.
                const auto [low, high] = Program::doubleWords(expression.getDoubleValue());
                emit(Opcode::DoublePush, {low, high});
            }
            return nullptr;
        case ADD:
            compileArithmetic(expression, span, Opcode::Plus, Opcode::DoublePlus, Opcode::Nop);
            return nullptr;
        case SUBTRACT:
            compileArithmetic(expression, span, Opcode::Minus, Opcode::DoubleMinus, Opcode::Nop);
            return nullptr;
        case MULTIPLY:
            floatingArithmetic(Opcode::Mult, Opcode::DoubleMul);
            return nullptr;
        case DIVIDE:
            floatingArithmetic(Opcode::Div, Opcode::DoubleDiv);
            return nullptr;
        case MIN:
            floatingArithmetic(Opcode::Min, Opcode::DoubleMin);
            return nullptr;
        case MAX:
            floatingArithmetic(Opcode::Max, Opcode::DoubleMax);
            return nullptr;
        case LESS:
            compileArithmetic(expression, span, Opcode::Less, Opcode::DoubleLess, Opcode::Nop);
            return nullptr;
        case LESS_EQUAL:
            compileArithmetic(expression, span, Opcode::LessEqual, Opcode::DoubleLessEqual, Opcode::Nop);
            return nullptr;
        case GREATER_EQUAL:
            // a >= b is compiled as not (a < b): for 3 and 3, Less gives 0 and the closing Not
            // gives 1. The operands keep their source order, so their side effects do too.
            compileArithmetic(expression, span, Opcode::Less, Opcode::DoubleLess, Opcode::Not);
            return nullptr;
        case GREATER:
            // a > b is compiled as not (a <= b): for 4 and 3, LessEqual gives 0 and Not gives 1.
            compileArithmetic(expression, span, Opcode::LessEqual, Opcode::DoubleLessEqual, Opcode::Not);
            return nullptr;
        case MODULO:
        case BIT_AND:
        case BIT_OR:
        case BIT_XOR:
        case SHIFT_LEFT:
        case SHIFT_RIGHT:
            // The left operand goes first and ends up below the right one; modulo and the shifts
            // depend on that order.
            compileRValue(expression[0]);
            compileRValue(expression[1]);
            emit(bitOpcode(kind));
            return nullptr;
        case NOT:
            compileRValue(expression[0]);
            emit(Opcode::Not);
            return nullptr;
        case NEGATE:
            // The expression's own type picks the stack, and the operand must be compiled for the
            // same one: UnaryMinus works on the value stack, DoubleNeg on the double stack.
            if (isIntegerValued(expression)) {
                compileRValue(expression[0]);
                emit(Opcode::UnaryMinus);
            } else {
                compileDoubleValue(expression[0], false);
                emit(Opcode::DoubleNeg);
            }
            return nullptr;
        case EQUAL:
        case NOT_EQUAL:
            compileEquality(expression);
            return nullptr;
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
        case FABS:
        case LN:
        case CEIL:
        case FLOOR:
            // Set whatever the argument's type, unlike the mark in floatingArithmetic, because the
            // function itself works on doubles: sqrt(4) sets it as well.
            system->usesFPFunctions = true;
            compileDoubleValue(expression[0], true);
            emit(builtinOpcode(kind));
            return nullptr;
        case POW:
            system->usesFPFunctions = true;
            compileDoubleValue(expression[0], true);
            // An integral exponent stays on the value stack while the base is on the double stack,
            // and DoubleInt takes one from each. For pow(x, 0.5) both operands are on the double
            // stack and DoublePow is used.
            if (expression[1].getType().isIntegral()) {
                compileRValue(expression[1]);
                emit(Opcode::DoubleInt);
            } else {
                compileDoubleValue(expression[1], true);
                emit(Opcode::DoublePow);
            }
            return nullptr;
        case DIFF:
            compileDoubleValue(expression[0], true);
            compileDoubleValue(expression[1], true);
            emit(Opcode::DoubleMinus);
            return nullptr;
        case ASSIGN:
            return compileAssignment(expression);
        case ASSIGN_ADD:
        case ASSIGN_SUBTRACT:
        case ASSIGN_DIVIDE:
        case ASSIGN_MODULO:
        case ASSIGN_MULTIPLY:
        case ASSIGN_AND:
        case ASSIGN_OR:
        case ASSIGN_XOR:
        case ASSIGN_SHIFT_LEFT:
        case ASSIGN_SHIFT_RIGHT:
            return compileCompoundAssignment(expression);
        case PRE_INCREMENT:
        case PRE_DECREMENT:
        case POST_INCREMENT:
        case POST_DECREMENT:
            return compileIncrement(expression);
        case INLINE_IF:
            return compileConditional(expression);
        case COMMA:
            // The left operand runs for its effects and its word, value or address, is dropped.
            // The right operand's answer is passed on unchanged, so a comma expression ending in
            // an lvalue is itself an lvalue.
            compileExpression(expression[0]);
            emit(Opcode::Pop);
            return compileExpression(expression[1]);
        case SYNC:
            // The sign carries the direction of the synchronisation: an operand value of 3 becomes
            // -3 when getSync() is 0 and stays 3 otherwise.
            compileRValue(expression[0]);
            if (expression.getSync() == 0) emit(Opcode::UnaryMinus);
            return nullptr;
        case ARRAY_INDEX:
            return compileArrayIndex(expression);
        case DOT:
            return compileFieldAccess(expression);
        case LIST:
            // Null is answered although several words may be on the stack; compileAssignment reads
            // that null as the sign to store from the stack rather than copy from an address.
            compileList(expression);
            return nullptr;
        case CALL:
            return compileCall(expression);
        default:
            // A kind without a case above ends here, so a new kind of expression fails at compile
            // time instead of producing wrong byte code.
            throw Bug("$Cannot_build_expression");
    }
}

// Leaves the address of the symbol as the current frame sees it. A reference parameter's cell
// holds the address of its argument, so one Load follows: with 20 stored in cell 7, Push 7 and
// Load leave 20. The node answered is then the first child, which describes what is referred to,
// so callers need not tell references from plain variables.
Symbol* Compiler::compileIdentifier(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    Symbol* node = frame->resolve(expression.getSymbol());
    if (node == nullptr) throw Bug("Unresolved identifier " + expression.toString());
    program->append(position.start, position.end, Opcode::Push, {node->getOffset()});
    if (!node->isReference) return node;
    program->append(position.start, position.end, Opcode::Load);
    return node->getFirstChild();
}

// value(a); copy; jmpz L; value(b); and; L:  -- a zero left operand is the result.
void Compiler::compileAnd(const expression_t& expression) {
    // The jump consumes the copy and leaves the original. With a left operand of 0 that 0 is the
    // result and the right operand never runs, so a test such as i < n && a[i] guards its own
    // index.
    const position_t& position = expression.getPosition();
    compileRValue(expression[0]);
    program->append(position.start, position.end, Opcode::Copy);
    const int32_t jump = program->currentAddress();
    // The target 0 is a placeholder; it sits one word after the opcode, at jump + 1, and is
    // patched once the address behind the And is known.
    program->append(position.start, position.end, Opcode::JumpIfZero, {0});
    compileRValue(expression[1]);
    program->append(position.start, position.end, Opcode::And);
    program->patch(jump + 1, program->currentAddress());
}

// value(a); not; copy; jmpz L; value(b); not; and; L: not  -- a non-zero left operand gives 1.
void Compiler::compileOr(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    compileRValue(expression[0]);
    // Works on inverted operands so that the same JumpIfZero serves: a left operand of 5 becomes
    // 0, jumps, and the final Not gives 1. For 0 and 0, both inversions give 1, And gives 1, and
    // the final Not gives 0.
    program->append(position.start, position.end, Opcode::Not);
    program->append(position.start, position.end, Opcode::Copy);
    const int32_t jump = program->currentAddress();
    program->append(position.start, position.end, Opcode::JumpIfZero, {0});
    compileRValue(expression[1]);
    program->append(position.start, position.end, Opcode::Not);
    program->append(position.start, position.end, Opcode::And);
    // Patched before the last Not is appended, so the jump lands on that Not. Patching after it
    // would leave the short-circuit path with the inverted result.
    program->patch(jump + 1, program->currentAddress());
    program->append(position.start, position.end, Opcode::Not);
}

// Integers and scalars compare by value, floating-point values as doubles (for != too, negated), and
// compound values cell by cell.
void Compiler::compileEquality(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    const expression_t& left = expression[0];
    const expression_t& right = expression[1];
    const type_t leftType = left.getType();
    // Either side floating-point makes both doubles: an integer beside a double would leave the two
    // operands on different stacks.
    if (isFloatingPointTyped(left) || isFloatingPointTyped(right)) {
        compileDoubleValue(left, true);
        compileDoubleValue(right, true);
        program->append(position.start, position.end, Opcode::DoubleEqual);
    } else if (leftType.isUnknown() || leftType.isIntegral() || leftType.is(SCALAR)) {
        compileRValue(left);
        compileRValue(right);
        program->append(position.start, position.end, Opcode::Equal);
    } else {
        // Compares addresses' contents over the left side's size, so the right side must occupy at
        // least as many cells.
        Symbol* compared = compileReference(left);
        compileReference(right);
        program->append(position.start, position.end, Opcode::CompareN, {compared->size});
    }
    // Inverts the outcome of whichever of the three comparisons above was emitted.
    if (expression.getKind() == NOT_EQUAL) program->append(position.start, position.end, Opcode::Not);
}

// Pushes the target's address first, then the value, then a store or copy chosen by both types.
// The answer is the target's node, so the instruction that ends each branch has to leave the
// address on the value stack for the caller.
Symbol* Compiler::compileAssignment(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    const auto emit = [&](Opcode opcode, std::initializer_list<int32_t> operands = {}) {
        program->append(position.start, position.end, opcode, operands);
    };
    const expression_t& value = expression[1];
    Symbol* target = compileReference(expression[0]);
    const type_t targetType = expression[0].getType();
    if (targetType.is(INT) || targetType.is(SCALAR) || targetType.is(CLOCK) || targetType.is(DOUBLE)) {
        const type_t valueType = value.getType();
        // A plain clock on the right is handled as a reference, not as a number: a double target
        // receives the clock's current value through ClockLoad, any other target accepted here
        // gets a clock-to-clock copy.
        if (isClockReference(value)) {
            compileRValue(value);
            if (targetType.is(DOUBLE)) {
                emit(Opcode::ClockLoad);
                emit(Opcode::DoubleStore);
            } else {
                // The flag and the recorded pair of places accompany the ClockCopy, as they do the
                // ClockCopyN below; code that adds another way to copy clocks has to supply both.
                system->hasClockCopies = true;
                recordClockCopy(copyPlaces(expression[0]), copyPlaces(value));
                emit(Opcode::ClockCopy);
            }
        } else {
            if (targetType.is(CLOCK)) noteClockSetting(value);
            // The store must match the stack the value was left on: clock expressions, differences
            // and doubles are on the double stack, other values on the value stack.
            if (valueType.is(CLOCK) || valueType.is(DIFF) || valueType.is(DOUBLE)) {
                compileDoubleValue(value, false);
                emit(targetType.is(CLOCK) ? Opcode::ClockStore : Opcode::DoubleStore);
            } else {
                compileRValue(value);
                emit(Opcode::Store);
            }
        }
    } else if (targetType.is(BOOL)) {
        compileRValue(value);
        // Two Nots reduce a non-zero value to 1, so assigning 5 stores 1 (5, 0, 1). An assignment
        // not itself typed as boolean stores the value as it is.
        if (expression.getType().is(BOOL)) {
            emit(Opcode::Not);
            emit(Opcode::Not);
        }
        emit(Opcode::Store);
    } else if (targetType.is(RECORD) || targetType.is(ARRAY_INDEX)) {
        // The element type below the array dimensions decides the family of opcodes; a record
        // falls to the plain cell-wise one.
        const type_t base = targetType.stripArray();
        const bool clocks = base.is(CLOCK);
        const bool doubles = base.is(DOUBLE);
        // A node means the source's address is on the stack and its cells are copied from there.
        // Null means the elements themselves are on a stack: {1, 2, 3} leaves three words, which
        // StoreN moves into a target of size 3.
        if (compileExpression(value) != nullptr) {
            if (clocks) {
                system->hasClockCopies = true;
                recordClockCopy(copyPlaces(expression[0]), copyPlaces(value));
            }
            emit(clocks    ? Opcode::ClockCopyN
                 : doubles ? Opcode::DoubleAssignN
                           : Opcode::AssignN,
                 {target->size});
        } else {
            emit(clocks    ? Opcode::ClockStoreN
                 : doubles ? Opcode::DoubleStoreN
                           : Opcode::StoreN,
                 {target->size});
        }
    } else {
        throw Bug("Not supported");
    }
    return target;
}

// Answers the target's node, with its address still on the stack. Addition and subtraction become
// a single Increment of the target by a signed amount: v -= 3 pushes 3, negates it and increments
// by -3.
Symbol* Compiler::compileCompoundAssignment(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    const auto emit = [&](Opcode opcode) { program->append(position.start, position.end, opcode); };
    const nodekind_t kind = expression.getKind();
    Symbol* target = compileReference(expression[0]);
    if (kind == ASSIGN_ADD || kind == ASSIGN_SUBTRACT) {
        compileRValue(expression[1]);
        if (kind == ASSIGN_SUBTRACT) emit(Opcode::UnaryMinus);
        emit(Opcode::Increment);
        return target;
    }
    // Duplicates the address, so one copy is spent on reading and the other remains for the Store.
    // For v *= 7 with 6 in cell 20 the stack goes 20 20, 20 6, 20 6 7, 20 42. The old value is
    // read before the right operand runs.
    emit(Opcode::Copy);
    emit(Opcode::Load);
    compileRValue(expression[1]);
    emit(compoundOpcode(kind));
    // Brings the result back to 0 or 1 before it reaches a boolean cell: 1 | 4 is 5, stored as 1.
    if (expression[0].getType().is(BOOL)) {
        emit(Opcode::Not);
        emit(Opcode::Not);
    }
    emit(Opcode::Store);
    return target;
}

// The prefix forms answer the target as an lvalue; the postfix forms answer the old value, which
// has no address, hence null.
Symbol* Compiler::compileIncrement(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    const auto emit = [&](Opcode opcode, std::initializer_list<int32_t> operands = {}) {
        program->append(position.start, position.end, opcode, operands);
    };
    const nodekind_t kind = expression.getKind();
    const int32_t step = kind == PRE_INCREMENT || kind == POST_INCREMENT ? 1 : -1;
    Symbol* target = compileReference(expression[0]);
    emit(Opcode::Copy);
    emit(Opcode::Load);
    // With 5 in cell 20 the stack goes 20 5, 20 5 1, 20 6, and Store keeps 20, the address that
    // the returned node promises.
    if (kind == PRE_INCREMENT || kind == PRE_DECREMENT) {
        emit(Opcode::Push, {step});
        emit(Opcode::Plus);
        emit(Opcode::Store);
        return target;
    }
    // address old -> old address -> old address address -> old address old -> ... store -> old
    emit(Opcode::Swap);
    // Reads the cell a second time because the first reading, now below the address, has to
    // survive as the result.
    emit(Opcode::Copy);
    emit(Opcode::Load);
    emit(Opcode::Push, {step});
    emit(Opcode::Plus);
    emit(Opcode::Store);
    // Removes the address that Store leaves, which uncovers the old value.
    emit(Opcode::Pop);
    return nullptr;
}

// A value when either branch is a value (the lvalue branch loads), an address when both are lvalues.
Symbol* Compiler::compileConditional(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    compileRValue(expression[0]);
    const int32_t elseJump = program->currentAddress();
    program->append(position.start, position.end, Opcode::JumpIfZero, {0});
    Symbol* thenResult = compileExpression(expression[1]);
    // Whether the then branch must load its result depends on the else branch, which is not
    // compiled yet. Three words are kept free for the longer ending, a Load followed by a two-word
    // Jump.
    const int32_t reserved = program->reserve(position.start, position.end, 3);
    // Patched after the reservation, so a false condition skips the then branch's ending and
    // starts directly at the else branch.
    program->patch(elseJump + 1, program->currentAddress());
    Symbol* elseResult = compileExpression(expression[2]);
    if (elseResult != nullptr && thenResult == nullptr) {
        program->append(position.start, position.end, Opcode::Load);
    }
    // Taken after the Load that may close the else branch, so that the then branch jumps past it
    // instead of loading its own value as an address.
    const int32_t end = program->currentAddress();
    // Mixed case: the then branch left an address and the else branch a value, so the free words
    // become Load, Jump and the target, and the whole expression is a value.
    if (thenResult != nullptr && elseResult == nullptr) {
        program->patchOpcode(reserved, Opcode::Load);
        program->patchOpcode(reserved + 1, Opcode::Jump);
        program->patch(reserved + 2, end);
        return nullptr;
    }
    // Otherwise the then branch needs no Load and the free words become Jump, the target and a
    // filler Nop that neither path executes.
    program->patchOpcode(reserved, Opcode::Jump);
    program->patch(reserved + 1, end);
    program->patchOpcode(reserved + 2, Opcode::Nop);
    // When both branches are lvalues the then node describes either address, so the two must share
    // a layout. When the then branch is a value this is null, the else branch having been loaded
    // if needed.
    return thenResult;
}

void Compiler::compileList(const expression_t& expression) {
    const type_t type = expression.getType();
    if (!type.isUnknown() && type.is(ARRAY_INDEX)) {
        // Array bounds are expressions and are evaluated as constants here; bounds 2 and 5 ask for
        // 4 elements. Lists of another or unknown type skip this check.
        const auto [lowerBound, upperBound] = type.getArraySize().getRange();
        // Widened before subtracting: bounds spanning the whole 32-bit range give 4294967296
        // elements, which 32 bits cannot hold.
        const int64_t count =
            static_cast<int64_t>(evaluateConstant(upperBound)) - evaluateConstant(lowerBound) + 1;
        // A shorter list is refused like a longer one, not padded, since the store that follows in
        // compileAssignment takes its count from the target's size and not from the list.
        if (count != static_cast<int64_t>(expression.getSize())) {
            const position_t& position = expression.getPosition();
            throw CompileError("$Wrong_number_of_elements_in_array_initialiser", position.start,
                               position.end);
        }
    }
    // Elements are evaluated in list order, so the first lies deepest and the last on top when the
    // store runs.
    for (uint32_t i = 0; i < expression.getSize(); ++i)
        compileRValue(expression[i]);
}
