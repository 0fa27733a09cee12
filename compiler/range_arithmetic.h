// Interval arithmetic over the integer operators of the byte-code machine.
//
// Each operation answers an interval holding every value the machine can compute from operands in the
// given intervals. Bounds are combined in 64 bits; a result that can leave the 32-bit range becomes the
// whole 32-bit range, because the machine wraps there. An operand interval that is empty (no value can
// reach the operator) gives an empty result for operators that evaluate both operands.
#ifndef KALVEX_COMPILER_RANGE_ARITHMETIC_H
#define KALVEX_COMPILER_RANGE_ARITHMETIC_H

#include <cstdint>
#include <optional>

#include "language/model/node_kinds.h"
#include "language/model/symbols.h"

namespace range_arithmetic {

// [-2^31, 2^31 - 1].
Ardun::bounds_t fullRange();
// [lower, upper] when both fit in 32 bits, else the full range.
Ardun::bounds_t fitted(int64_t lower, int64_t upper);

// The binary operators ADD .. SHIFT_RIGHT, AND, OR, MIN, MAX and the comparisons LESS .. GREATER;
// none for any other kind.
std::optional<Ardun::bounds_t> binary(Ardun::nodekind_t op, const Ardun::bounds_t& left,
                                      const Ardun::bounds_t& right);

// Logical negation: 0 or 1.
Ardun::bounds_t logicalNot(const Ardun::bounds_t& operand);
// Arithmetic negation.
Ardun::bounds_t negated(const Ardun::bounds_t& operand);
// The operand normalised to 0 or 1, as stored into a boolean.
Ardun::bounds_t truthValue(const Ardun::bounds_t& operand);

}  // namespace range_arithmetic

#endif
