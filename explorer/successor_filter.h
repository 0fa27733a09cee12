// The successor stage: from a source state and one transition to the target state. It narrows the
// zone by the clock guards of the transition's edges, moves the processes to their targets, runs the
// updates (clock resets act on the zone) and sets the store flag that tells the passed and waiting
// lists whether to keep the target as passed after its expansion. Delay and invariants follow in the
// delay stage.
//
// The store flag follows the space reduction ("verifier:SPACEOPT"): 0 keeps every target; 1 (the
// default) keeps every target that is not committed, and a committed one only where a moved process
// entered a loop entry, so chains of committed steps are not stored; 2 applies the loop-entry test
// to every target; 3 keeps none.
//
// The stage works on the state it receives and allocates nothing. A successor it drops, or one whose
// guard or update evaluation throws, has its state given back to the pool first.
#ifndef KALVEX_EXPLORER_SUCCESSOR_FILTER_H
#define KALVEX_EXPLORER_SUCCESSOR_FILTER_H

#include <cstdint>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class SuccessorFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // "verifier:RECORD_SOURCE" (a SymbolicState* that receives every source after the guards, before
    // the updates) and "verifier:SPACEOPT" (int*).
    void setProperty(const char* key, void* value) override;
    // A null put (the end of one state's successors) answers true and goes no further.
    bool put(Successor* successor) override;

  protected:
    // Clock guards then `apply`; false (state released) at the first guard that leaves nothing.
    bool applyTransition(Successor& successor);
    // Records the source, moves the processes, runs the updates and sets the store flag.
    void apply(Successor& successor);

  private:
    SymbolicState* recordSource = nullptr;
    int32_t spaceOptimisation = 1;
};

// The successor stage of the liveness chains with priorities or guarded broadcast receivers: the
// successor's predicate (a condition the priority stage attached) is tested on the source first.
class BlockingSuccessorFilter : public SuccessorFilter {
  public:
    bool put(Successor* successor) override;
};

// Lets through only the successors along one transition, for replaying a recorded trace; a null put
// answers false.
class FilterSuccessorByTransition : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // `transition` must outlive the stage (an interned edge array does).
    explicit FilterSuccessorByTransition(const Edge* const* transition) : transition(transition) {}

    bool put(Successor* successor) override;

  private:
    const Edge* const* transition;
};

pipeline::Connectable* createSuccessorFilter(pipeline::StageRegistry& registry, const char* name);
pipeline::Connectable* createBlockingSuccessorFilter(pipeline::StageRegistry& registry, const char* name);

#endif
