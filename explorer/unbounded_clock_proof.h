// Whether a clock grows without bound through the reachable states where a condition holds.
//
// It does exactly where the zone graph has a reachable cycle that assigns the clock on none of its
// arcs (x = x assigns nothing), lets time pass for ever, and leads to a state of the condition along arcs
// that do not assign the clock either: going round the cycle n times and then on to the condition, the clock
// has grown by the time of n rounds. That is the emptiness check of timed Büchi automata over non-Zeno runs,
// on the arcs that leave the clock unassigned. Time passing is observed by one clock t more, with a tick: a
// step where t >= 1 that resets t, so a cycle holding a tick lets a time unit pass every round.
//
// The zones are extrapolated by the largest constant of each clock (t's is 1) and a node is one zone:
// a finite graph whose zones hold valuations region-equivalent to reachable ones, and each region of a
// successor comes from a region of its source, so going backwards round a cycle of the graph gives a
// cycle of regions, one of runs; every cycle of runs lies in the graph. The test is exact. As in the
// searches, clocks that no location reads again before a reset are freed: runs never tell them apart.
//
// The tick clock multiplies the zones, so the graph with it is kept to where a cycle may lie. A first
// graph without t gives the strongly connected components of the arcs that leave the clock unassigned,
// among the nodes that lead to the condition; a node that bounds a clock its component never assigns (by
// its zone or its locations' invariants, which every run keeps) lies on no cycle letting time pass (the
// clock would grow past the bound), so it is dropped and the components made again, until none is. The
// graph with t starts from every node left, with t free, and keeps only the successors that meet one: a
// run round such a cycle stays inside them. From a node of each component with a tick the condition is
// then searched without t. Waiting for ever in a zone where time passes for ever needs no tick: once
// every clock is beyond its constant the valuations are all alike, and the condition is searched from
// there.
//
// Each cycle found in a part of the first graph is one of runs too, so the test runs each time that
// graph doubles, and a proof often comes long before the graph is whole.
//
// A copy `y = x` is no reset of y: y takes x's value. So the value is followed from clock to clock,
// among the clocks whose values copies may carry into the tested one: the graphs' cycles and paths
// are those of pairs of a node and the clock holding the value there, along arcs that copy it on or
// leave it unassigned. Round a cycle the value may move between clocks (`z = x, x = y, y = z`).
//
// Where clocks have rates (a clock that stops), t runs at the rate of the clock holding the value, so
// a tick is a unit of its growth; round a cycle the value is then followed on one clock at a time.
// Stopwatch zones hold every run and more: without a ticking cycle the clock is bounded, and a cycle
// may be one of no run. A stopped clock may stay below a bound while time passes, so a node is dropped
// for a bound only on a clock that no node of its component stops, and a wait counts as a cycle of
// ticks, not beyond every constant.
// Spawned processes (which add clocks) are beyond the test: it does not apply where a run spawns one.
// A dynamic template never spawned leaves an ordinary network.
#ifndef KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H
#define KALVEX_EXPLORER_UNBOUNDED_CLOCK_PROOF_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/extrapolation_filter.h"
#include "explorer/statistics.h"
#include "foundation/dbm/dbm.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// While it builds its graphs the test offers the statistic "Load": the nodes of the graph being built
// that wait to be expanded, as a search's list offers its waiting states.
class UnboundedClockProof : public pipeline::Connectable, public AbstractStatisticsProvider {
  public:
    // Creates its transition, copy, successor, delay and canonize stages and the extrapolation by
    // maximal constants through the registry; Bug when one of the first four or the last is missing.
    explicit UnboundedClockProof(pipeline::StageRegistry& registry);
    ~UnboundedClockProof() override;

    void setProperty(const char* key, void* value) override;
    void start() override;
    // Bug for any id but that of "Load".
    int32_t getStatistic(int32_t id) override;

    // A clock to test, and where the queried expression may denote several clocks (an array element
    // by a variable index), the expression that tells which one it denotes in a state; null where it
    // denotes this clock alone.
    struct TestedClock {
        int32_t clock;
        Expression* denotation;
    };
    // Per tested clock, whether some run from the start state (the caller's) lets it grow without
    // bound through states where the condition (null: true) holds and the expression denotes it.
    // None where the test does not apply: a run spawns a process. The
    // extrapolation takes the constants of the model and of the bounds given as
    // "verifier:EXPRESSION_INFO".
    std::optional<std::vector<bool>> prove(const SymbolicState& start, const std::vector<TestedClock>& tested,
                                           Expression* condition);

