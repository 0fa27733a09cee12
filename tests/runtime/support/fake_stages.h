// Small stand-ins for the transition, copy and successor stages of a search, doing what a chain
// relies on and nothing more: single-edge transitions only (no synchronisation), no priorities.
//
// `registerFakeStages` enters them into a configuration under the standard stage names. The
// successor stage lists the transitions it was given, for tests that check which were examined.
#ifndef KALVEX_TESTS_RUNTIME_SUPPORT_FAKE_STAGES_H
#define KALVEX_TESTS_RUNTIME_SUPPORT_FAKE_STAGES_H

#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/filter_configuration.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// One Successor per edge that leaves a current location and whose discrete guard holds, each
// carrying the given state itself.
class FakeTransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor> {
  public:
    bool put(SymbolicState* state) override;
};

// Holds back the last transition: a new transition first sends the held one on with a clone of the
// new item's state; an empty transition sends the held one on with its own state and then a null
// item, or has its state released when nothing is held.
class FakeCopyFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* item) override;

  private:
    const Edge* const* held = nullptr;
    ExpressionHandle heldPredicate;
};

// Accepts a null item; otherwise applies the clock guard of every edge, releasing the state at the
// first that fails (false), then the updates and the edges' targets, and sends the item on.
class FakeSuccessorFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* item) override;

    // The first edge of every transition given to any successor stage, in order.
    static std::vector<const Edge*> examined;
};

// "transition-filter", "copy-filter" and, unless left out, "successor-filter".
void registerFakeStages(FilterConfiguration& configuration, bool withSuccessorStage = true);

#endif
