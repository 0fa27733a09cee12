// The forward symbolic search: the passed/waiting loop over a chain of stages created by name.
//
// The chain a waiting state runs through is progress, transition, copy, successor, distance, sorting,
// trace store, delay, canonize, symmetry, extrapolation and the passed/waiting list, which stores every
// new successor and hands it to the goal stage (the query, or the supremum or infimum stage); the
// goal hands goal states to the stop sink behind this filter, which stops the search through
// "verifier:STOP". A list kept from an earlier search is first re-checked against the new goal. A
// sorting stage holds the successors of a state back until its expansion ends, which it learns from
// the observable stage at the head of the chain.
//
// An exception of a stage (an evaluation error) leaves the search as it is; a state the loop holds
// and that never entered the chain goes back to the pool, and the stages reset their per-search
// buffers at the next start, so the same chain serves the next query.
#ifndef KALVEX_EXPLORER_REACHABILITY_FILTER_H
#define KALVEX_EXPLORER_REACHABILITY_FILTER_H

#include "explorer/abstract_job.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/sup_inf_filters.h"
#include "explorer/trace_store.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/observable_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

class SortingFilter;

class ReachabilityFilter : public pipeline::CompoundFilter<Successor, Successor> {
  public:
    // Creates the member stages through the registry, which the trace check also uses.
    explicit ReachabilityFilter(pipeline::StageRegistry& registry);
    ~ReachabilityFilter() override;

    // Notes the keys the search itself needs, then hands every key to all members.
    void setProperty(const char* key, void* value) override;
    // Wires the chain, then starts the members.
    void start() override;
    // Runs the search from the initial successor; the outcome is in the stop sink.
    bool put(Successor* initial) override;

  private:
    void wire();
    // Offers every stored state of a kept list to the goal; false when the search ended there.
    bool recheckStoredStates(pipeline::Source<SymbolicStateReference*>& stored);
    // Takes a new state from the pool with the referenced stored state.
    SymbolicState* takeStored(SymbolicStateReference& reference, bool discardWhenNotKept);
    // Withdraws a reached state whose trace cannot be replayed, and lets the search go on.
    void checkTrace();
    void dumpReached(SymbolicState& state) const;

    pipeline::StageRegistry& configuration;
    SystemHandle system;
    ExpressionHandle expression;
    AbstractJob* job = nullptr;
    TraceStore* traceStore = nullptr;
    SymbolicState* reachedState = nullptr;
    bool silent = true;
    bool supMode = false;
    bool infMode = false;
    bool stopped = false;
    bool traceStoreWired = false;
    bool targetOrder = false;
    bool checkTraceWanted = false;

    pipeline::Sink<SymbolicState>* head = nullptr;
    pipeline::Filter<Successor, Successor>* canonize = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
    pipeline::Filter<SymbolicState, Successor>* expansion = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* query = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<SymbolicState, SymbolicState>* progress = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreStage = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* symmetry = nullptr;
    PassedWaitingList* passedWaiting = nullptr;
    pipeline::Filter<Successor, Successor>* distance = nullptr;
    SortingFilter* sorting = nullptr;
    // Made only with a sorting stage, which observes it.
    pipeline::ObservableFilter<SymbolicState>* observable = nullptr;
    ReachabilitySup* sup = nullptr;
    ReachabilityInf* inf = nullptr;
    // Where the initial state enters: the first stage from delay on.
    pipeline::Sink<Successor>* entry = nullptr;
};

// The factory of "reachability-filter".
pipeline::Connectable* createReachabilityFilter(pipeline::StageRegistry& registry, const char* name);

#endif