  private:
    struct Arc {
        uint32_t from;
        uint32_t to;
        // Per tested clock (bit i for the i-th), whether the arc assigns it.
        uint64_t assigned;
        // Per clock below 64 (bit c for clock c), whether the arc assigns it.
        uint64_t clocks;
        // The entry of the copy table: the tested clocks assigned that hold the value a clock had.
        uint32_t copies;
        bool tick;
    };
    // A tested clock and the clocks whose values may become its own (its carriers): tested clocks
    // `first` to `first + width`, the tested one first, and where the query may denote other clocks,
    // the expression that tells which. A pair is a node and a carrier: node * width + carrier, the
    // value that carrier holds at the node.
    struct Entry {
        uint32_t first;
        uint32_t width;
        Expression* denotation;
    };
    // Arcs by pair in one array: the arcs of pair p are targets[offsets[p]] up to
    // targets[offsets[p + 1]].
    struct Adjacency {
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> targets;
    };
    // One graph of zones: nodes are zones of a discrete state (distinct in the graph with the tick
    // clock, none inside another when made elsewhere), arcs the steps between them.
    struct Graph {
        std::vector<SymbolicState*> nodes;
        // The nodes by discrete state (and zone hash, in the graph with the tick clock): a chained
        // hash table (a power of two of buckets) of each state's first node, per node its state's
        // hash, and per first node the next one in its bucket and the newest node listed of its
        // state. Per node, the next older one listed of its state: a node that a later one covers
        // leaves the list.
        std::vector<uint32_t> buckets;
        std::vector<uint32_t> firstNodes;
        std::vector<uint64_t> hashes;
        std::vector<uint32_t> nextInBucket;
        std::vector<uint32_t> newestListed;
        std::vector<uint32_t> olderListed;
        // Per node, the node that covered it before it was expanded (it then has one arc, to that
        // node), or none.
        std::vector<uint32_t> coveredBy;
        std::vector<Arc> arcs;
    };
    class EffectRecorder;
    class Collector;

    static uint64_t discreteHash(const SymbolicState& state);
    // In the graph with the tick clock: the state's zone meets a node that may lie on a cycle.
    bool meetsCycleNode(const SymbolicState& state) const;
    // By the maximal constants, each difference constraint's sides kept apart.
    void extrapolate(SymbolicState& state, dbm::fed_t& zone) const;
    // The node of the state's zone, made from the state unless an equal one exists (then released).
    uint32_t nodeOf(SymbolicState* state);
    // The tested clocks (`assigned`) and the clocks below 64 (`clocks`) that the edges' updates
    // assign when taken from the node.
    void recordAssignments(uint32_t node, const Edge* const* edges, Arc& arc);
    // Every successor of the node, and with the tick clock the tick's: arcs and nodes of the graph.
    void expand(uint32_t node);
    // Expands nodes, depth first, until every one is, or until `found` holds of the graph, checked as
    // it doubles.
    template <typename Found>
    bool explore(Found found);
    bool satisfiesSomewhere(const SymbolicState& state, Expression* condition) const;
    // The clock and, after it, the clocks that may be copied into it, at most 64.
    static std::vector<int32_t> carriersOf(const System& system, int32_t clock);
    // Whether the queried expression of the entry denotes its clock in the state.
    bool denotesTested(const SymbolicState& state, const Entry& entry) const;
    // The state with every clock of its zone beyond its constant; null where that leaves nothing.
    SymbolicState* beyondBounds(const SymbolicState& state) const;
    // The carrier (index into the entry's clocks) whose value before the arc carrier `after` holds
    // after it; -1 for a value the arc sets.
    int32_t carrierBefore(const Arc& arc, const Entry& entry, uint32_t after) const;
    // Whether the arc carries a value from a carrier followed in the graph being built to one
    // followed (every arc where none is).
    bool carriesOn(const Arc& arc) const;
    // Calls visit(arc, from, to) for each arc between pairs: the arc carries the value of the pair
    // `from` to the pair `to`.
    template <typename Visit>
    void forEachPairArc(const Graph& which, const Entry& entry, Visit visit) const;
    // Those arcs by pair (or reversed), between `kept` pairs only where given.
    Adjacency pairArcs(const Graph& which, const Entry& entry, bool reversed,
                       const std::vector<bool>* kept) const;
    // Per pair, whether the arcs carry the value from it to a goal pair: the queried clock's at a
    // node where the condition holds in some valuation and the query denotes the entry's clock;
    // `satisfying` caches the condition per node.
    std::vector<bool> leadingTo(const Graph& graph, const Entry& entry, std::vector<bool>& satisfying,
                                Expression* condition) const;
    // Per pair, its strongly connected component over the pairs' arcs (between `kept` pairs only,
    // where given); the count of components in `components`.
    std::vector<uint32_t> componentsOf(const Graph& graph, const Entry& entry, uint32_t& components,
                                       const std::vector<bool>* kept) const;
    // The clocks below 64 (bit c for clock c) that the state bounds above, by its zone or by its
    // locations' invariants.
    static uint64_t boundedClocks(const SymbolicState& state);
    // The clocks below 64 (bit c for clock c) that the state's locations stop.
    static uint64_t stoppedClocks(const SymbolicState& state);
    // The pairs of the first graph that may lie on a cycle letting time pass: those of components,
    // over the pairs that lead to the condition, that hold an arc, each pair dropped where its node
    // bounds (`bounded`, per node) a clock that its component never assigns, nor stops in a node
    // (`stopped`, per node, where clocks have rates): time passing for ever would carry the clock past
    // the bound. The components are then made again. With `waits` (where clocks have rates), the
    // nodes where time may pass for ever count as cycles.
    std::vector<bool> cycleNodes(const Entry& entry, const std::vector<bool>& leads,
                                 const std::vector<uint64_t>& bounded, const std::vector<uint64_t>* stopped,
                                 const std::vector<bool>* waits) const;
    // Builds the graph with the tick clock from the nodes of those pairs, with t free, keeping the
    // successors that meet one of them, and looks for a ticking cycle of pairs from which the value
    // is carried to a goal. With rates, once per carrier followed alone.
    bool ticksOnCycle(const std::vector<bool>& mayCycle, const Entry& entry, Expression* condition);
    // The same, following the value on one carrier, or on all of them (-1).
    bool ticksOnCycle(const std::vector<bool>& mayCycle, const Entry& entry, int32_t carrier,
                      Expression* condition);
    // Whether the arcs carry the value from the states (taken over), each with the carrier holding
    // it, to a goal.
    bool reachedFrom(const std::vector<std::pair<SymbolicState*, uint32_t>>& starts, const Entry& entry,
                     Expression* condition);
    // Makes the start state the first node of the first graph.
    void startGraph(const SymbolicState& start);
    // Per entry, whether the first graph, built coarser, by the lower and upper bounds of the
    // current locations, has a zone where time passes for ever or a node that may lie on a cycle,
    // leading to the condition.
    std::vector<bool> mayGrow(const SymbolicState& start, Expression* condition);
    // Per clock of `tested` (at most 64 with the clocks copied into them), whether it grows without
    // bound.
    std::vector<bool> proveGroup(const SymbolicState& start, const std::vector<TestedClock>& tested,
                                 Expression* condition);
    void clear(Graph& graph);
    // Every graph emptied and the graph being built the first one again.
    void resetGraphs();

