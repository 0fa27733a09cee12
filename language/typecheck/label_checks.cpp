// The labels of locations and edges, and the labels of scenario charts. Besides the diagnostics, the
// checks leave what later stages read: a location invariant split from its cost rate, the flags of
// the parsed system about strict bounds, clock rates and clock guards on urgent or broadcast edges,
// and the synchronisation style that edges and I/O declarations share.
#include "language/typecheck/invariant_splitting.h"
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

namespace Ardun {

namespace {

// "$Expression_of_type <type> $cannot_be_used_as_<use>".
std::string cannotBeUsedAs(const expression_t& expression, const char* use) {
    return "$Expression_of_type " + typeOf(expression).toString() + " $cannot_be_used_as_" + use;
}

}  // namespace

// The invariant is replaced only when it has typed, lies in the invariant-with-rate class and has
// no side effects. Otherwise the location keeps it as written and costRate is not touched.
void TypeChecker::visitLocation(location_t& location) {
    const expression_t invariant = location.invariant;
    if (!invariant.empty() && inferSideEffectFreeType(invariant, "$Invariant_must_be_side-effect_free")) {
        if (!hasInvariantWithRateType(invariant)) {
            reportExpressionError(system, invariant, cannotBeUsedAs(invariant, "an_invariant"));
        } else if (invariant.hasSideEffects()) {
            reportExpressionError(system, invariant, "$Invariant_must_be_side-effect_free");
        } else {
            InvariantParts parts;
            // The seed 1 keeps the result non-empty even when the only conjunct is a cost rate.
            // With a clock x and a cost variable c, x <= 5 && c' == 2 becomes 1 && x <= 5, and
            // costRate becomes 2.
            parts.invariant = expression_t::createConstant(1);
            splitInvariant(parts, invariant, false);
            location.invariant = parts.invariant;
            location.costRate = parts.costRate;
            // splitInvariant overwrites the rate at each cost equation, so of two equations only
            // the last survives in costRate; the count is what shows that there were more.
            if (parts.costRateCount > 1) {
                reportExpressionError(system, location.invariant, "$Only_one_cost_rate_is_allowed");
            }
            if (parts.hasClockRate) system.recordClockRates();
            if (parts.hasStrictBound) system.recordStrictInvariant();
        }
    }

    const expression_t rate = location.exponentialRate;
    if (!rate.empty() && inferSideEffectFreeType(rate, "$Number_expected")) {
        // FRACTION is tested on the kind of the expression rather than on its type, so such a rate
        // passes whatever type it was given.
        if (!hasIntegralType(rate) && !typeOf(rate).is(DOUBLE) && rate.getKind() != FRACTION) {
            reportExpressionError(system, rate, "$Number_expected");
        }
    }
}

// Direction 2 is CSP; every other direction counts as input/output. Starting from 0, a receive
// (direction 0) sets syncKind to 1. A later CSP edge has style 2, which differs, so syncKind
// becomes -1. No style equals -1, so every call after that returns false too.
bool TypeChecker::recordEdgeSynchronisation(int32_t direction) {
    const int32_t style = direction == 2 ? 2 : 1;
    if (syncKind == 0) syncKind = style;
    if (syncKind != style) syncKind = -1;
    return syncKind != -1;
}

void TypeChecker::visitEdge(edge_t& edge) {
    for (uint32_t i = 0; i < edge.select.getSize(); ++i)
        checkType(edge.select[i].getType());

    const expression_t guard = edge.guard;
    // Set from the guard and read again in the synchronisation step, so the guard has to be
    // handled first.
    bool hasStrictBound = false;
    // The builders give every edge a guard and a probability (the constant 1 when none is written).
    if (!guard.empty() && inferSideEffectFreeType(guard, "$Guard_must_be_side-effect_free")) {
        if (!typeOf(guard).isGuard()) {
            reportExpressionError(system, guard, cannotBeUsedAs(guard, "a_guard"));
        } else if (guard.hasSideEffects()) {
            reportExpressionError(system, guard, "$Guard_must_be_side-effect_free");
        }
        // Either kind of strict bound sets the local flag, but only a lower bound on a
        // controllable edge is also recorded in the system.
        if (hasStrictLowerBound(guard)) {
            hasStrictBound = true;
            if (edge.control) system.recordStrictLowerBoundOnControllableEdges();
        }
        if (hasStrictUpperBound(guard)) hasStrictBound = true;
    }

    const expression_t sync = edge.sync;
    if (!sync.empty() && inferSideEffectFreeType(sync, "$Synchronisation_must_be_side-effect_free")) {
        const expression_t channel = operandOf(sync, 0);
        const type_t channelType = typeOf(channel);
        if (!channelType.is(CHANNEL)) {
            reportExpressionError(system, channel, "$Channel_expected");
        } else if (sync.hasSideEffects()) {
            reportExpressionError(system, sync, "$Synchronisation_must_be_side-effect_free");
        } else {
            // A typed guard counts as a clock guard when it is not integral: i > 3 on an integer
            // does not count, x > 3 on a clock does.
            const bool hasClockGuard = !guard.empty() && !hasIntegralType(guard);
            const bool urgent = channelType.is(URGENT);
            const bool broadcastReceive = channelType.is(BROADCAST) && sync.getSync() == 0;
            // The urgent case is tested first, so a clock guard on an urgent broadcast receive
            // sets only the urgent flag. The broadcast case sets its flag without a warning.
            if (hasClockGuard && urgent) {
                system.hasClockGuardOnUrgentEdge = true;
                system.addWarning(sync.getPosition().start, sync.getPosition().end,
                                  "$Clock_guards_are_not_allowed_on_urgent_edges");
            } else if (hasClockGuard && broadcastReceive) {
                system.hasClockGuardOnBroadcastReceive = true;
            }
            if (urgent && hasStrictBound) {
                system.addWarning(guard.getPosition().start, guard.getPosition().end,
                                  "$Strict_bounds_on_urgent_edges_may_not_make_sense");
            }
        }
        // This runs for each synchronisation that typed, even if its channel was rejected above,
        // so such an edge still takes part in fixing the style.
        if (!recordEdgeSynchronisation(sync.getSync())) {
            reportExpressionError(system, sync, "$CSP_and_IO_synchronisations_cannot_be_mixed");
        }
    }

    checkAssignmentExpression(edge.assign);

    const expression_t probability = edge.prob;
    if (!probability.empty() &&
        inferSideEffectFreeType(probability, "$Probability_must_be_side-effect_free")) {
        if (!typeOf(probability).isProbability()) {
            reportExpressionError(system, probability, cannotBeUsedAs(probability, "a_probability"));
        } else if (probability.hasSideEffects()) {
            reportExpressionError(system, probability, "$Probability_must_be_side-effect_free");
        }
    }
}

// The label gets the same channel and side-effect tests as the synchronisation of an edge, but
// recordEdgeSynchronisation is not called, so messages leave syncKind as it is.
void TypeChecker::visitMessage(message_t& message) {
    const expression_t label = message.label;
    if (label.empty() || !inferSideEffectFreeType(label, "$Message_must_be_side-effect_free")) return;
    const expression_t channel = operandOf(label, 0);
    if (!typeOf(channel).is(CHANNEL)) {
        reportExpressionError(system, channel, "$Channel_expected");
    } else if (label.hasSideEffects()) {
        reportExpressionError(system, label, "$Message_must_be_side-effect_free");
    }
}

// The label must lie in the same guard class as the guard of an edge, but its strict bounds are
// not looked for and no flag is recorded.
void TypeChecker::visitCondition(condition_t& condition) {
    const expression_t label = condition.label;
    if (label.empty() || !inferSideEffectFreeType(label, "$Condition_must_be_side-effect_free")) return;
    if (!typeOf(label).isGuard()) {
        reportExpressionError(system, label, cannotBeUsedAs(label, "a_condition"));
    } else if (label.hasSideEffects()) {
        reportExpressionError(system, label, "$Condition_must_be_side-effect_free");
    }
}

void TypeChecker::visitLscUpdate(lscUpdate_t& update) {
    // As on an edge, an update that is just the constant 1 passes without a warning about having
    // no effect.
    if (!update.label.empty()) checkAssignmentExpression(update.label);
}

}  // namespace Ardun
