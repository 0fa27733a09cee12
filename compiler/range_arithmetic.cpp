#include "compiler/range_arithmetic.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <limits>

namespace range_arithmetic {

using Ardun::bounds_t;

namespace {

constexpr int64_t int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();

bounds_t smallestAndLargest(std::initializer_list<int64_t> candidates) {
    return fitted(std::min(candidates), std::max(candidates));
}

int64_t magnitude(int32_t value) {
    return value < 0 ? -static_cast<int64_t>(value) : value;
}

bool holdsNonZero(const bounds_t& range) {
    return range.lower != 0 || range.upper != 0;
}

bounds_t flag(bool lower, bool upper) {
    return bounds_t(lower ? 1 : 0, upper ? 1 : 0);
}

bounds_t quotient(const bounds_t& left, const bounds_t& right) {
    // A divisor range holding 0 is cut down to the divisors of largest effect next to 0: 1, -1, or
    // both. Dividing by 0 itself fails in the machine and gives no value.
    int64_t first = right.lower;
    int64_t second = right.upper;
    if (first * second <= 0) {
        if (right.lower == 0) {
            first = 1;
            if (right.upper == 0) second = -1;
        } else if (right.upper == 0) {
            second = -1;
        } else {
            first = -1;
            second = 1;
        }
    }
    const int64_t low = left.lower;
    const int64_t high = left.upper;
    // The 64-bit quotient of -2^31 by -1 is 2^31, which the machine wraps: the full range follows.
    return smallestAndLargest({low / first, low / second, high / first, high / second});
}

bounds_t remainder(const bounds_t& left, const bounds_t& right) {
    if (left.lower == left.upper && right.lower == right.upper && right.lower != 0) {
        const int64_t value = static_cast<int64_t>(left.lower) % right.lower;
        return bounds_t(static_cast<int32_t>(value));
    }
    // The remainder takes the dividend's sign and is smaller in magnitude than the divisor.
    const int64_t divisorMagnitude = std::max(magnitude(right.lower), magnitude(right.upper));
    return fitted(std::min<int64_t>(std::max<int64_t>(left.lower, -divisorMagnitude), 0),
                  std::max<int64_t>(std::min<int64_t>(left.upper, divisorMagnitude), 0));
}

// Values of magnitude below 2^D are D + 1 bit two's-complement numbers, and so are their bitwise
// combinations: [-2^D, 2^D - 1], or [0, 2^D - 1] where the sign bit cannot be set.
bounds_t bitwise(Ardun::nodekind_t op, const bounds_t& left, const bounds_t& right) {
    const int64_t largest = std::max(
        {magnitude(left.lower), magnitude(left.upper), magnitude(right.lower), magnitude(right.upper)});
    const int64_t mask = (int64_t{1} << std::bit_width(static_cast<uint64_t>(largest))) - 1;
    const bool leftNegative = left.lower < 0;
    const bool rightNegative = right.lower < 0;
    const bool mayBeNegative =
        op == Ardun::BIT_AND ? leftNegative && rightNegative : leftNegative || rightNegative;
    return fitted(mayBeNegative ? -mask - 1 : 0, mask);
}

// Shifting is monotone in the shifted value and in the count, so the corners bound it; counts outside
// 0..31 fail or are taken modulo 32 by the machine, and are not followed.
bounds_t shifted(Ardun::nodekind_t op, const bounds_t& left, const bounds_t& right) {
    if (right.lower < 0 || right.upper > 31) return fullRange();
    const auto shift = [op](int64_t value, int32_t count) {
        return op == Ardun::SHIFT_LEFT ? value * (int64_t{1} << count) : value >> count;
    };
    return smallestAndLargest({shift(left.lower, right.lower), shift(left.lower, right.upper),
                               shift(left.upper, right.lower), shift(left.upper, right.upper)});
}

}  // namespace

bounds_t fullRange() {
    return bounds_t(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

bounds_t fitted(int64_t lower, int64_t upper) {
    if (lower < int32Min || upper > int32Max) return fullRange();
    return bounds_t(static_cast<int32_t>(lower), static_cast<int32_t>(upper));
}

std::optional<bounds_t> binary(Ardun::nodekind_t op, const bounds_t& left, const bounds_t& right) {
    using namespace Ardun;
    // && and || may skip their right operand, so an empty one does not make them valueless; their
    // rules hold for empty operands as they stand.
    switch (op) {
        case AND:
            return flag(!left.contains(0) && !right.contains(0), holdsNonZero(left) && holdsNonZero(right));
        case OR:
            return flag(!left.contains(0) || !right.contains(0), holdsNonZero(left) || holdsNonZero(right));
        default:
            break;
    }
    const bool knownOperator =
        (op >= ADD && op <= SHIFT_RIGHT) || op == MIN || op == MAX || (op >= LESS && op <= GREATER);
    if (!knownOperator) return std::nullopt;
    if (left.isEmpty() || right.isEmpty()) return bounds_t();
    const int64_t ll = left.lower;
    const int64_t lu = left.upper;
    const int64_t rl = right.lower;
    const int64_t ru = right.upper;
    switch (op) {
        case ADD:
            return fitted(ll + rl, lu + ru);
        case SUBTRACT:
            return fitted(ll - ru, lu - rl);
        case MULTIPLY:
            return smallestAndLargest({ll * rl, ll * ru, lu * rl, lu * ru});
        case DIVIDE:
            return quotient(left, right);
        case MODULO:
            return remainder(left, right);
        case BIT_AND:
        case BIT_OR:
        case BIT_XOR:
            return bitwise(op, left, right);
        case SHIFT_LEFT:
        case SHIFT_RIGHT:
            return shifted(op, left, right);
        case MIN:
            return bounds_t(std::min(left.lower, right.lower), std::min(left.upper, right.upper));
        case MAX:
            return bounds_t(std::max(left.lower, right.lower), std::max(left.upper, right.upper));
        case LESS:
            return flag(lu < rl, ll < ru);
        case LESS_EQUAL:
            return flag(lu <= rl, ll <= ru);
        case GREATER:
            return flag(ll > ru, lu > rl);
        case GREATER_EQUAL:
            return flag(ll >= ru, lu >= rl);
        case EQUAL:
            return flag(ll == lu && rl == ru && ll == rl, !left.intersect(right).isEmpty());
        case NOT_EQUAL:
            return flag(left.intersect(right).isEmpty(), !(ll == lu && rl == ru && ll == rl));
        default:
            return std::nullopt;
    }
}

bounds_t logicalNot(const bounds_t& operand) {
    return flag(!holdsNonZero(operand), operand.contains(0));
}

bounds_t negated(const bounds_t& operand) {
    if (operand.isEmpty()) return operand;
    return fitted(-static_cast<int64_t>(operand.upper), -static_cast<int64_t>(operand.lower));
}

bounds_t truthValue(const bounds_t& operand) {
    return flag(!operand.contains(0), holdsNonZero(operand));
}

}  // namespace range_arithmetic
