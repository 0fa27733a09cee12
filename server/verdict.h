// How a checker's outcome becomes a job's status. The checkers search for a witness: a reachable goal
// state, a loop, a counterexample of a universal property. Whether finding one means the property
// holds depends on the kind, and an approximated state space only answers "maybe".
#ifndef KALVEX_SERVER_VERDICT_H
#define KALVEX_SERVER_VERDICT_H

#include <cstdint>

#include "explorer/property_kind.h"

// The outcome of one check before the kind is taken into account.
enum Outcome : int32_t {
    outcomeFound = 0,
    outcomeMaybeFound = 1,
    outcomeMaybeNotFound = 2,
    outcomeNotFound = 3,
};

// Universal kinds (A[], A<>, leads-to, robust A[], scenarios) are checked by searching for a
// counterexample.
bool isUniversalKind(int32_t kind) noexcept;
// Probability, expectation, simulation and formula queries: answered by runs of the stochastic
// semantics, not by the symbolic state space.
bool isStatisticalKind(int32_t kind) noexcept;

// What the state-space representation and the model make of an answer.
struct Approximation {
    // The explored state space is not exact: no trace is kept, and under-approximation is refused.
    bool approximate;
    // A witness found, or its absence, is only a "maybe".
    bool maybe;
};

struct ApproximationInputs {
    int32_t representation;       // 2 under-, 3 over-approximation
    bool differenceConstraints;   // the model's or the query's clock bounds compare two clocks
    bool nonZeroClockAssignment;  // some edge may set a clock to a value other than 0
    int32_t extrapolation;        // the extrapolation option: 3 local, 4 lower/upper
    bool luAllowed;               // the job allows lower/upper extrapolation
    bool traceConfirms;           // the search replays the trace of each goal it finds before it counts it
};

Approximation assessApproximation(const ApproximationInputs& inputs) noexcept;
// Whether, with a trace asked for, the kind's search counts a goal over convex hulls only once its
// trace replays: the searches for a state do, the checks of runs (E[], A<>, leads-to) and the bounds of
// a supremum or infimum, taken over every state, do not.
bool confirmsGoalsByTrace(int32_t kind) noexcept;

// Found or not, maybe or not; the absence of a witness is uncertain under an under-approximation.
Outcome outcomeOf(bool found, bool maybe, bool absenceUncertain) noexcept;
// The outcome from the property's point of view: universal kinds swap found and not found.
Outcome outcomeForKind(int32_t kind, Outcome outcome) noexcept;
// The job status of an outcome: satisfied, maybe satisfied, maybe not satisfied, not satisfied.
JobStatus statusOf(Outcome outcome) noexcept;

#endif
