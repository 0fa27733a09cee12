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
// With "verifier:CHECKTRACE" (the convex-hull list) a goal counts only once its trace replays from the
// start. One that does not is given up, the discrete states along its trace are marked for exact
// storage and the search starts again from an empty list: each failed check refines for good, and
// there are finitely many discrete states. Where nothing new can be marked, the goal is given up
// undecided ("verifier:UNDECIDED") and the search goes on.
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
    // What the trace check made of the goal state that the stop sink kept.
    enum class TraceCheck {
        // No goal was kept, or its trace replays: the search ends as it is.
        stands,
        // The goal was given up and the search goes on.
        withdrawn,
        // The goal was given up and discrete states are kept exactly from now on: the search starts
        // again from an empty list.
        refined,
    };
    // How the re-check of a kept list ended.
    enum class Recheck { goOn, ended, refined };

    void wire();
    // The search after the initial successor's store flag is set; `start` is the initial state, kept
    // when traces are checked.
    void search(Successor* initial, const SymbolicState* start);
    // Offers every stored state of a kept list to the goal.
    Recheck recheckStoredStates(pipeline::Source<SymbolicStateReference*>& stored,
                                const SymbolicState* start);
    // Takes a new state from the pool with the referenced stored state.
    SymbolicState* takeStored(SymbolicStateReference& reference, bool discardWhenNotKept);
    // Replays the kept goal's trace from the start state. A trace that does not replay gives the goal
    // up and marks the discrete states along it, up to the transition that failed, for exact storage;
    // when all of them were marked already, the search cannot refine and the answer stays undecided.
    TraceCheck checkTrace(const SymbolicState& start);
    // Clears the list, which keeps its marks, for a refined search; nothing is undecided in it yet.
    void forgetSearch();
    // A refined search: clears the list and puts the initial state again.
    void startAgain(const Successor& initial, const SymbolicState& start);
    void dumpReached(SymbolicState& state) const;

    pipeline::StageRegistry& configuration;
    SystemHandle system;
    ExpressionHandle expression;
    AbstractJob* job = nullptr;
    TraceStore* traceStore = nullptr;
    SymbolicState* reachedState = nullptr;
    // The driver's flag for an answer that the trace check left open, or null.
    bool* undecided = nullptr;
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
