#include "explorer/robust_waiting_stack.h"

#include <utility>

#include "explorer/trace.h"
#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"

bool RWaitingStack::put(Successor* successor) {
    if (successor->edges[0] != nullptr) {
        RSuccessor& item = pending.emplace_back();
        item.state = successor->state;
        item.edges = EdgeArrayPool::intern(successor->edges);
        item.unfoldingBound = currentBound;
        return true;
    }
    // Positions count among the state's own transitions in the order they are taken (the newest
    // first), not over everything waiting below: the unfolding bound grows with the branches the path
    // has already finished, so a long stack cannot make the search unfold the same cycles over and
    // over.
    auto position = static_cast<int32_t>(pending.size());
    for (RSuccessor& item : pending) {
        item.position = position--;
        item.covered = currentCovered;
        items.push_back(std::move(item));
    }
    pending.clear();
    currentCovered = false;
    currentBound = 1;
    return true;
}

bool RWaitingStack::get(RSuccessor& out) {
    if (items.empty()) return false;
    out = std::move(items.back());
    items.pop_back();
    return true;
}

void RWaitingStack::pushState(SymbolicState* state) {
    RSuccessor& item = items.emplace_back();
    item.state = state;
    item.edges = Trace::emptyTransition();
}

void RWaitingStack::clear() noexcept {
    // Only pushed states carry the empty transition: the marker itself is never stored.
    for (RSuccessor& item : items)
        if (item.edges[0] == nullptr) item.state->release();
    items.clear();
    pending.clear();
    currentCovered = false;
    currentBound = 1;
}
