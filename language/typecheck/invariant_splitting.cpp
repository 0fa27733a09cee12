#include "language/typecheck/invariant_splitting.h"

#include "language/typecheck/type_predicates.h"

namespace Ardun {

namespace {

// The first conjunct is taken as it is; each later one joins under a new AND of the given type.
void addConjunct(InvariantParts& parts, const expression_t& conjunct, nodekind_t typeKind) {
    if (parts.invariant.empty()) {
        parts.invariant = conjunct;
        return;
    }
    parts.invariant = expression_t::createBinary(AND, parts.invariant, conjunct, conjunct.getPosition(),
                                                 type_t::createPrimitive(typeKind));
}

// A rate equation names the rated variable under its RATE side; the other side is the value.
void splitRateEquation(InvariantParts& parts, const expression_t& equation, bool collectOnly) {
    const expression_t left = operandOf(equation, 0);
    const expression_t right = operandOf(equation, 1);
    const bool rateOnLeft = typeOf(left).getKind() == RATE;
    const expression_t rate = rateOnLeft ? left : right;
    const expression_t value = rateOnLeft ? right : left;
    if (typeOf(operandOf(rate, 0)).is(COST)) {
        parts.costRate = value;
        ++parts.costRateCount;
        return;
    }
    parts.hasClockRate = true;
    if (!collectOnly) addConjunct(parts, equation, INVARIANT_WITH_RATE);
}

}  // namespace

void splitInvariant(InvariantParts& parts, const expression_t& invariant, bool collectOnly) {
    if (invariant.empty()) return;
    if (hasInvariantType(invariant)) {
        if (invariant.getKind() == LESS) parts.hasStrictBound = true;
        if (!collectOnly) addConjunct(parts, invariant, INVARIANT);
        return;
    }
    switch (invariant.getKind()) {
        case AND:
            splitInvariant(parts, operandOf(invariant, 0), collectOnly);
            splitInvariant(parts, operandOf(invariant, 1), collectOnly);
            return;
        case EQUAL:
            splitRateEquation(parts, invariant, collectOnly);
            return;
        default:
            // A quantifier or a disjunction with rates is kept whole; its body only adds to the flags.
            splitInvariant(parts, operandOf(invariant, 1), true);
            if (!collectOnly) addConjunct(parts, invariant, INVARIANT_WITH_RATE);
            return;
    }
}

}  // namespace Ardun
