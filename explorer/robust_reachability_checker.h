// The robust reachability checker: is a goal reachable when clocks may drift by an arbitrarily small
// amount?
//
// It is a depth-first search of the zone graph with two additions: the extrapolation stages add,
// under drift, the region beyond the maximal constants to unbounded zones, and every cycle the search
// closes on its path is analysed by the search path, which may enlarge the closing state by the
// cycle's limit under drift; enlarged states wait in a second waiting stack and are explored again
// once the first is empty.
//
// Without a trace, the zones reachable without acceleration are first found breadth first and united
// per discrete state (robust_reachable_zones.h), and a zone a union covers is replaced by the union
// before the passed list; an enlarged state widens the unions again before the path takes it.
//
// Each new state, after delay, extrapolation and the passed list, enters the search path and goes
// through a fan-out: first its transitions are generated into the first waiting stack, then a copy
// is tested against the goal, and every copy that satisfies it goes to the checker's next stage,
// which stops the search through "verifier:STOP". A state enters the passed list only when it leaves
// the path.
#ifndef KALVEX_EXPLORER_ROBUST_REACHABILITY_CHECKER_H
#define KALVEX_EXPLORER_ROBUST_REACHABILITY_CHECKER_H

#include "explorer/passed_list.h"
#include "explorer/robust_dfs_stack.h"
#include "explorer/robust_reachable_zones.h"
#include "explorer/robust_waiting_stack.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "foundation/pipeline/while.h"
#include "runtime/successor.h"

// Passes a copy of each successor's state on (with the same transition and predicate) and leaves
// the successor itself untouched; it answers the copy's fate.
class StateDuplicator : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override;
};

// Hands each new state of the search path to the transition stage. A transition stage that fails
// gives its state back to the pool, so the path then forgets it.
class RobustPathFeed : public pipeline::AbstractFilter<Successor, SymbolicState> {
  public:
    explicit RobustPathFeed(RobustDFSStack& path) : path(path) {}
    bool put(Successor* successor) override;

  private:
    RobustDFSStack& path;
};

class RobustReachabilityChecker : public pipeline::CompoundFilter<Successor, Successor> {
  public:
    // Creates the members through the registry; Bug when the passed list, successor or transition
    // stage is missing.
    explicit RobustReachabilityChecker(pipeline::StageRegistry& registry);

    // "verifier:STOP" ends the search, a non-null "verifier:TRACESTORE" adds the trace stage; every
    // key goes to the members.
    void setProperty(const char* key, void* value) override;
    // Wires the chain, sets drift on the extrapolation stage and starts the members.
    void start() override;
    // Searches from the item's state, which the checker takes over.
    bool put(Successor* item) override;
    // Empties the search path, the waiting stacks and the passed list; the members are not finished.
    void finish() override;

  private:
    void search();
    // Widens the reachable unions breadth first from the state (owned by the call), which enters at
    // `from`: the start of the chain, or the unions themselves for a state already extrapolated.
    void reach(SymbolicState* state, pipeline::Sink<Successor>* from);
    // Widens the unions from the current item's state; false, with the state given back, when a
    // goal was met on the way.
    bool reachFromCurrent(pipeline::Sink<Successor>* from);
    // The search path and both waiting stacks are emptied, their states given back.
    void abandon();

    bool stopped = false;
    bool traceWanted = false;
    // The item being explored.
    Successor current;
    RWaitingStack* firstWaiting;
    RWaitingStack* secondWaiting;
    RobustDFSStack* path;
    PassedList* passed;
    pipeline::Filter<SymbolicState, Successor>* transition;
    RobustPathFeed* feed;
    pipeline::Filter<Successor, Successor>* successor;
    pipeline::Filter<Successor, Successor>* extrapolation;
    pipeline::Filter<Successor, Successor>* traceStore;
    pipeline::Filter<Successor, Successor>* delay;
    StateDuplicator* duplicator;
    pipeline::Filter<Successor, Successor>* query;
    pipeline::While<Successor>* fanOut;
    // The unions, used without a trace only (a widened zone holds valuations its own trace does
    // not lead to), and the stages that feed them.
    bool widening = false;
    ReachableZones* reachable;
    TransitionCollector* transitions;
    WidenToReachable* widen;
    // The last stage of the chain before the passed list.
    pipeline::Filter<Successor, Successor>* chainEnd = nullptr;
    // Where the initial state enters: the first stage after the trace stage.
    pipeline::Sink<Successor>* entry = nullptr;
};

// The factory of the robust reachability checker (the model checker's robust reachability and
// robust safety jobs).
pipeline::Connectable* createRobustReachabilityChecker(pipeline::StageRegistry& registry, const char* name);

#endif
