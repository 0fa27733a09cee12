/*
 * Compares the interval arithmetic of the compiler with concrete 32-bit results. machine()
 * computes one result, and expectSound() asks ra::binary for a range and demands that the concrete
 * results of the sampled operands lie in it. One sweep covers small ranges completely, the other
 * takes ranges between values near the 32-bit limits. Both sweeps only catch ranges that are too
 * narrow: an implementation answering the full range each time would pass them. The tables of
 * exact bounds at the end therefore also pin how tight the ranges are.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/range_arithmetic.h"

namespace {

using Ardun::bounds_t;
using Ardun::nodekind_t;
namespace ra = range_arithmetic;

constexpr int32_t intMin = std::numeric_limits<int32_t>::min();
constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// Reads the 32 bits as a signed number, so values above intMax come out negative: 0x80000000
// becomes intMin.
int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

// What the machine computes for a op b; none where it fails (division by zero, negative shift).
std::optional<int32_t> machine(nodekind_t op, int32_t a, int32_t b) {
    using namespace Ardun;
    // Signed overflow is undefined in C++, while unsigned arithmetic wraps modulo 2^32. With a =
    // intMax and b = 1 the unsigned sum is 0x80000000, which wrap() turns into intMin.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (op) {
        case ADD:
            return wrap(ua + ub);
        case SUBTRACT:
            return wrap(ua - ub);
        case MULTIPLY:
            return wrap(ua * ub);
        case DIVIDE:
            if (b == 0) return std::nullopt;
            // intMin / -1 does not fit in 32 bits and is undefined as a signed division. Negating
            // the unsigned copy gives intMin again and is the ordinary negation for other values.
            return b == -1 ? wrap(0u - ua) : a / b;
        case MODULO:
            if (b == 0) return std::nullopt;
            // The remainder by -1 is 0 for each a, but evaluating intMin % -1 is undefined, so the
            // case is answered without dividing.
            return b == -1 ? 0 : a % b;
        case BIT_AND:
            return a & b;
        case BIT_OR:
            return a | b;
        case BIT_XOR:
            return a ^ b;
        case SHIFT_LEFT:
            if (b < 0) return std::nullopt;
            // Only the low five bits of the count matter: a shift by 32 acts as a shift by 0, so 1
            // shifted left by 32 stays 1. The mask also keeps the C++ shift within its defined
            // counts.
            return wrap(ua << (b & 31));
        case SHIFT_RIGHT:
            if (b < 0) return std::nullopt;
            // The signed operand keeps its sign while shifting: -8 shifted by 1 gives -4.
            return a >> (b & 31);
        case AND:
            return a != 0 && b != 0;
        case OR:
            return a != 0 || b != 0;
        case MIN:
            return a <= b ? a : b;
        case MAX:
            return a >= b ? a : b;
        case LESS:
            return a < b;
        case LESS_EQUAL:
            return a <= b;
        case EQUAL:
            return a == b;
        case NOT_EQUAL:
            return a != b;
        case GREATER_EQUAL:
            return a >= b;
        case GREATER:
            return a > b;
        default:
            return std::nullopt;
    }
}

// Both sweeps run over this list. An operator added here needs its case in machine() too, since
// the default there yields no value and expectSound() would skip its samples without checking
// them.
const std::vector<nodekind_t> operators = {
    Ardun::ADD,        Ardun::SUBTRACT, Ardun::MULTIPLY,  Ardun::DIVIDE,        Ardun::MODULO,
    Ardun::BIT_AND,    Ardun::BIT_OR,   Ardun::BIT_XOR,   Ardun::SHIFT_LEFT,    Ardun::SHIFT_RIGHT,
    Ardun::AND,        Ardun::OR,       Ardun::MIN,       Ardun::MAX,           Ardun::LESS,
    Ardun::LESS_EQUAL, Ardun::EQUAL,    Ardun::NOT_EQUAL, Ardun::GREATER_EQUAL, Ardun::GREATER};

std::string text(const bounds_t& range) {
    std::ostringstream out;
    out << '[' << range.lower << ", " << range.upper << ']';
    return out.str();
}

// Every machine result of operands drawn from the sample values of both ranges lies in the range.
void expectSound(nodekind_t op, const bounds_t& left, const bounds_t& right,
                 const std::vector<int32_t>& lefts, const std::vector<int32_t>& rights) {
    const std::optional<bounds_t> range = ra::binary(op, left, right);
    // A failed assertion leaves this helper only, not the test that called it, so a sweep goes on
    // with its next pair of ranges.
    ASSERT_TRUE(range.has_value()) << op;
    for (int32_t a : lefts) {
        for (int32_t b : rights) {
            const std::optional<int32_t> value = machine(op, a, b);
            if (!value) continue;
            ASSERT_TRUE(range->contains(*value))
                << "operator " << op << ": " << a << " and " << b << " give " << *value << ", outside "
                << text(*range) << " of " << text(left) << " and " << text(right);
        }
    }
}

std::vector<int32_t> valuesOf(const bounds_t& range) {
    std::vector<int32_t> values;
    // The counter has 64 bits so that it can step past an upper bound of intMax and end the loop.
    for (int64_t v = range.lower; v <= range.upper; ++v)
        values.push_back(static_cast<int32_t>(v));
    return values;
}

TEST(RangeArithmetic, EveryOperatorIsSoundOnAllSmallRanges) {
    std::vector<bounds_t> ranges;
    // The bounds run over 11 values, which gives 66 ranges with lower <= upper and so 4356 pairs
    // for each operator. The ranges include single values, ranges around 0 and ranges on one side
    // of it.
    for (int32_t lower = -5; lower <= 5; ++lower) {
        for (int32_t upper = lower; upper <= 5; ++upper)
            ranges.emplace_back(lower, upper);
    }
    for (nodekind_t op : operators) {
        for (const bounds_t& left : ranges) {
            for (const bounds_t& right : ranges)
                expectSound(op, left, right, valuesOf(left), valuesOf(right));
        }
    }
}

TEST(RangeArithmetic, EveryOperatorIsSoundWhereTheMachineWraps) {
    const std::vector<int32_t> edges = {intMin, intMin + 1, -65536, -3,    -1,         0,
                                        1,      2,          31,     65536, intMax - 1, intMax};
    for (nodekind_t op : operators) {
        for (int32_t ll : edges) {
            for (int32_t lu : edges) {
                // Inverted bounds are skipped, so the 12 edges give 78 ranges for each operand.
                if (lu < ll) continue;
                for (int32_t rl : edges) {
                    for (int32_t ru : edges) {
                        if (ru < rl) continue;
                        // The corners and their neighbours inside the range.
                        const auto samples = [](int32_t lower, int32_t upper) {
                            std::vector<int32_t> values = {lower, upper};
                            // For a single value there is no neighbour inside the range, and lower
                            // + 1 would overflow at intMax. A range of two values, such as 0..1,
                            // only adds its corners a second time, which does no harm.
                            if (lower < upper) values.insert(values.end(), {lower + 1, upper - 1});
                            // The results change their behaviour around these values: 0 and -1 as
                            // divisors, -1 as a negative shift count, and 31 and 32 on either side
                            // of the shift limit.
                            for (int32_t inner : {-1, 0, 1, 31, 32})
                                if (lower <= inner && inner <= upper) values.push_back(inner);
                            return values;
                        };
                        expectSound(op, bounds_t(ll, lu), bounds_t(rl, ru), samples(ll, lu), samples(rl, ru));
                    }
                }
            }
        }
    }
}

TEST(RangeArithmetic, OperatorsGiveTheExpectedRanges) {
    using namespace Ardun;
    struct Case {
        nodekind_t op;
        bounds_t left;
        bounds_t right;
        bounds_t expected;
    };
    const bounds_t full = ra::fullRange();
    // Some expected ranges are the exact extremes: -7 / 2 = -3 and 9 / 2 = 4 give {-3, 4}, and -3
    // * 5 = -15 and -3 * -4 = 12 give {-15, 12}. Others are wider than the results: a remainder by
    // 4 never exceeds 3, yet its upper bound is 4, and -1 & 5 is 5 within {0, 7}. The lower bound
    // of -4 & -5 is reached, as the result is -8.
    const std::vector<Case> cases = {
        {ADD, {0, 5}, {1, 1}, {1, 6}},
        {SUBTRACT, {0, 5}, {-2, 3}, {-3, 7}},
        // The divisor range holding 0 is cut to -1 and 1.
        {DIVIDE, {10, 10}, {-2, 3}, {-10, 10}},
        {DIVIDE, {-7, 9}, {0, 3}, {-7, 9}},
        {DIVIDE, {-7, 9}, {2, 3}, {-3, 4}},
        {MODULO, {0, 5}, {4, 4}, {0, 4}},
        {MODULO, {7, 7}, {3, 3}, {1, 1}},
        {MODULO, {-7, -7}, {3, 3}, {-1, -1}},
        // A remainder by the single value 0 takes the general rule.
        {MODULO, {5, 5}, {0, 0}, {0, 0}},
        {MODULO, {intMin, intMin}, {-1, -1}, {0, 0}},
        {MULTIPLY, {-3, 2}, {-4, 5}, {-15, 12}},
        {LESS, {0, 5}, {10, 10}, {1, 1}},
        {EQUAL, {0, 5}, {3, 3}, {0, 1}},
        {EQUAL, {3, 3}, {3, 3}, {1, 1}},
        {NOT_EQUAL, {0, 2}, {3, 4}, {1, 1}},
        {GREATER_EQUAL, {0, 5}, {6, 9}, {0, 0}},
        {AND, {1, 5}, {-2, -1}, {1, 1}},
        {AND, {0, 5}, {0, 0}, {0, 0}},
        {OR, {0, 0}, {0, 1}, {0, 1}},
        {MIN, {0, 5}, {-2, 3}, {-2, 3}},
        {MAX, {0, 5}, {-2, 3}, {0, 5}},
        // Bitwise: the mask covers the bit length of the largest magnitude.
        {BIT_AND, {-1, -1}, {5, 5}, {0, 7}},
        {BIT_AND, {-4, -4}, {-5, -5}, {-8, 7}},
        {BIT_AND, {8, 8}, {8, 8}, {0, 15}},
        {BIT_AND, {0, 0}, {0, 0}, {0, 0}},
        {BIT_OR, {-1, 0}, {0, 0}, {-2, 1}},
        {BIT_XOR, {0, 6}, {1, 1}, {0, 7}},
        {BIT_OR, {intMin, 0}, {0, 0}, full},
        // Shifts: the corners of both operands; counts outside 0..31 give everything.
        {SHIFT_LEFT, {1, 3}, {0, 2}, {1, 12}},
        {SHIFT_LEFT, {-4, 4}, {1, 1}, {-8, 8}},
        {SHIFT_RIGHT, {-8, 8}, {1, 2}, {-4, 4}},
        {SHIFT_LEFT, {1, 1}, {0, 32}, full},
        {SHIFT_RIGHT, {1, 1}, {-1, 3}, full},
        // Results that leave 32 bits wrap in the machine.
        {ADD, {intMax, intMax}, {1, 1}, full},
        {SUBTRACT, {intMin, 0}, {1, 1}, full},
        {MULTIPLY, {65536, 65536}, {65536, 65536}, full},
        {DIVIDE, {intMin, intMin}, {-1, -1}, full},
        {SHIFT_LEFT, {1, 1}, {31, 31}, full},
        // An operand without any value gives no value.
        {ADD, bounds_t(), {1, 1}, bounds_t()},
    };
    for (const Case& c : cases) {
        const std::optional<bounds_t> range = ra::binary(c.op, c.left, c.right);
        ASSERT_TRUE(range.has_value()) << c.op;
        EXPECT_EQ(c.expected, *range) << "operator " << c.op << " on " << text(c.left) << " and "
                                      << text(c.right) << " gives " << text(*range);
    }
    // An operator without a range rule gives no optional value at all, which differs from the
    // empty range that the last table row expects for an empty operand.
    EXPECT_FALSE(ra::binary(XOR, {0, 1}, {0, 1}).has_value());
    EXPECT_FALSE(ra::binary(ASSIGN, {0, 1}, {0, 1}).has_value());
}

TEST(RangeArithmetic, UnaryOperatorsGiveTheExpectedRanges) {
    EXPECT_EQ(bounds_t(0, 1), ra::logicalNot({0, 5}));
    EXPECT_EQ(bounds_t(0, 0), ra::logicalNot({1, 6}));
    EXPECT_EQ(bounds_t(1, 1), ra::logicalNot({0, 0}));
    // Negation swaps the bounds: 5 gives the new lower bound -5, and -2 the new upper bound 2.
    EXPECT_EQ(bounds_t(-5, 2), ra::negated({-2, 5}));
    // The negation of intMin is not representable and wraps, so the whole range is the answer.
    EXPECT_EQ(ra::fullRange(), ra::negated({intMin, 0}));
    EXPECT_EQ(bounds_t(1, 1), ra::truthValue({5, 5}));
    // -1..3 holds 0 as well as other values, so both truth values are possible, although neither
    // bound is 0.
    EXPECT_EQ(bounds_t(0, 1), ra::truthValue({-1, 3}));
    EXPECT_EQ(bounds_t(0, 0), ra::truthValue({0, 0}));
}

}  // namespace
