// The transition stage of the liveness chains for systems with priorities or guarded broadcast
// receivers. Those decide where a transition may fire only by working on successors, which the
// liveness checker must compute itself (it keeps the source on its search path and expands clones).
// So priorities and guarded broadcasts are resolved on a clone of the source, and each surviving
// transition is handed on with the source state itself, its edges and the condition under which it
// fires as predicate; the checker's successor stage tests the predicate and computes the target.
//
// Members: the copy of the source, the transition stage, the priority stage (with priorities), a copy
// stage and the guarded-broadcast stage (with guarded broadcast receivers), and the restoring stage.
// The priority stage hands on successors that each own their state, so in front of the broadcast
// stage the copy member only relays the end of each source's successors, which makes the broadcast
// stage release the groups it holds for that source before the next source is expanded.
#ifndef KALVEX_EXPLORER_SPECIAL_LIVENESS_TRANSITION_FILTER_H
#define KALVEX_EXPLORER_SPECIAL_LIVENESS_TRANSITION_FILTER_H

#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Remembers each source state and passes a clone of it on.
class CopySource : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
  public:
    bool put(SymbolicState* state) override;
    void start() override { remembered = nullptr; }
    void finish() override { remembered = nullptr; }

    SymbolicState* getRemembered() const noexcept { return remembered; }

  private:
    // Not owned.
    SymbolicState* remembered = nullptr;
};

// Gives each successor's state back and puts the remembered source in its place; the end-of-state
// signal (a null put) is not passed on.
class RestoreSource : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    explicit RestoreSource(const CopySource& source) : source(source) {}
    bool put(Successor* successor) override;

  private:
    const CopySource& source;
};

class SpecialLivenessTransitionFilter : public pipeline::CompoundFilter<SymbolicState, Successor> {
  public:
    SpecialLivenessTransitionFilter(pipeline::StageRegistry& registry, bool priorities, bool broadcast);

    // Wires the members, then starts them.
    void start() override;
    bool put(SymbolicState* state) override;

  private:
    CopySource* source;
    pipeline::Filter<SymbolicState, Successor>* transitions;
    pipeline::Filter<Successor, Successor>* copy;
    pipeline::Filter<Successor, Successor>* priorities = nullptr;
    pipeline::Filter<Successor, Successor>* broadcast = nullptr;
    RestoreSource* restore;
};

// The three variants the model checker registers as "transition-filter-liveness".
pipeline::Connectable* createSpecialLivenessTransitionFilterBroadcast(pipeline::StageRegistry& registry,
                                                                      const char* name);
pipeline::Connectable* createSpecialLivenessTransitionFilterPriorities(pipeline::StageRegistry& registry,
                                                                       const char* name);
pipeline::Connectable* createSpecialLivenessTransitionFilterBoth(pipeline::StageRegistry& registry,
                                                                 const char* name);

#endif
