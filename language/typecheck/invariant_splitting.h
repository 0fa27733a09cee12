// Taking a typed location invariant apart. The compiled model keeps the rate of a cost variable
// (c' == e) apart from the invariant, so the cost-rate equation leaves the conjunction; clock bounds and
// clock-rate equations stay. On the way the split learns whether the invariant holds a strict bound or
// a clock rate, which the parsed system records for later stages.
#ifndef KALVEX_LANGUAGE_TYPECHECK_INVARIANT_SPLITTING_H
#define KALVEX_LANGUAGE_TYPECHECK_INVARIANT_SPLITTING_H

#include "language/model/expression.h"

#include <cstdint>

namespace Ardun {

struct InvariantParts {
    expression_t costRate;        // the value side of the last cost-rate equation met; empty when none
    expression_t invariant;       // the conjuncts that stay, joined by AND; the caller seeds it
    bool hasStrictBound = false;  // some conjunct of the invariant class is a LESS comparison
    bool hasClockRate = false;    // some rate equation is on a variable that is not a cost variable
    int32_t costRateCount = 0;    // cost-rate equations met
};

// Adds the conjuncts of invariant to parts.invariant, left to right; with collectOnly only the flags,
// the cost rate and its count are gathered. The invariant must be typed and lie in the
// invariant-with-rate class.
void splitInvariant(InvariantParts& parts, const expression_t& invariant, bool collectOnly);

}  // namespace Ardun

#endif
