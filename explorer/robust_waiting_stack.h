// The waiting stacks of the robust reachability check and their item.
//
// An item is a state on the search path and an interned transition out of it, with what the search
// path needs to bound the unfolding of cycles: the item's position among its source's transitions
// (1 for the one taken first), its unfolding bound, and whether its source state was covered by a
// state on the path.
// The transition stage delivers one state's transitions and then the end-of-state marker: the
// transitions wait in a pending sequence and are committed together at the marker, so they all see
// the covered flag that the search path set for their source.
//
// Items put by the transition stage do not own their states (the search path does). States pushed
// directly (enlarged states waiting for a second exploration) belong to the stack until taken.
#ifndef KALVEX_EXPLORER_ROBUST_WAITING_STACK_H
#define KALVEX_EXPLORER_ROBUST_WAITING_STACK_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

struct RSuccessor : Successor {
    int32_t position = 1;
    // How many times the search may close a cycle through the same transition into a state on its
    // path.
    int32_t unfoldingBound = 1;
    bool covered = false;
};

class RWaitingStack : public pipeline::Buffer<Successor, RSuccessor> {
  public:
    RWaitingStack() = default;
    RWaitingStack(const RWaitingStack&) = delete;
    RWaitingStack& operator=(const RWaitingStack&) = delete;
    ~RWaitingStack() override { clear(); }

    // A transition waits as pending with the current bound; the marker commits the pending items
    // and resets the current values.
    bool put(Successor* successor) override;
    // The newest committed item.
    bool get(RSuccessor& out) override;
    size_t size() const override { return items.size(); }

    // Pushes a state that the stack owns until it is taken, with the empty transition.
    void pushState(SymbolicState* state);
    // What the transitions of the state being expanded are committed with.
    void setCurrent(bool covered, int32_t bound) noexcept {
        currentCovered = covered;
        currentBound = bound;
    }
    // Empties both sequences; the states the stack owns go back to the pool.
    void clear() noexcept;

  private:
    std::vector<RSuccessor> items;
    std::vector<RSuccessor> pending;
    int32_t currentBound = 1;
    bool currentCovered = false;
};

#endif
