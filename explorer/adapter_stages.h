// Three small stages of the symbolic search: the goal test, the canonisation hook and the adapter from
// successors to their states.
#ifndef KALVEX_EXPLORER_ADAPTER_STAGES_H
#define KALVEX_EXPLORER_ADAPTER_STAGES_H

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Passes the successors whose state satisfies the goal expression ("verifier:EXPRESSION"); the
// others' states go back to the pool.
class QueryFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    void setProperty(const char* key, void* value) override;
    // On a symbolic state the expression narrows the zone to where it holds. When its evaluation
    // throws, the state is back in the pool.
    bool put(Successor* successor) override;

  private:
    ExpressionHandle expression;
};

// Runs the state's canonisation hook and passes the successor on.
class CanonizeZoneFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override;
};

// Passes on the state of each successor.
class SuccessorToSymbolicStateFilter : public pipeline::AbstractFilter<Successor, SymbolicState> {
  public:
    bool put(Successor* successor) override { return next->put(successor->state); }
};

pipeline::Connectable* createQueryFilter(pipeline::StageRegistry& registry, const char* name);
pipeline::Connectable* createCanonizeZoneFilter(pipeline::StageRegistry& registry, const char* name);

#endif
