// The kinds of properties a job can check, the states of a job, as the query builder, the checkers
// and the reply writer number them, and the record in which the query builder hands over one
// property.
#ifndef KALVEX_EXPLORER_PROPERTY_KIND_H
#define KALVEX_EXPLORER_PROPERTY_KIND_H

#include <cstdint>

#include "language/model/expression.h"

enum PropertyKind : int32_t {
    kindAlways = 0,           // A[] φ
    kindReachable = 1,        // E<> φ
    kindExistsAlways = 2,     // E[] φ
    kindEventually = 3,       // A<> φ
    kindLeadsTo = 4,          // φ --> ψ
    kindRobustAlways = 5,     // A[]* φ
    kindRobustReachable = 6,  // E<>* φ
    kindProbaBoxCompare = 7,
    kindProbaDiamondCompare = 8,
    kindProbaBoxEstimate = 9,
    kindProbaDiamondEstimate = 10,
    kindProbaCompare = 11,
    kindProbaExpected = 12,
    kindSimulate = 13,
    kindSimulateFiltered = 14,
    kindSupremum = 41,
    kindInfimum = 42,
    kindScenario = 44,
    kindMitl = 45,
};

enum JobStatus : int32_t {
    statusRunning = 1,
    statusSatisfied = 2,
    statusNotSatisfied = 3,
    statusMaybeSatisfied = 4,
    statusMaybeNotSatisfied = 5,
    statusError = 6,
};

// One accepted property: its line in the query text, its position among the text's properties, its
// kind and its expression.
struct property_t {
    int32_t line;
    int32_t index;
    PropertyKind kind;
    Ardun::expression_t expression;
};

#endif
