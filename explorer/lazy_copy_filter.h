// The copy stage between the transition stage and the successor stage. The transition stage sends
// every transition of one source state with that same state; the successor stage changes the state
// it gets. So each transition but the last needs its own copy of the source, and the last may take
// the source itself: the stage holds one transition back until it sees the next one (which gets a
// clone) or the end-of-state marker (which gives the held one the source), then signals the end of
// the state to the stages behind it with a null put.
//
// The held transition is interned, since the transition stage rewrites its edge buffer. It is
// dropped at start and when an exception leaves the stage, so a reused chain never applies a
// transition of an earlier state.
#ifndef KALVEX_EXPLORER_LAZY_COPY_FILTER_H
#define KALVEX_EXPLORER_LAZY_COPY_FILTER_H

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"

class LazyCopyFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    LazyCopyFilter();

    void start() override;
    // Always true.
    bool put(Successor* successor) override;

  private:
    // The interned transition held back; the empty edge array when none is.
    const Edge* const* pending;
};

pipeline::Connectable* createLazyCopyFilter(pipeline::StageRegistry& registry, const char* name);

#endif
