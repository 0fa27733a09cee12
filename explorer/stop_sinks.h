// The sinks that end the checkers' chains and keep what the check needs: a reached state, a pair of
// trace indices or a boolean outcome.
//
// Where the search must end early, a sink asks the running chain to stop through "verifier:STOP" on
// the stage it was given (the search pipeline or checker), which also learns the kept goal state
// through "verifier:REACHEDSTATE". A sink owns the state it keeps and gives it back to the pool when
// it replaces it, drops it or dies.
#ifndef KALVEX_EXPLORER_STOP_SINKS_H
#define KALVEX_EXPLORER_STOP_SINKS_H

#include <cstdint>
#include <utility>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Keeps the latest goal state and stops the search at the first one.
class StopSink : public pipeline::Sink<Successor> {
  public:
    // The pipeline is not owned; the cost function may be null.
    StopSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction);
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;
    ~StopSink() override;

    // A null successor gives up the kept state (answer false); any other is kept in place of the
    // previous one, and the pipeline is told to stop.
    bool put(Successor* successor) override;

    // The kept goal state (still owned by the sink), or null.
    SymbolicState* getReached() const noexcept { return reached; }
    // Hands the kept goal state (or null) over to the caller; the sink keeps none after.
    SymbolicState* takeReached() noexcept { return std::exchange(reached, nullptr); }
    int32_t getCost() const noexcept { return cost; }

  protected:
    void keep(SymbolicState* state);

    SymbolicState* reached = nullptr;
    int32_t cost = 0;
    pipeline::Connectable& pipeline;
    SymbolicState::CostFunction costFunction;
};

// Branch and bound for the shortest or fastest trace: keeps the cheapest goal state, announces it with
// "verifier:REACHEDSTATE" and every improved bound with "verifier:MINCOST" (the lists prune states that
// cannot beat it); it never stops the search. Giving the state up lifts the bound.
class MinCostSink : public StopSink {
  public:
    static constexpr int32_t noCost = SymbolicState::noCost;

    // Announces the initial bound at once; the cost function must be set.
    MinCostSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction);
    // Starts from a goal state that an earlier search reached, which it keeps: its cost is the first
    // bound, so only cheaper goals replace it.
    MinCostSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction,
                SymbolicState* found);

    bool put(Successor* successor) override;
};

// Keeps the pair of trace indices that a liveness check reports (loop start and loop end) and stops
// the checker; a later pair replaces an earlier one.
class TraceStopSink : public pipeline::Sink<std::pair<int32_t, int32_t>> {
  public:
    explicit TraceStopSink(pipeline::Connectable& pipeline) : pipeline(pipeline) {}

    bool put(std::pair<int32_t, int32_t>* pair) override;

    bool isFound() const noexcept { return found; }
    int32_t getTraceStart() const noexcept { return traceStart; }
    int32_t getTraceEnd() const noexcept { return traceEnd; }

  private:
    int32_t traceStart = -1;
    int32_t traceEnd = -1;
    pipeline::Connectable& pipeline;
    bool found = false;
};

// The outcome of a statistical checker; false until a true outcome arrives.
class SimpleStop : public pipeline::Sink<bool> {
  public:
    // Stores and answers the value; no value counts as false.
    bool put(bool* value) override;

    bool getOutcome() const noexcept { return outcome; }
    void setOutcome(bool value) noexcept { outcome = value; }

  private:
    bool outcome = false;
};

#endif
