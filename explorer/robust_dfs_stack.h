// The search path of the robust reachability check: the states of the current depth-first path,
// indexed by a hash of their discrete part, and the acceleration of the cycles the search closes.
//
// A new state covered by a state N on the path (same discrete part, zone included) closes a cycle.
// When time can pass on the cycle and every clock the cycle bounds from above is also reset on it,
// drift accumulates along the cycle: the zones the cycle keeps alive are computed backwards
// (stepping back around the cycle until stable) and then forwards through a private chain that
// extrapolates with drift, and the new state's zone is enlarged by what the forward pass gives for
// it. An enlarged state waits in the second waiting stack for a later exploration. Otherwise the
// covered state is explored again, so that the cycles through it that leave the cycle it closed are
// found too, but only once: a state covered by one on the path entered through the same transition
// only repeats a cycle the path already holds, and is dropped. A cycle that sets no clock carries no
// drift and cannot enlarge a zone, so it is not accelerated; a covered state all of whose cycles are
// such is dropped, as in the plain depth-first search, when time passes in its locations and no clock
// stops (or the model has no clock): the delays of the cycle can then be taken in the covering state,
// and every longer cycle through the dropped state is matched by one without it from the covering
// state.
#ifndef KALVEX_EXPLORER_ROBUST_DFS_STACK_H
#define KALVEX_EXPLORER_ROBUST_DFS_STACK_H

#include <cstdint>
#include <vector>

#include "explorer/passed_list.h"
#include "explorer/robust_reachable_zones.h"
#include "explorer/robust_waiting_stack.h"
#include "explorer/search_path.h"
#include "foundation/dbm/federation.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Ends the private chain of the acceleration: takes every state it receives, unites the zones of
// those discretely equal to the expected target and gives the states back. It accepts everything.
class DummySink : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override;

    // Starts a collection for states like the target.
    void expect(const SymbolicState& target);
    // Whether some state like the target arrived, and the union of their zones.
    bool hasReceived() const noexcept { return received; }
    const dbm::fed_t& getZone() const noexcept { return zone; }

  private:
    const SymbolicState* target = nullptr;
    bool received = false;
    dbm::fed_t zone;
};

class RobustDFSStack : public pipeline::CompoundFilter<Successor, Successor> {
  public:
    using Node = SearchPath::Node;

    // The lists belong to the checker. The private chain is made through the registry:
    // "successor-filter" (required), "delay-filter" and "extrapolation-filter".
    RobustDFSStack(PassedList& passed, RWaitingStack& secondWaiting, pipeline::StageRegistry& registry);
    RobustDFSStack(const RobustDFSStack&) = delete;
    RobustDFSStack& operator=(const RobustDFSStack&) = delete;
    ~RobustDFSStack() override;

    // Also takes "verifier:SYSTEM".
    void setProperty(const char* key, void* value) override;
    // Wires the private chain, with drift on its extrapolation, and starts it.
    void start() override;
    // Pushes the state and passes it on (answer true); an accelerated state goes to the second
    // waiting stack instead (true), and a state that repeats a cycle on the path, or is covered only
    // by cycles that set no clock, is given back (false).
    bool put(Successor* successor) override;

    // The stage that widens states to the reachable unions before they arrive here, or null.
    void setWidening(const WidenToReachable* stage) noexcept { widening = stage; }

    bool isEmpty() const noexcept { return path.isEmpty(); }
    SymbolicState* topState() const noexcept { return path.topState(); }
    // The top node leaves the path; its state is entered into the passed list and given back.
    void pop() { path.pop(); }
    // Every node leaves the path; the states are given back without entering the passed list.
    void clear() { path.clear(); }
    // The state was given back by a stage that failed while expanding it: the path forgets it.
    void disown(const SymbolicState* state) noexcept { path.disownTop(state); }

    // The cycle from N through the nodes above it and the step into the item's state: whether the
    // item's zone grew by the cycle's limit. The limit only narrows from the backward seed on, so the
    // computation stops as soon as what is left of it lies inside the zone or misses it.
    bool accelerateCycle(const Node& covering, const Successor& item);

  private:
    // One state of the cycle under acceleration and the transition into it.
    struct Record {
        SymbolicState* state;
        const Edge* const* transition;
        Expression* predicate;
        dbm::fed_t zone;
    };

    // Whether a step of the cycle from N through the item gives a clock a value; the closing step's
    // answer is kept in `closingSetsClock` (-1 until known), the others' in their nodes.
    bool cycleSetsClock(const Node& covering, const Successor& item, int8_t& closingSetsClock);
    bool stepSetsClock(SymbolicState& source, const Edge* const* transition);
    // Whether a covered state whose cycles set no clock may be dropped: the delays of those cycles
    // can be taken in the covering state instead, so the cycles through the state add nothing.
    bool delaysFitCoverer(SymbolicState& state) const;
    // Whether time passes somewhere on the cycle and every clock it bounds is reset on it.
    bool driftAccumulates(const Node& covering, const Successor& item);
    // Drops from `bounded` the clocks that some state of the cycle stops.
    void unboundStoppedClocks(const Node& covering, const Successor& item);
    // The clocks one step bounds from above and resets, into the two sets (sized here).
    void recordStep(SymbolicState& source, const Edge* const* transition, std::vector<uint32_t>& stepBounded,
                    std::vector<uint32_t>& stepReset);
    static void unite(std::vector<uint32_t>& bits, const std::vector<uint32_t>& more);
    // The zone of `later` stepped back over its transition into `earlier`'s state, after any delay
    // in the later state.
    dbm::fed_t stepBackInto(SymbolicState& earlier, const Record& later);
    // Both narrow the records until stable; false as soon as the limit can no longer enlarge the
    // closing state.
    bool backwardFixpoint();
    bool forwardFixpoint();
    // Whether the limit, as far as it is narrowed, may still enlarge the closing state's zone: it
    // meets the zone and is not inside it.
    bool mayEnlarge() const;
    // The limit is carried round the cycle into itself, so it lies inside the image of every
    // valuation through the cycle's last steps: those few steps alone often show that it cannot
    // enlarge the zone, before the whole cycle is stepped through.
    static constexpr int lastSteps = 2;
    bool lastStepsMayEnlarge(const Node& covering, const Successor& item, const dbm::fed_t& seed);
    // The target's zone narrowed by the image of the source's zone; false when nothing remains.
    // `wasIncluded` (whether the target lay inside the image already) is worked out only on request.
    bool stepForward(const Record& source, Record& target, bool testInclusion, bool& wasIncluded);

    pipeline::Filter<Successor, Successor>* successor;
    pipeline::Filter<Successor, Successor>* delay;
    pipeline::Filter<Successor, Successor>* extrapolation;
    DummySink* sink;
    SearchPath path;
    System* system = nullptr;
    RWaitingStack& secondWaiting;
    const WidenToReachable* widening = nullptr;
    // Reused between calls, so that acceleration allocates nothing once warm.
    std::vector<Record> records;
    std::vector<uint32_t> bounded;
    std::vector<uint32_t> reset;
    // The closing step's sets, recorded once per new state.
    bool closingRecorded = false;
    std::vector<uint32_t> closingBounded;
    std::vector<uint32_t> closingReset;
    std::vector<int32_t> intBuffer;
    std::vector<int32_t> metaBuffer;
};

#endif
