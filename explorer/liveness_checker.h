// The liveness checker: is there a maximal path from a state along which the path condition holds at
// every moment? E[] φ runs it with φ, A<> φ with its negation, and the leads-to checker with the
// negated right-hand side from every reached left-hand state.
//
// It is a depth-first search over the states where the path condition holds. Such a path is a cycle
// that some valuation can run around forever (found by the search path when a new state meets a
// state on it), or ends in a state with a deadlocked part or in one where time can pass without
// bound. The answer is a pair of trace indices sent to the next stage, (loop start, loop end) or the
// same index twice; that stage must stop the search through "verifier:STOP".
//
// Each new state, after delay and extrapolation, goes through a fan-out: the passed list (which drops
// states already fully explored) and the search path, the two detectors, and last the transition
// stage, which fills the waiting stack. A state enters the passed list only when it leaves the path,
// so a state on the path is never pruned by its own entry.
#ifndef KALVEX_EXPLORER_LIVENESS_CHECKER_H
#define KALVEX_EXPLORER_LIVENESS_CHECKER_H

#include <cstdint>
#include <memory>
#include <utility>

#include "explorer/dfs_stack.h"
#include "explorer/job_progress_filter.h"
#include "explorer/liveness_stages.h"
#include "explorer/passed_list.h"
#include "explorer/waiting_stack.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "foundation/pipeline/while.h"
#include "runtime/successor.h"

// Hands each new state of the search path to the transition stage. A transition stage that fails
// gives its state back to the pool, so the path then forgets it.
class PathStateFeed : public pipeline::AbstractFilter<Successor, SymbolicState> {
  public:
    explicit PathStateFeed(DFSStack& path) : path(path) {}
    bool put(Successor* successor) override;

  private:
    DFSStack& path;
};

class LivenessChecker : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>> {
  public:
    // Creates the members through the registry; Bug when the passed list, successor or transition
    // stage is missing.
    explicit LivenessChecker(pipeline::StageRegistry& registry);

    void setProperty(const char* key, void* value) override;
    // Wires the chain, then starts the members.
    void start() override;
    // Searches from the item's state, which the checker takes over.
    bool put(Successor* item) override;
    // Empties the search path, the waiting stack and the passed list; the members are not finished.
    void finish() override;

  private:
    void search();
    // The search path and the waiting stack are emptied, the path's states given back.
    void abandon();

    bool silent = false;
    bool stopped = false;
    bool hasTraceStore = false;
    WaitingStack* waiting;
    DFSStack* path;
    PassedList* passed;
    pipeline::Filter<SymbolicState, Successor>* transition;
    PathStateFeed* adapter;
    pipeline::Filter<Successor, Successor>* successor;
    pipeline::Filter<Successor, Successor>* traceStore;
    pipeline::Filter<Successor, Successor>* extrapolation;
    pipeline::Sink<Successor>* entry = nullptr;
    JobProgressFilter<Successor>* progress;
    DeadlockDetector* deadlock;
    UnboundednessDetector* unbounded;
    pipeline::While<Successor>* fanOut;
    pipeline::Filter<Successor, Successor>* activeDelay = nullptr;
    RestrictedDelayFilter* restrictedDelay;
    ConvexDelayFilter* convexDelay;
};

// The factory of the liveness checker (the model checker's E[] and A<> jobs).
pipeline::Connectable* createLivenessChecker(pipeline::StageRegistry& registry, const char* name);

#endif
