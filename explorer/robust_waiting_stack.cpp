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
    for (RSuccessor& item : pending) {
        item.position = static_cast<int32_t>(items.size());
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
