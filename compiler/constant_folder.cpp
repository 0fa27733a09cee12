// The constant folder: a peephole rewriter over the last instructions of the folding window, run
// after every append.
//
// It computes constant sub-expressions at compile time, drops identities and fuses common pairs into
// the combined opcodes. Results are the machine's, except that a constant double division fails only
// for a divisor of exactly 0, the constant base-10 logarithm is computed directly, and folded errors
// have their own wording. Dropping an instruction cuts the code back to it; instructions a rule
// appends are folded in turn, and rules that edit words in place fold again themselves, so folding
// repeats until no rule applies.
#include <cmath>
#include <cstdint>

#include "compiler/constant_state.h"
#include "compiler/program.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "runtime/variables.h"

namespace {

// A folded double error is raised at the span of the operator or function it folds: the expression
// that cannot be computed.
[[noreturn]] void failConstant(const char* message, const Program::Position& span) {
    throw CannotEvaluateExpression(message, span.first, span.second);
}

// `a` is the operand pushed first, `b` the one above it. Sums, differences and products use
// unsigned arithmetic because signed overflow is undefined in C++; 2147483647 + 1 gives
// -2147483648.
int32_t foldIntegers(Opcode opcode, int32_t a, int32_t b) {
    const uint32_t x = static_cast<uint32_t>(a);
    const uint32_t y = static_cast<uint32_t>(b);
    switch (opcode) {
        case Opcode::Plus:
            return static_cast<int32_t>(x + y);
        case Opcode::Minus:
            return static_cast<int32_t>(x - y);
        case Opcode::Mult:
            return static_cast<int32_t>(x * y);
        case Opcode::BitAnd:
            return a & b;
        case Opcode::BitOr:
            return a | b;
        case Opcode::BitXor:
            return a ^ b;
        // Logical rather than bitwise: 2 and 4 give 1 here, but 0 under BitAnd.
        case Opcode::And:
            return a != 0 && b != 0;
        case Opcode::Xor:
            return (a != 0) != (b != 0);
        case Opcode::Less:
            return a < b;
        case Opcode::LessEqual:
            return a <= b;
        case Opcode::Equal:
            return a == b;
        case Opcode::Min:
            return a > b ? b : a;
        case Opcode::Max:
            return a < b ? b : a;
        default:
            throw Bug("Unexpected operator");
    }
}

// Has to agree with the switch in foldIntegers: an opcode accepted here but not handled there ends
// in its Bug exception.
bool isFoldableIntegerOperator(Opcode opcode) noexcept {
    switch (opcode) {
        case Opcode::Plus:
        case Opcode::Minus:
        case Opcode::Mult:
        case Opcode::BitAnd:
        case Opcode::BitOr:
        case Opcode::BitXor:
        case Opcode::And:
        case Opcode::Xor:
        case Opcode::Less:
        case Opcode::LessEqual:
        case Opcode::Equal:
        case Opcode::Min:
        case Opcode::Max:
            return true;
        default:
            return false;
    }
}

double foldDoubles(Opcode opcode, double x, double y, const Program::Position& span) {
    switch (opcode) {
        case Opcode::DoublePlus:
            return x + y;
        case Opcode::DoubleMinus:
            return x - y;
        case Opcode::DoubleMul:
            return x * y;
        case Opcode::DoubleDiv:
            // -0.0 compares equal to 0.0 and is refused too.
            if (y == 0.0) failConstant("Division by zero", span);
            return x / y;
        case Opcode::DoublePow:
            // A negative base has no real power for a fractional exponent: -8 to the 0.5 fails,
            // while -2 to the 3 gives -8.
            if (x < 0 && std::trunc(y) != y) failConstant("Bad value for pow", span);
            return std::pow(x, y);
        // Keeps x whenever the comparison is false, which includes a NaN on either side; DoubleMax
        // below does likewise.
        case Opcode::DoubleMin:
            return y < x ? y : x;
        case Opcode::DoubleMax:
            return x < y ? y : x;
        default:
            throw Bug("Unexpected operator");
    }
}

// Gate for foldDoubles, to be kept in step with its switch. The double comparisons are absent
// because their result is 0 or 1, not a double to push back.
bool isFoldableDoubleOperator(Opcode opcode) noexcept {
    switch (opcode) {
        case Opcode::DoublePlus:
        case Opcode::DoubleMinus:
        case Opcode::DoubleMul:
        case Opcode::DoubleDiv:
        case Opcode::DoublePow:
        case Opcode::DoubleMin:
        case Opcode::DoubleMax:
            return true;
        default:
            return false;
    }
}

// The domain is checked before the library call, so ln of 0 is an error instead of a constant
// minus infinity. Zero is refused by the logarithms but accepted by the square root.
double foldDoubleFunction(Opcode opcode, double x, const Program::Position& span) {
    switch (opcode) {
        case Opcode::DoubleCos:
            return std::cos(x);
        case Opcode::DoubleSin:
            return std::sin(x);
        case Opcode::DoubleExp:
            return std::exp(x);
        case Opcode::DoubleLn:
            if (x <= 0) failConstant("ln of non-positive", span);
            return std::log(x);
        case Opcode::DoubleLog:
            if (x <= 0) failConstant("log of non-positive", span);
            return std::log10(x);
        case Opcode::DoubleSqrt:
            if (x < 0) failConstant("sqrt of negative", span);
            return std::sqrt(x);
        case Opcode::DoubleFAbs:
            return std::fabs(x);
        case Opcode::DoubleCeil:
            return std::ceil(x);
        case Opcode::DoubleFloor:
            return std::floor(x);
        default:
            throw Bug("Unexpected operator");
    }
}

bool isFoldableDoubleFunction(Opcode opcode) noexcept {
    switch (opcode) {
        case Opcode::DoubleCos:
        case Opcode::DoubleSin:
        case Opcode::DoubleExp:
        case Opcode::DoubleLn:
        case Opcode::DoubleLog:
        case Opcode::DoubleSqrt:
        case Opcode::DoubleFAbs:
        case Opcode::DoubleCeil:
        case Opcode::DoubleFloor:
            return true;
        default:
            return false;
    }
}

// Opcodes whose result is 0 or 1, so that a double negation of it is the identity.
bool isBooleanValued(Opcode opcode) noexcept {
    // The bitwise operators are left out because they yield other integers: 6 & 3 is 2, which two
    // Nots would turn into 1.
    switch (opcode) {
        case Opcode::Not:
        case Opcode::And:
        case Opcode::Xor:
        case Opcode::Less:
        case Opcode::LessEqual:
        case Opcode::Equal:
        case Opcode::DoubleEqual:
        case Opcode::DoubleLess:
        case Opcode::DoubleLessEqual:
            return true;
        default:
            return false;
    }
}

// The single-operand forms and what they become.
bool singleForm(Opcode opcode, Opcode& single) noexcept {
    // `single` is written only when the answer is true. Whether the count is really 1 is for the
    // caller to check.
    switch (opcode) {
        case Opcode::LoadN:
            single = Opcode::Load;
            return true;
        case Opcode::StoreN:
            single = Opcode::Store;
            return true;
        case Opcode::DoubleLoadN:
            single = Opcode::DoubleLoad;
            return true;
        case Opcode::DoubleStoreN:
            single = Opcode::DoubleStore;
            return true;
        case Opcode::ClockLoadN:
            single = Opcode::ClockLoad;
            return true;
        case Opcode::ClockStoreN:
            single = Opcode::ClockStore;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Longer patterns are tried first, and shorter ones see the same tail only if the longer ones
// return false. A step that returns true ends this round; any further folding has then already
// happened inside its own append() or optimise() calls.
void Program::optimise() {
    if (window.empty()) return;
    if (window.size() >= 4 && foldFour()) return;
    if (window.size() >= 3 && foldThree()) return;
    if (window.size() >= 2 && foldTwo()) return;
    foldOne();
}

// Turns Push i; Push j; Push bound; ClockExpr into one ClockExprImmediate holding both indices and
// the encoded bound. The window holds code addresses with the newest last, and the letters count
// back from the end: `a` is the newest instruction, `d` the oldest.
bool Program::foldFour() {
    const size_t size = window.size();
    const int32_t d = window[size - 4], c = window[size - 3], b = window[size - 2], a = window[size - 1];
    if (opcodeAt(a) != Opcode::ClockExpr || opcodeAt(b) != Opcode::Push || opcodeAt(c) != Opcode::Push ||
        opcodeAt(d) != Opcode::Push)
        return false;
    const int32_t bound = operandAt(b, 0);
    // A bound the zone kernels cannot take stays for the machine to refuse.
    if (!dbm::isRepresentableValue(bound)) return false;
    const int32_t i = operandAt(d, 0), j = operandAt(c, 0);
    const dbm::RawBound raw = dbm::makeBound(bound, operandAt(a, 0) != 0);
    // Position and operands are read before truncate() removes the instructions that hold them;
    // the folds below depend on the same order.
    const Position position = positionAt(d);
    truncate(d);
    append(position.first, position.second, Opcode::ClockExprImmediate, {i, j, raw});
    return true;
}

bool Program::foldThree() {
    const size_t size = window.size();
    const int32_t c = window[size - 3], b = window[size - 2], a = window[size - 1];
    const Opcode opA = opcodeAt(a), opB = opcodeAt(b), opC = opcodeAt(c);

    if (opC == Opcode::Push && opB == Opcode::Push) {
        if (isFoldableIntegerOperator(opA)) {
            // An operand is the word after its opcode, so the first Push can be reused: Push 2;
            // Push 3; Plus becomes Push 5 by changing one word and cutting from the second Push
            // on.
            code[static_cast<size_t>(c) + 1] =
                static_cast<uint32_t>(foldIntegers(opA, operandAt(c, 0), operandAt(b, 0)));
            truncate(b);
            optimise();
            return true;
        }
        if (opA == Opcode::RationalToDouble) {
            const Position position = positionAt(c);
            if (operandAt(b, 0) == 0)
                throw CannotEvaluateExpression("Division by zero", position.first, position.second);
            // Both numbers are converted before dividing, so 1 over 4 gives 0.25 and not the
            // integer quotient 0.
            const double quotient =
                static_cast<double>(operandAt(c, 0)) / static_cast<double>(operandAt(b, 0));
            truncate(c);
            const auto [low, high] = doubleWords(quotient);
            append(position.first, position.second, Opcode::DoublePush, {low, high});
            return true;
        }
        // The address lies below the value, and StoreI takes both as operands. Push 3; Push 5;
        // Store; Pop thus becomes StoreI 3 5 here and StoreIPop 3 5 in foldTwo.
        if (opA == Opcode::Store) {
            const Position position = positionAt(c);
            const int32_t variable = operandAt(c, 0), value = operandAt(b, 0);
            truncate(c);
            append(position.first, position.second, Opcode::StoreI, {variable, value});
            return true;
        }
    }
    // Push and Lid both consist of an opcode and one operand word, so exchanging the words makes
    // the Swap unnecessary. This also opens the way for a store: with the value 5 and a temporary
    // at 12, bindParameter's Push 5; Push 12; Swap; Store turns into Push 12; Push 5; Store and
    // then StoreI 12 5.
    if ((opC == Opcode::Push || opC == Opcode::Lid) && (opB == Opcode::Push || opB == Opcode::Lid) &&
        opA == Opcode::Swap) {
        truncate(a);
        const size_t first = static_cast<size_t>(c), second = static_cast<size_t>(b);
        std::swap(code[first], code[second]);
        std::swap(code[first + 1], code[second + 1]);
        optimise();
        return true;
    }
    // Right only because opC leaves 0 or 1. On another integer, such as 7, the two Nots do real
    // work and make it 1, which is what compileArgument appends them for.
    if (isBooleanValued(opC) && opB == Opcode::Not && opA == Opcode::Not) {
        truncate(b);
        return true;
    }
    if (opC == Opcode::DoublePush && opB == Opcode::DoublePush && isFoldableDoubleOperator(opA)) {
        const Position position = positionAt(c);
        // A failure is reported at the operator `a`, whereas the folded constant takes the
        // position of the first operand.
        const double result = foldDoubles(opA, doubleOperandAt(c), doubleOperandAt(b), positionAt(a));
        truncate(c);
        const auto [low, high] = doubleWords(result);
        append(position.first, position.second, Opcode::DoublePush, {low, high});
        return true;
    }
    // From here on just the right operand has to be constant; the left one comes from earlier
    // code. A constant on the left, as in 1.0 * x, is not matched, because the code for x lies
    // between it and the operator.
    if (opB != Opcode::DoublePush) return false;
    const double e = doubleOperandAt(b);
    if (opA == Opcode::DoublePow) {
        // The instructions that replace the power stand for the call, so that a square root that fails
        // when the code runs is placed at the pow call.
        const Position position = positionAt(a);
        if (e == 1.0) {
            truncate(b);
            return true;
        }
        if (e == 0.5) {
            truncate(b);
            append(position.first, position.second, Opcode::DoubleSqrt);
            return true;
        }
        // A whole exponent such as 3.0 becomes Push 3; DoubleInt. An exponent of 2.5 truncates to
        // 2, which differs from it, so the DoublePow stays, as it does for an exponent out of
        // range.
        const TruncatedDouble exponent = truncateTowardZero(e);
        if (exponent.inRange && static_cast<double>(exponent.value) == e) {
            truncate(b);
            append(position.first, position.second, Opcode::Push, {exponent.value});
            append(position.first, position.second, Opcode::DoubleInt);
            return true;
        }
        return false;
    }
    if ((opA == Opcode::DoubleMul || opA == Opcode::DoubleDiv) && e == 1.0) {
        truncate(b);
        return true;
    }
    if ((opA == Opcode::DoublePlus || opA == Opcode::DoubleMinus) && e == 0.0) {
        truncate(b);
        return true;
    }
    return false;
}

bool Program::foldTwo() {
    const size_t size = window.size();
    const int32_t b = window[size - 2], a = window[size - 1];
    const Opcode opA = opcodeAt(a), opB = opcodeAt(b);
    // Taken up front because many of the branches cut `b` away before they append its replacement.
    const Position position = positionAt(b);

    if (opB == Opcode::Push) {
        const int32_t k = operandAt(b, 0);
        switch (opA) {
            // Changing the opcode word is enough: k stays as the operand and is now the index of
            // the cell to load. Folding again lets foldOne replace the load by a value if that
            // cell is a static constant.
            case Opcode::Load:
                code[static_cast<size_t>(b)] = word(Opcode::Lid);
                truncate(a);
                optimise();
                return true;
            // Negated as unsigned, so -2147483648 wraps to itself.
            case Opcode::UnaryMinus:
                code[static_cast<size_t>(b) + 1] = 0u - static_cast<uint32_t>(k);
                truncate(a);
                optimise();
                return true;
            case Opcode::Not:
                code[static_cast<size_t>(b) + 1] = k == 0 ? 1u : 0u;
                truncate(a);
                optimise();
                return true;
            // Removes the Push 0; Plus that compileFieldAccess appends for a field at offset 0 and
            // compileArrayIndex for a lower bound of 0. Two constant operands never get this far,
            // since foldThree has computed them.
            case Opcode::Plus:
            case Opcode::Minus:
                if (k != 0) return false;
                truncate(b);
                return true;
            case Opcode::Mult:
                if (k != 1) return false;
                truncate(b);
                return true;
            // Index 2 into five elements of size 3 becomes Push 6; Plus. If the array's address is
            // a constant as well, say Push 10, appending the Plus folds on to Push 16 and no
            // address arithmetic is left for run time.
            case Opcode::Array: {
                const int32_t arraySize = operandAt(a, 0), elementSize = operandAt(a, 1);
                // An index out of range is left for the machine to refuse at run time.
                if (k < 0 || k >= arraySize) return true;
                truncate(b);
                const uint32_t offset = static_cast<uint32_t>(k) * static_cast<uint32_t>(elementSize);
                append(position.first, position.second, Opcode::Push, {static_cast<int32_t>(offset)});
                append(position.first, position.second, Opcode::Plus);
                return true;
            }
            // A second Push can take part in later folds where a Copy cannot. With a constant
            // function address of 20 and result cells at 30, the Copy; Push 1; Plus; Push 30;
            // Store; Pop from compileCall shrinks to StoreIPop 21 30, with Push 20 still below it.
            case Opcode::Copy:
                truncate(a);
                append(position.first, position.second, Opcode::Push, {k});
                return true;
            case Opcode::IntToDouble: {
                truncate(b);
                const auto [low, high] = doubleWords(static_cast<double>(k));
                append(position.first, position.second, Opcode::DoublePush, {low, high});
                return true;
            }
            default:
                return false;
        }
    }
    // For pairs whose fused form has other operands than the load: both instructions are cut and a
    // new one is appended. A load followed at once by a store copies one cell from address to
    // address, hence AssignN with a count of 1.
    const auto fuse = [&](Opcode first, Opcode second, Opcode fused,
                          std::initializer_list<int32_t> operands) {
        if (opB != first || opA != second) return false;
        truncate(b);
        append(position.first, position.second, fused, operands);
        return true;
    };
    if (fuse(Opcode::Load, Opcode::Store, Opcode::AssignN, {1})) return true;
    if (fuse(Opcode::DoubleLoad, Opcode::DoubleStore, Opcode::DoubleAssignN, {1})) return true;
    if (fuse(Opcode::ClockLoad, Opcode::ClockStore, Opcode::ClockCopy, {})) return true;

    // Load and store must move the same number of cells. The load's count word stays in place and
    // only its opcode changes. A count of 1 is reduced to the single form by foldOne and so falls
    // to the pairs above.
    const auto fuseCounted = [&](Opcode load, Opcode store, Opcode fused) {
        if (opB != load || opA != store || operandAt(b, 0) != operandAt(a, 0)) return false;
        code[static_cast<size_t>(b)] = word(fused);
        truncate(a);
        return true;
    };
    if (fuseCounted(Opcode::LoadN, Opcode::StoreN, Opcode::AssignN)) return true;
    if (fuseCounted(Opcode::DoubleLoadN, Opcode::DoubleStoreN, Opcode::DoubleAssignN)) return true;
    if (fuseCounted(Opcode::ClockLoadN, Opcode::ClockStoreN, Opcode::ClockCopyN)) return true;

    if (opB == Opcode::StoreI && opA == Opcode::Pop) {
        code[static_cast<size_t>(b)] = word(Opcode::StoreIPop);
        truncate(a);
        return true;
    }
    if (opB == Opcode::DoublePush && isFoldableDoubleFunction(opA)) {
        const double result = foldDoubleFunction(opA, doubleOperandAt(b), positionAt(a));
        truncate(b);
        const auto [low, high] = doubleWords(result);
        append(position.first, position.second, Opcode::DoublePush, {low, high});
        return true;
    }
    return false;
}

// Handles the newest instruction by itself, once no longer pattern has matched: a load of a static
// constant becomes its value, and a counted form with a count of 1 becomes the single form.
bool Program::foldOne() {
    const int32_t a = window.back();
    const Opcode opA = opcodeAt(a);
    const Position position = positionAt(a);
    if (opA == Opcode::Lid) {
        // As an unsigned number a negative index is huge and fails the range check. Static and
        // extended cells share one numbering, so the limit is the sum of both counts.
        const uint32_t index = static_cast<uint32_t>(operandAt(a, 0));
        const size_t staticCount = system->getStaticVariables().size();
        const size_t count = staticCount + system->getExtendedVariables().size();
        if (index >= count) return false;
        Variable& variable = *system->getVariable(static_cast<int32_t>(index));
        // A constant of a spawned process can be rebound, so its value is not known yet.
        if (!variable.isConstant() || variable.isExtended()) return false;
        // A constant can be read without any state values, so an empty state is enough.
        ConstantState constantsOnly;
        const int32_t value = variable.getValue(constantsOnly);
        truncate(a);
        append(position.first, position.second, Opcode::Push, {value});
        return true;
    }
    Opcode single;
    // singleForm() is asked first, so the count is read only from opcodes that have one.
    if (singleForm(opA, single) && operandAt(a, 0) == 1) {
        // Cuts off just the count word and keeps the opcode word, which is then rewritten. Folding
        // again matters here: Push k; LoadN 1 becomes Push k; Load and then Lid k.
        truncate(a + 1);
        code[static_cast<size_t>(a)] = word(single);
        optimise();
        return true;
    }
    return false;
}
