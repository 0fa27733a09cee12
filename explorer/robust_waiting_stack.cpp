/*
 * Keeps items in a vector used from its back, and tells owned states from borrowed ones by whether
 * the first edge is null.
 */
#include "explorer/robust_waiting_stack.h"

#include <utility>

#include "explorer/trace.h"
#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"

bool RWaitingStack::put(Successor* successor) {
    if (successor->edges[0] != nullptr)
        items.push_back({successor->state, EdgeArrayPool::intern(successor->edges), {}});
    return true;
}

bool RWaitingStack::get(Successor& out) {
    if (items.empty()) return false;
    out = std::move(items.back());
    items.pop_back();
    return true;
}

void RWaitingStack::pushState(SymbolicState* state) {
    items.push_back({state, Trace::emptyTransition(), {}});
}

// A borrowed state may already have been given back by the path, so only its item's edges are
// read.
void RWaitingStack::clear() noexcept {
    // Only pushed states carry the empty transition: the marker itself is never stored.
    for (Successor& item : items)
        if (item.edges[0] == nullptr) item.state->release();
    items.clear();
}
