// The re-check of a stored state against a new goal, together with the states that the space
// reduction did not keep behind it.
//
// Under space reduction the passed list forgets some successors (committed targets, targets that
// are not loop entries), so the states reachable through them are no longer stored. When a kept list
// is searched again for a new goal, each stored state is therefore expanded once more through those
// forgotten successors into a list of the stage's own, and every state found that way, and the
// stored state itself last, is offered to the goal.
#ifndef KALVEX_EXPLORER_EXPANSION_FILTER_H
#define KALVEX_EXPLORER_EXPANSION_FILTER_H

#include <cstdint>
#include <functional>
#include <memory>

#include "explorer/passed_waiting_list.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/function_to_sink_adapter.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

class ExpansionFilter : public pipeline::CompoundFilter<SymbolicState, Successor> {
  public:
    // Creates "transition-filter", "copy-filter", "successor-filter", "delay-filter",
    // "tracestore-filter" and "passed-waiting-list" through the registry; absent ones are skipped.
    explicit ExpansionFilter(pipeline::StageRegistry& registry);

    // "verifier:STATISTICS" stays here (the own list registers nothing); every other key goes to the
    // members, and "verifier:SYSTEM", "verifier:TRACESTORE" and "verifier:SPACEOPT" are noted.
    void setProperty(const char* key, void* value) override;
    // Starts the members and wires them.
    void start() override;
    // Offers the stored state, and under space reduction the states behind it, to the goal.
    bool put(SymbolicState* state) override;

  private:
    using TransientFilter = pipeline::FunctionToSinkAdapter<std::function<bool(Successor*)>, Successor>;

    // Follows only the successors that the space reduction does not keep.
    bool followTransient(Successor* successor);

    SystemHandle system;
    int32_t spaceOptimisation = 0;
    bool traceStoreWired = false;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreStage = nullptr;
    PassedWaitingList* passedWaiting = nullptr;
    std::unique_ptr<TransientFilter> transientFilter;
};

// The factory of "expansion-filter".
pipeline::Connectable* createExpansionFilter(pipeline::StageRegistry& registry, const char* name);

#endif
