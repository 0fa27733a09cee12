// The small stages of the liveness checker's chain: the delay stages that keep a state only where the
// path condition holds along every delay, and the two detectors of paths that end in a state, one with
// a part from which nothing can ever happen, one where time can pass without bound.
#ifndef KALVEX_EXPLORER_LIVENESS_STAGES_H
#define KALVEX_EXPLORER_LIVENESS_STAGES_H

#include <cstdint>
#include <utility>

#include "foundation/dbm/federation.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/deadlock_helper.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// For a path condition whose clock part may be non-convex: a valuation survives the delay only if
// it is reached from the entry zone without passing through a point where the condition is false.
class RestrictedDelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // Takes "verifier:EXPRESSION" and its negation.
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

  private:
    bool restrict(SymbolicState& state);

    ExpressionHandle expression;
    ExpressionHandle negation;
};

// For a convex path condition: the delay is simply cut by the condition.
class ConvexDelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

  private:
    bool restrict(SymbolicState& state);

    ExpressionHandle expression;
};

// Reports (i, i) for a state with a deadlocked part: valuations from which no transition can ever be
// taken and from which delay does not lead out of the state's zone.
class DeadlockDetector : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>> {
  public:
    explicit DeadlockDetector(pipeline::StageRegistry& registry);

    bool put(Successor* successor) override;
    bool isDeadlocked(SymbolicState& state);

  private:
    DeadlockHelper* helper;
    dbm::fed_t live;
};

// Reports (i, i) for a state where time can pass without bound (a bound on a stopped clock bounds no
// delay).
class UnboundednessDetector : public pipeline::AbstractFilter<Successor, std::pair<int32_t, int32_t>> {
  public:
    bool put(Successor* successor) override;
};

#endif
