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
#ifndef KALVEX_EXPLORER_ROBUST_REACHABLE_ZONES_H
#define KALVEX_EXPLORER_ROBUST_REACHABLE_ZONES_H

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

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
    // replaced DBMs of the union, at the back otherwise) and is shown to the goal test. Accepts
    // everything.
    bool put(Successor* successor) override;
    // The next state waiting to be expanded, which the caller then owns; null when none waits.
    SymbolicState* takeWaiting();
    // The state holding the union of the zones reached in the state's discrete state, or null.
    const SymbolicState* find(const SymbolicState& state);
    // Merges the DBMs of every union that grew since the last call, so that the zones taken from it
    // stay short lists.
    void reduceGrown();
    // Every union and every waiting state is given back.
    void clear() noexcept;

    // Sees each state that widens a union (and must leave it untouched): every valuation the unions
    // hold is reachable, so a goal met there is met by the search.
    pipeline::Sink<Successor>* goalTest = nullptr;

  private:
    enum class Widening { none, adding, replacing };
    // Widens the union of the state's discrete state by the state's zone: none when it held it,
    // replacing when a DBM of the state took the place of smaller ones.
    Widening widen(const SymbolicState& state);

    // Per hash of the discrete part, the union states (owned) of the discrete states with that hash.
    std::unordered_map<uint32_t, std::vector<SymbolicState*>> unions;
    std::deque<SymbolicState*> waiting;
    std::vector<SymbolicState*> grown;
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

    ReachableZones* zones = nullptr;
};

#endif
