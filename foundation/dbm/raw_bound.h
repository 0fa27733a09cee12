// One bound of a difference bound matrix packed into a signed 32-bit integer.
//
// The bound value v and its strictness are stored as (v << 1) | weak: bit 0 is 1 for x_i - x_j <= v
// and 0 for x_i - x_j < v. Comparing two raw bounds as plain integers orders them by tightness (at
// equal value the strict bound is the tighter), so the kernels take minima and maxima directly.
// Infinity is the strict bound of value 0x3fffffff and is tested for explicitly before any addition.
#ifndef KALVEX_FOUNDATION_DBM_RAW_BOUND_H
#define KALVEX_FOUNDATION_DBM_RAW_BOUND_H

#include <cstdint>

namespace dbm {

using RawBound = int32_t;

// No bound at all.
inline constexpr RawBound infinity = 0x7ffffffe;
// x_i - x_j <= 0 and x_i - x_j < 0.
inline constexpr RawBound lessEqualZero = 1;
inline constexpr RawBound lessZero = 0;

// Values whose raw bounds (2v + 1 and 1 - 2v) fit below infinity. Values outside this range must be
// rejected where they enter the system; the kernels only assert it.
inline constexpr int32_t maxBoundValue = 1073741822;
inline constexpr int32_t minBoundValue = -1073741822;

// Marks a clock without bound in the plain-value bound vectors of the extrapolations: minus the value
// of infinity. Any greater entry is a real bound.
inline constexpr int32_t noBound = -1073741823;

constexpr bool isRepresentableValue(int64_t value) noexcept {
    return value >= minBoundValue && value <= maxBoundValue;
}

// The value of a bound (arithmetic shift right by one).
constexpr int32_t boundValue(RawBound bound) noexcept {
    return bound >> 1;
}

constexpr bool isStrict(RawBound bound) noexcept {
    return (bound & 1) == 0;
}
constexpr bool isWeak(RawBound bound) noexcept {
    return (bound & 1) != 0;
}

// The bound <= value (non-strict) or < value (strict). The value must be representable.
constexpr RawBound lessEqual(int32_t value) noexcept {
    return static_cast<RawBound>(static_cast<uint32_t>(value) * 2u + 1u);
}
constexpr RawBound lessThan(int32_t value) noexcept {
    return static_cast<RawBound>(static_cast<uint32_t>(value) * 2u);
}
constexpr RawBound makeBound(int32_t value, bool strict) noexcept {
    return strict ? lessThan(value) : lessEqual(value);
}

// The sum of two finite bounds: values add, and the sum is non-strict only when both operands are.
// Computed in unsigned arithmetic so that out-of-range operands wrap instead of being undefined.
constexpr RawBound addBounds(RawBound a, RawBound b) noexcept {
    return static_cast<RawBound>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) -
                                 static_cast<uint32_t>((a | b) & 1));
}

// The raw bound of the negated constraint: (<=,c) becomes (<,-c) and (<,c) becomes (<=,-c). A bound b
// on x_i - x_j contradicts the entry e on x_j - x_i exactly when negateBound(b) >= e.
constexpr RawBound negateBound(RawBound bound) noexcept {
    return static_cast<RawBound>(1u - static_cast<uint32_t>(bound));
}

// Twice the value: the raw amount by which a bound moves when a clock moves by the value. Wraps
// instead of overflowing; callers keep values in range.
constexpr uint32_t rawShift(int32_t value) noexcept {
    return static_cast<uint32_t>(value) * 2u;
}

// The bound moved by a raw amount (rawShift(v), or 0u - rawShift(v) to move it back), infinity
// unchanged; wrapping as rawShift does.
constexpr RawBound shiftedBound(RawBound bound, uint32_t amount) noexcept {
    return bound == infinity ? infinity : static_cast<RawBound>(static_cast<uint32_t>(bound) + amount);
}

// The bound made non-strict; infinity stays infinity.
constexpr RawBound weakBound(RawBound bound) noexcept {
    return bound == infinity ? infinity : (bound | 1);
}

// A finite bound or infinity, with a value inside the representable range.
constexpr bool isValidBound(RawBound bound) noexcept {
    return bound == infinity || isRepresentableValue(boundValue(bound));
}

}  // namespace dbm

#endif
