// The zones the robust search reaches before it accelerates anything, found breadth first: per
// discrete state, the union of every zone reached there.
//
// A depth-first search of zones meets small zones first and unfolds each of them before the larger
// zones that cover them arrive, which makes it explore many times more states than a breadth-first
// search. Every valuation of such a union is reachable, so the search path may take the union in
// place of any zone of that discrete state inside it: it then meets each discrete state with one
// zone, cycles close on equal states at once, and the limit of each cycle is tested against all
// that is known reachable there. The unions only grow: an enlarged state is explored breadth first
// too before the search path takes it.
//
// During a pass each union is a list of DBMs, each tagged with the serial of the state that brought
// it: a new DBM inside one of them is known, and those inside a new one leave the list. Only at the
// end of the pass is the list merged into the union's zone. As in the plain breadth-first list, a
// state whose DBM swallows that of a state already expanded (the one being expanded included) shows
// the search went on from a zone too small: when that state still has successors waiting, is no
// deeper than the new one, or is an ancestor of it, the new state is expanded next instead of at the
// back of the queue, so that a zone growing at every round of a cycle is not expanded again at every
// step of every interleaving.
#ifndef KALVEX_EXPLORER_ROBUST_REACHABLE_ZONES_H
#define KALVEX_EXPLORER_ROBUST_REACHABLE_ZONES_H

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "foundation/dbm/matrix_handle.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class ReachableZones : public pipeline::Sink<Successor> {
  public:
    ReachableZones() = default;
    ReachableZones(const ReachableZones&) = delete;
    ReachableZones& operator=(const ReachableZones&) = delete;
    ~ReachableZones() override { clear(); }

    // Takes the successor's state: one whose zone lies inside the union of its discrete state is
    // given back; any other widens the union, waits to be expanded (ahead of the others when it
    // swallowed a zone expanded too early, at the back otherwise) and is shown to the goal test.
    // Accepts everything.
    bool put(Successor* successor) override;
    // The next state to expand, which the caller then owns, with only its DBMs that are still in
    // the union; null when none waits.
    SymbolicState* takeWaiting();
    // The state holding the union of the zones reached in the state's discrete state, or null. Its
    // zone lags behind during a pass: endPass brings it up to date.
    const SymbolicState* find(const SymbolicState& state);
    // Ends a pass: the states still waiting (where a goal stopped it) are given back, every union
    // that grew is written into its state's zone and merged, so that the zones taken from it stay
    // short lists, and the serials start again.
    void endPass();
    // Every union and every waiting state is given back.
    void clear() noexcept;

    // Sees each state that widens a union (and must leave it untouched): every valuation the unions
    // hold is reachable, so a goal met there is met by the search.
    pipeline::Sink<Successor>* goalTest = nullptr;

  private:
    // A DBM of a union and the serial of the state that brought it in this pass (0: an earlier pass).
    struct Piece {
        dbm::matrix_t matrix;
        uint32_t serial;
    };
    struct Union {
        // Owned; its zone is the union as of the end of the last pass.
        SymbolicState* state;
        std::vector<Piece> pieces;
        bool grown = false;
    };
    // What the pass knows of a state that waits or was expanded, by serial (from 1 on).
    struct Serial {
        // The state expanded when it arrived (0: none) and the generations below the first one.
        uint32_t parent;
        uint32_t depth;
        // Its DBMs still in the union.
        uint32_t piecesLeft;
        // Its successors that still wait.
        int32_t waitingSuccessors;
        bool expanded;
    };
    struct Waiting {
        SymbolicState* state;
        Union* owner;
        uint32_t serial;
    };

    // The union of the state's discrete state, created with no DBM when there was none.
    Union& unionOf(const SymbolicState& state);
    // Widens the union by the state's zone under the next serial; false when it held every DBM.
    // Fills `replaced` with the expanded states whose DBMs the state swallowed.
    bool widen(Union& known, const SymbolicState& state);
    // Whether the state that swallowed the expanded states in `replaced` goes ahead of the queue.
    bool goesAhead() const;
    // A state of that serial leaves the waiting ones (expanded, or its last DBM swallowed).
    void leaves(uint32_t serial);

    // Per hash of the discrete part, the unions (owned) of the discrete states with that hash.
    std::unordered_map<uint32_t, std::vector<Union*>> unions;
    std::deque<Waiting> waiting;
    // Index 0 stands for no state; emptied at the end of each pass.
    std::vector<Serial> serials{Serial{}};
    std::vector<uint32_t> replaced;
    uint32_t expandingSerial = 0;
    std::vector<Union*> grown;
    std::vector<int32_t> scratch;
};

// Collects the transitions a transition stage emits for one state, interned; the end-of-state
// marker is dropped.
class TransitionCollector : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override;

    std::vector<const Edge* const*> transitions;
};

// Replaces the zone of a state by the reachable union of its discrete state when the union covers
// it, and passes it on. Without zones it passes every state on untouched.
class WidenToReachable : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    bool put(Successor* successor) override;
    // While a widened state is passed on: the zone it had before, else null. The limit of a cycle
    // starts from it, not from the union, which holds valuations that never went round the cycle.
    const dbm::fed_t* zoneBeforeWidening(const SymbolicState& state) const {
        return widened == &state ? &before : nullptr;
    }

    ReachableZones* zones = nullptr;

  private:
    const SymbolicState* widened = nullptr;
    dbm::fed_t before;
};

#endif
