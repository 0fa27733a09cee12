// Rebuilding the states of a diagnostic trace by replaying its recorded transitions.
//
// A search records only transitions (trace_store.h). The replay starts from the initial state and
// pushes it, one recorded transition at a time, through a private chain of the search's own stages
// (delay and successor; with priorities or guarded broadcast receivers also transition, copy and a
// filter that keeps only the recorded transition). A successor whose zone is a union of DBMs gives
// one step per DBM; steps included in others are pruned. The chosen last step leads back to the first
// through its predecessors.
#ifndef KALVEX_EXPLORER_TRACE_RECONSTRUCTION_H
#define KALVEX_EXPLORER_TRACE_RECONSTRUCTION_H

#include <list>

#include "explorer/trace.h"
#include "foundation/base/object.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/symbolic_state.h"

// One step of a rebuilt trace; it owns its state.
class Path : public base::Object {
  public:
    Path(base::Handle<Path> predecessor, Transition transition, SymbolicState* state)
        : predecessor(std::move(predecessor)), transition(transition), state(state) {}
    // Gives the state back; a long chain of predecessors is let go without recursion.
    ~Path() override;

    // Links every step from the first to this one forward and returns the first.
    Path* linkForward();

    const base::Handle<Path>& getPredecessor() const noexcept { return predecessor; }
    // Null until linkForward; not counted.
    Path* getSuccessor() const noexcept { return successorLink; }
    // The transition into this step; the empty transition for a first step.
    Transition getTransition() const noexcept { return transition; }
    SymbolicState& getState() const noexcept { return *state; }

  private:
    base::Handle<Path> predecessor;
    Path* successorLink = nullptr;
    Transition transition;
    SymbolicState* state;
};

using PathHandle = base::Handle<Path>;
// Elements without a path serve the replay as placeholders.
using PathList = std::list<PathHandle>;

// Fills `working` with the last steps of the replayed trace. The start state is cloned, not taken.
// A transition that no step can take leaves the working list empty; with a `tried` list, that list
// then holds the steps from which it failed.
void replayTrace(pipeline::StageRegistry& configuration, const SymbolicState& start, Trace& trace,
                 PathList& working, PathList* tried);

// The first of the steps whose state satisfies the expression (the first one without an expression),
// or none.
PathHandle firstSatisfying(const PathList& steps, Expression* expression);

// The first last step of the replayed trace that satisfies the expression, or none: also when the
// trace cannot be replayed.
PathHandle generateTrace(pipeline::StageRegistry& configuration, const SymbolicState& start, Trace& trace,
                         Expression* expression);

#endif