    pipeline::ConnectableCollection stages;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* canonize = nullptr;
    ExtrapolationFilter* extrapolation = nullptr;
    Collector* collector = nullptr;
    // Told of every node expanded, for progress reports unless silent (not counted: the job outlives
    // the test).
    AbstractJob* job = nullptr;
    bool silent = true;

    // The graph being built: the first one, the one with the tick clock, or one searching for the
    // condition.
    Graph plain;
    Graph ticking;
    Graph reach;
    Graph* graph = &plain;
    // The carriers of every entry, one bit of an arc's `assigned` each, and the entries.
    std::vector<int32_t> testedClocks;
    std::vector<Entry> entries;
    // Some clock of the model has a rate: clocks may stop.
    bool rates = false;
    // Whether some queried clock is copied into; then the copies of each arc among the tested clocks,
    // as lists of (target, source) kept once each, the first one empty.
    bool copying = false;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> copyTable;
    std::map<std::vector<std::pair<int32_t, int32_t>>, uint32_t> copyIndex;
    // The zones' dimension without the tick clock: a larger one holds a spawned process.
    uint32_t staticDimension = 0;
    // The entry whose value the graph being built follows, and its carriers followed (bit k for the
    // k-th): arcs that carry it from none of them to one are left out. No entry: every arc is kept.
    const Entry* followed = nullptr;
    uint64_t followedCarriers = 0;
    // The tick clock's index, 0 in the graph without it.
    uint32_t tickClock = 0;
    // Maximal constants per clock of the zones being built (the tick clock's is 1).
    std::vector<int32_t> maxBounds;
    // The extrapolation of the coarse first graph: lower and upper bounds of the current locations;
    // `coarseReady` where it serves (no difference constraint), `coarse` while that graph is built.
    std::unique_ptr<pipeline::Connectable> coarseStage;
    Extrapolator* coarseExtrapolation = nullptr;
    bool coarseReady = false;
    bool coarse = false;
    // In a graph built breadth first, the nodes from this one on are not expanded yet.
    uint32_t expandedUpTo = 0;
    // The nodes of the graph being explored that wait to be expanded; 0 between explorations.
    size_t waitingNodes = 0;
    std::vector<dbm::ClockConstraint> differences;
    // Per node of the first graph that may lie on a cycle, its zone with the tick clock free, and those
    // nodes by discrete state.
    std::vector<dbm::fed_t> withTick;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cycleZones;
    // The nodes that the zone being looked up covers.
    std::vector<uint32_t> covered;
    std::vector<int32_t> intScratch;
    std::vector<int32_t> metaScratch;
};

#endif
