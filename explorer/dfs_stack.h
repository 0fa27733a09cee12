// The search path of the liveness checker: the states of the current depth-first path (a
// `SearchPath`), so that a new state that meets one of them is found at once.
//
// A new state that is discretely equal to a state N on the path, with an intersecting zone, may close
// a cycle; the cycle is real when some clock valuation can run around it forever. That is decided by
// stepping the zones back around the cycle (N, the states above it and the step into the new state)
// until they are stable (a cycle) or one becomes empty (none). A cycle is reported as the pair of
// trace indices (N, the new state), and the new state is not pushed.
#ifndef KALVEX_EXPLORER_DFS_STACK_H
#define KALVEX_EXPLORER_DFS_STACK_H

#include <cstdint>
#include <utility>
#include <vector>

#include "explorer/passed_list.h"
#include "explorer/search_path.h"
#include "foundation/dbm/federation.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class DFSStack : public pipeline::AbstractFilter<Successor, std::pair<int32_t, int32_t>> {
  public:
    using Node = SearchPath::Node;

    // The passed list is not owned; popped states are entered into it.
    explicit DFSStack(PassedList& passed) : path(passed) {}
    DFSStack(const DFSStack&) = delete;
    DFSStack& operator=(const DFSStack&) = delete;
    ~DFSStack() override;

    // Pushes the state, or reports the cycle it closes and keeps it aside (see takeCycleClosingState).
    bool put(Successor* successor) override;

    bool isEmpty() const noexcept { return path.isEmpty(); }
    SymbolicState* topState() const noexcept { return path.topState(); }
    // The top node leaves the path; its state is entered into the passed list and given back.
    void pop() { path.pop(); }
    // Every node leaves the path; the states are given back without entering the passed list.
    void clear();
    // The state was given back to the pool by a stage that failed while enumerating its transitions:
    // the path no longer gives it back or enters it into the passed list.
    void disown(const SymbolicState* state) noexcept;
    // The state that closed the last reported cycle (the caller gives it back), or null.
    SymbolicState* takeCycleClosingState() noexcept { return std::exchange(cycleClosingState, nullptr); }

  private:
    struct Step {
        const Edge* const* transition;
        Expression* predicate;
        SymbolicState* state;
        dbm::fed_t zone;
    };

    bool closesCycle(const Node& node, const Successor& successor);
    // The part of the later step's zone reachable from the earlier step's state over the later step's
    // transition, after any delay in the later state.
    dbm::fed_t stepBackInto(SymbolicState& earlier, const Step& later);

    SearchPath path;
    SymbolicState* cycleClosingState = nullptr;
    // Reused between calls so that the cycle analysis allocates nothing once warmed up.
    std::vector<Step> steps;
};

#endif
