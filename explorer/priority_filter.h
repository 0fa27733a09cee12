// The priority stage: takes the copy stage's place in systems with channel or process priorities.
//
// It collects every transition of one source state and, at the end-of-state marker, decides which may
// fire and where. Transition a dominates b when a's channel (0 for an internal transition) is above
// b's, or, with neither channel above the other, when a's process priority is higher (a broadcast
// counts its sender's process, other transitions their highest process). A dominated transition may
// only fire where every transition dominating it is disabled by its clock guards, so with clocks it
// gets its own clone of the source narrowed to that part and the condition as predicate (which the
// liveness chains test again). Without clocks domination is decided once and for all.
//
// Under a partial channel order each transition is checked against all others. Under a total order
// the transitions are sorted into classes by (channel level, process priority), highest first, and
// walked class by class, each lower class confined to where all higher classes are disabled; the sort
// is stable, so runs are reproducible.
//
// The collected transitions are dropped at start and when an exception leaves the stage.
#ifndef KALVEX_EXPLORER_PRIORITY_FILTER_H
#define KALVEX_EXPLORER_PRIORITY_FILTER_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

class PriorityFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // "verifier:SYSTEM": the priorities and whether the channel order is total.
    void setProperty(const char* key, void* value) override;
    void start() override;
    // Always true. A transition is kept (its state is not touched); the end-of-state marker passes
    // the chosen transitions on, gives the source back when it is not passed on itself, and ends
    // with a null put.
    bool put(Successor* successor) override;

  private:
    struct Transition {
        // Interned.
        const Edge* const* edges;
        // The channel number of the first edge (0 for an internal edge).
        int32_t channel;
        uint32_t priority;
        bool broadcast;
    };

    bool dominates(const Transition& a, const Transition& b) const;
    bool channelAbove(int32_t a, int32_t b) const;
    // The clock condition under which the transition cannot fire.
    ExpressionHandle disabled(const Transition& transition) const;
    void collect(const Successor& successor);
    void releasePartialWithoutClocks(SymbolicState* source);
    void releasePartialWithClocks(SymbolicState* source);
    void releaseTotal(SymbolicState* source, bool withClocks);
    // Passes a clone of the source with the transition and predicate, unless the predicate leaves
    // nothing of the clone's zone.
    void passClone(SymbolicState* source, const Transition& transition, const ExpressionHandle& predicate);
    void pass(SymbolicState* state, const Transition& transition, const ExpressionHandle& predicate);

    SystemHandle system;
    bool partialOrder = true;
    // Per channel number (0 for internal transitions) the number of channels above it.
    std::vector<int32_t> channelLevel;
    std::vector<Transition> collectedTransitions;
};

pipeline::Connectable* createPriorityFilter(pipeline::StageRegistry& registry, const char* name);

#endif
