// A proof that a clock grows without bound: a reachable cycle of zones that a run can go round as
// often as it likes, letting at least one time unit pass per round, without ever assigning the clock.
//
// First a search from the start state, with the stages' extrapolation and zones merged by inclusion,
// keeps the largest zones reached. From these the proof builds a graph of the transitions that leave
// a queried clock unassigned, with the same extrapolation; an arc leads to a node whose zone lies
// inside the successor, never to a larger one (under which a cycle may have no run), so round after
// round of a cycle is taken by runs from the reachable valuations. Arcs lead to every node inside the
// successor, and the successor is a node too where those leave part of it out: each step of a run
// goes on from a node, so a cycle of runs whose zones grow round after round, which a node of the
// first rounds lies inside, still has a cycle in the graph. Beside each transition the graph has the
// same transition from the part of the source where a clock z is at least 1 in the zones' unit; when
// the transition leaves z at 0, that arc is a tick: between two ticks of z, with z given no value but
// 0 in between, a unit passes. The extrapolation must keep the constant 1 of every clock for those
// arcs, so the caller's bounds give each clock at least 1. In a finer unit (halves) a cycle whose
// resets all come before a clock reaches a whole unit ticks too, at the price of a larger graph.
//
// Which clocks an arc assigns is learnt by running the transition's updates on the source's
// variables. A cycle proves a clock unbounded where none of its arcs assigns the clock, its ticks are
// in it and it leads to a node that satisfies the condition in some valuation: each valuation of a
// node is reached by runs along every path to it, the condition's constants being among the bounds.
//
// A node where every clock lies beyond every bound and time can pass for ever (no committed or urgent
// location, no urgent synchronisation, no invariant bounding a clock) counts as such a cycle: a run
// that reaches a valuation of it may first wait as long as it likes, then take the same edges with the
// same delays as from that valuation along a path of arcs. The clocks the path resets take the same
// values; the others have grown by the wait, beyond every bound already, and so has their difference
// with a reset clock. The bounds (of differences too) being at least the model's and the condition's
// constants, the guards, the invariants and the condition at the end hold as before, and the clock,
// which the arcs leave unassigned, has grown by the wait. Widening makes such nodes of the zones where
// time passes for ever.
//
// Linking a successor to every node inside it makes many arcs and, where they leave part of it out,
// nodes that start copies of the graph. So where the search or the full widened graph is cut short by
// its limit, a sparse graph is built too, widened: a successor leads to an equal node, else is a node
// of its own, and a tick leads to an equal node alone. Each of its arcs is an arc of the full graph
// (an equal node lies inside the successor), so its cycles prove as well; its size stays near the
// widened zone graph's. It holds the cycle where a process loops with resets while others wait for
// ever, which the full graph may not reach before its limit.
//
// Clock rates (a clock that stops) are not handled: no proof. The graph holds at most a few nodes per
// zone of the search; past that it stops growing, and only the cycles it has count.
#ifndef KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H
#define KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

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
    // where the condition (null: true) holds. The start state is the caller's; `largestConstant`
    // (in model units) is at least every bound of the extrapolation. The search makes at most
    // `searchLimit` zones; both it and the graph may grow `growth` times as large (a finer time unit
    // tells more zones apart). The graphs compare at most `comparisons` pairs of zones in all, and
    // stop growing past that as past their limit.
    std::set<int32_t> prove(const SymbolicState& start, const std::set<int32_t>& clocks,
                            Expression* condition, int32_t largestConstant, size_t searchLimit, size_t growth,
                            size_t comparisons = SIZE_MAX);

  private:
    struct Arc {
        uint32_t from;
        uint32_t to;
        // Per clock, whether the arc gives it no value other than 0.
        uint64_t zeroOrKept;
        // The clock that the arc ticks, or 0.
        uint32_t tick;
    };
    // What a transition's updates do to a clock: nothing, give it 0 alone, or any other value.
    enum Effect : uint8_t { kept, zero, assigned };
    class EffectRecorder;
    class Collector;

    static uint64_t discreteHash(const SymbolicState& state);
    // Narrows every clock that the zone leaves unbounded above to the values beyond every bound,
    // where the extrapolation forgets it: zones that differ only in how far such clocks have run
    // become one node. False where nothing is left.
    bool widen(SymbolicState& state) const;
    // Makes the state a node, which takes it over, unless in the search a stored zone includes it
    // (its own zone dropping the stored zones it includes) or in the graph the nodes inside it cover
    // it; those nodes are left in `inside`. The node made, or -1 (none past the limit).
    int64_t nodeOf(SymbolicState* state);
    // Per clock, what the edges' updates do to it when taken from the node.
    const std::vector<Effect>& effectsOf(uint32_t node, const Edge* const* edges);
    // Every successor of the node's zone restricted to clock z >= 1 (z 0: unrestricted): nodes in
    // the search, arcs in the graph.
    void expand(uint32_t node, uint32_t z);
    bool satisfiesSomewhere(uint32_t node, Expression* condition) const;
    // Builds the graph of the arcs that leave the clock unassigned from the zones of the search,
    // widened or not, and looks for a proving cycle in it. The sparse graph (`equalOnly`) links a
    // successor to an equal node alone and makes no node of a tick's successor.
    bool proveWith(int32_t clock, Expression* condition, bool widened, bool equalOnly);
    // The zone leaves every clock unbounded above.
    bool unboundedAbove(const SymbolicState& state) const;
    // The state lies beyond every bound in every clock, and time can pass in it for ever.
    bool divergesBeyondBounds(const SymbolicState& state) const;
    // Per node, whether arcs lead from it to a satisfying node (itself included).
    std::vector<bool> leadingTo(const std::vector<bool>& satisfying) const;
    // Some cycle of arcs that give z no value but 0 ticks z and holds a node leading to a node where
    // the condition holds in some valuation.
    bool ticksOnCycle(uint32_t z, const std::vector<bool>& leadsToSatisfying) const;
    void clearGraph();
    void clear();

    pipeline::ConnectableCollection stages;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* canonize = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
    Collector* collector = nullptr;

    // The graph has at most this many nodes per zone the search kept, and this many more.
    static constexpr size_t nodesPerSearchedZone = 4;
    static constexpr size_t extraNodes = 1024;
    // The first look for a proving cycle comes after this many nodes are expanded.
    static constexpr size_t firstCheck = 64;

    // The largest zones of the search.
    std::vector<SymbolicState*> seeds;
    std::vector<SymbolicState*> nodes;
    // In the search, whether no larger zone replaced the node's.
    std::vector<bool> live;
    // Per hash of a discrete state, the nodes grouped by discrete state (a hash may stand for several).
    std::unordered_map<uint64_t, std::vector<std::vector<uint32_t>>> nodesByHash;
    const std::vector<uint32_t> noNodes;
    std::vector<Arc> arcs;
    // In the graph, the nodes inside the state last given to nodeOf.
    std::vector<uint32_t> inside;
    std::vector<Effect> effects;
    std::vector<int32_t> intScratch;
    std::vector<int32_t> metaScratch;
    // Every bound of the extrapolation lies at or below it (zone unit).
    int32_t beyondBound = 0;
    size_t limit = 0;
    size_t graphGrowth = 1;
    size_t comparisonLimit = SIZE_MAX;
    size_t compared = 0;
    // Building the graph (after the search).
    bool linking = false;
    bool widening = false;
    // The sparse graph: arcs to equal nodes alone, and no node made by a tick.
    bool equalOnly = false;
    bool overLimit = false;
};

#endif
