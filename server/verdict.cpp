/*
 * Turns what a search found into the status reported for a job. The extrapolation, the
 * representation and the constraints decide whether an answer is a maybe. The search result and
 * that flag give an outcome, which is then mirrored for universal kinds and mapped to a status.
 */
#include "server/verdict.h"

#include "server/options.h"

namespace {

constexpr int32_t extrapolationLocal = 3;
constexpr int32_t extrapolationLowerUpper = 4;

}  // namespace

bool isUniversalKind(int32_t kind) noexcept {
    return kind == kindAlways || kind == kindEventually || kind == kindLeadsTo || kind == kindRobustAlways ||
           kind == kindScenario;
}

bool isStatisticalKind(int32_t kind) noexcept {
    // The range test relies on the order of the kind constants: a kind placed between the two ends
    // counts as statistical.
    return (kind >= kindProbaBoxCompare && kind <= kindSimulateFiltered) || kind == kindMitl;
}

Approximation assessApproximation(const ApproximationInputs& inputs) noexcept {
    bool approximate = false;
    if ((inputs.differenceConstraints && inputs.nonZeroClockAssignment) ||
        (inputs.extrapolation == extrapolationLowerUpper && !inputs.luAllowed)) {
        approximate = true;
    } else if (inputs.extrapolation == extrapolationLocal ||
               (inputs.extrapolation == extrapolationLowerUpper && inputs.luAllowed)) {
        // These extrapolations are exact only without difference constraints.
        approximate = inputs.differenceConstraints;
    }
    // Without a trace to replay, the convex hull cannot tell a real goal from one of its hull.
    bool maybe = inputs.representation == overApproximation && !inputs.traceConfirms ? true : approximate;
    // The two can differ: representation 3 without a confirming trace gives a maybe even where the
    // state space is not approximate.
    return {approximate, maybe};
}

bool confirmsGoalsByTrace(int32_t kind) noexcept {
    return kind == kindAlways || kind == kindReachable || kind == kindRobustAlways ||
           kind == kindRobustReachable;
}

Outcome outcomeOf(bool found, bool maybe, bool absenceUncertain) noexcept {
    if (found) return maybe ? outcomeMaybeFound : outcomeFound;
    return absenceUncertain ? outcomeMaybeNotFound : outcomeNotFound;
}

Outcome outcomeForKind(int32_t kind, Outcome outcome) noexcept {
    // Subtracting from 3 relies on the enum's values: 0 swaps with 3 and 1 with 2, so a certain
    // counterexample (0) becomes 3, not satisfied.
    return isUniversalKind(kind) ? static_cast<Outcome>(outcomeNotFound - outcome) : outcome;
}

JobStatus statusOf(Outcome outcome) noexcept {
    switch (outcome) {
        case outcomeFound:
            return statusSatisfied;
        case outcomeMaybeFound:
            return statusMaybeSatisfied;
        case outcomeMaybeNotFound:
            return statusMaybeNotSatisfied;
        case outcomeNotFound:
            break;
    }
    return statusNotSatisfied;
}
