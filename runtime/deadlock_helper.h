// The enabled part of a symbolic state, one zone per transition: a small private search chain made of
// the configuration's transition, copy and successor stages.
//
// For every enabled transition the helper takes the successor the stages compute, steps its zone back
// over the transition into the source, and (where time may pass in the source) takes the past: the
// result is the part of the source's zone from which that transition can be taken, now or after a
// delay. Each such zone goes to the helper's sink; a sink that refuses one stops the examination.
// Transitions whose edges have no clock guard come first, since their zone covers the most.
#ifndef KALVEX_RUNTIME_DEADLOCK_HELPER_H
#define KALVEX_RUNTIME_DEADLOCK_HELPER_H

#include <vector>

#include "foundation/dbm/federation.h"
#include "foundation/pipeline/compound_filter.h"
#include "runtime/filter_configuration.h"
#include "runtime/successor.h"
#include "runtime/system.h"

class DeadlockHelper : public pipeline::CompoundFilter<SymbolicState, dbm::fed_t> {
  public:
    // Bug when the configuration has no transition or copy stage; the successor stage may be absent.
    explicit DeadlockHelper(pipeline::StageRegistry& configuration);

    // Also keeps the System handed over under the System key.
    void setProperty(const char* key, void* value) override;
    // The state is not changed. True when every transition was examined, false when the sink stopped
    // the examination.
    bool put(SymbolicState* state) override;

  private:
    bool recordTransition(Successor* successor);
    bool collectEnabledZone(Successor* successor);

    SystemHandle system;
    pipeline::Filter<SymbolicState, Successor>* transitionStage = nullptr;
    pipeline::Filter<Successor, Successor>* copyStage = nullptr;
    pipeline::Filter<Successor, Successor>* successorStage = nullptr;
    SymbolicState* source = nullptr;
    // Interned edge arrays, unguarded ones first; kept until the next put.
    std::vector<const Edge* const*> transitions;
    bool stop = false;
};

#endif
