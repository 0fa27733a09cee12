// The waiting stacks of the robust reachability check.
//
// An item is a state on the search path and an interned transition out of it; the transition stage
// delivers one state's transitions and then the end-of-state marker, which is not stored. Items are
// handed out newest first, so the search is depth-first.
//
// Items put by the transition stage do not own their states (the search path does). States pushed
// directly (enlarged states waiting for a second exploration) belong to the stack until taken.
#ifndef KALVEX_EXPLORER_ROBUST_WAITING_STACK_H
#define KALVEX_EXPLORER_ROBUST_WAITING_STACK_H

#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class RWaitingStack : public pipeline::Buffer<Successor, Successor> {
  public:
    RWaitingStack() = default;
    RWaitingStack(const RWaitingStack&) = delete;
    RWaitingStack& operator=(const RWaitingStack&) = delete;
    ~RWaitingStack() override { clear(); }

    // A transition waits, without its predicate; the marker is dropped.
    bool put(Successor* successor) override;
    // The newest item.
    bool get(Successor& out) override;
    size_t size() const override { return items.size(); }

    // Pushes a state that the stack owns until it is taken, with the empty transition.
    void pushState(SymbolicState* state);
    // Empties the stack; the states it owns go back to the pool.
    void clear() noexcept;

  private:
    std::vector<Successor> items;
};

#endif
