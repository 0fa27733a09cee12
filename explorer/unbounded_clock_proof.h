// A proof that a clock grows without bound: a reachable cycle of the zone graph that a run can go
// round for ever, letting at least one time unit pass per round, without ever assigning the clock.
//
// The graph is built anew from the start state with the stages' extrapolation: its nodes are the
// extrapolated zones, told apart by equality (never by inclusion, under which a cycle may have no
// run), so it is finite and each of its infinite paths is taken by some run. Beside each transition it
// has the same transition from the part of the source where a clock z is at least 1; when the
// transition leaves z at 0, that edge is a tick: between two ticks of z, with z given no value but 0
// in between, a time unit passes. The extrapolation must keep the constant 1 of every clock for those
// edges, so the caller's bounds give each clock at least 1.
//
// Whether an edge assigns the queried clock y is read off the zone that the edge leaves before time
// passes: a clock given a value is a point or equal to another clock, while one that keeps a value
// beyond every bound stays unbounded above. So a cycle proves y unbounded where its every edge leaves
// y unbounded above and apart from every other clock and its ticks are in it. Each valuation of a node
// that a path of the graph reaches is reached by a run along that path, as the extrapolated zones
// hold only valuations alike in every constant they are compared with, the condition's among them:
// so where the cycle, or edges that keep y from it, lead to a node with some valuation satisfying the
// condition, runs that first go round the cycle as often as one likes reach the condition with y as
// large as one likes. Clock rates (a clock that stops) are not handled: no proof. A graph over the
// node limit gives no proof either.
#ifndef KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H
#define KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "explorer/extrapolation_filter.h"
#include "foundation/dbm/federation.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class UnboundedClockProof : public pipeline::Connectable {
  public:
    // Creates its transition, copy, successor, delay, canonize and extrapolation stages through the
    // registry; Bug when the transition, successor or delay stage is missing.
    explicit UnboundedClockProof(pipeline::StageRegistry& registry);
    ~UnboundedClockProof() override;

    void setProperty(const char* key, void* value) override;
    void start() override;

    // Of the clocks, those that some run from the start state lets grow without bound through states
    // where the condition (null: true) holds. None where the graph has more than `nodeLimit` nodes.
    // The start state is the caller's.
    std::set<int32_t> prove(const SymbolicState& start, const std::set<int32_t>& clocks,
                            Expression* condition, size_t nodeLimit);

  private:
    struct Arc {
        uint32_t from;
        uint32_t to;
        // Per queried clock (by its place in the set), whether the arc leaves it unassigned.
        uint64_t keeps;
        // Per clock, whether the arc gives it no value other than 0.
        uint64_t zeroOrKept;
        // The clock that the arc ticks, or 0.
        uint32_t tick;
    };
    // What the successor stage left of the state before time passes, then the finished successor.
    class Probe;
    class Collector;

    // The node of the state, which it takes over; nodes past the limit are not made (-1).
    int64_t nodeOf(SymbolicState* state);
    // Every successor of the node's zone restricted to clock z >= 1 (z 0: unrestricted), as arcs.
    void expand(uint32_t node, uint32_t z, const std::vector<int32_t>& clocks);
    // Where time can pass for ever from the node, the region past every bound that it then reaches
    // becomes a node of its own (when the extrapolation shows one).
    void addBeyondEveryBound(uint32_t node);
    bool satisfiesSomewhere(uint32_t node, Expression* condition) const;
    // Some cycle of arcs that keep the clock and give z no value but 0 ticks z, and arcs that keep the
    // clock lead from it to a node that meets the condition.
    bool provenWith(size_t place, uint32_t z, const std::vector<bool>& satisfying) const;
    void clear();

    pipeline::ConnectableCollection stages;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* canonize = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
    Probe* probe = nullptr;
    Collector* collector = nullptr;

    std::vector<SymbolicState*> nodes;
    std::unordered_map<uint64_t, std::vector<uint32_t>> nodesByHash;
    std::vector<Arc> arcs;
    // The nodes past every bound reached by letting time pass for ever.
    std::vector<uint32_t> beyondNodes;
    // The extrapolation stage, as it extrapolates a zone alone; null without one.
    Extrapolator* extrapolator = nullptr;
    size_t limit = 0;
    bool overLimit = false;
};

#endif
