/*
 * Delays the transitions of one source state by one step. For transitions a and b, the first put
 * only holds a, the second sends a clone with a and holds b, and the empty marker sends the source
 * itself with b, then null.
 */
#include "explorer/lazy_copy_filter.h"

#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"

namespace {

// Not interned: the pool may be cleared while a stage lives.
const Edge* const* emptyTransition() {
    static const Edge* const noEdge[] = {nullptr};
    return noEdge;
}

}  // namespace

LazyCopyFilter::LazyCopyFilter() : pending(emptyTransition()) {}

void LazyCopyFilter::start() {
    pending = emptyTransition();
}

bool LazyCopyFilter::put(Successor* successor) {
    SymbolicState* source = successor->state;
    try {
        if (successor->edges[0] != nullptr) {
            if (pending[0] != nullptr) {
                Successor copy{source->clone(), pending, nullptr};
                next->put(&copy);
            }
            pending = EdgeArrayPool::intern(successor->edges);
            return true;
        }
        if (pending[0] == nullptr) {
            // With nothing held, no later stage takes over the source, and no null is sent.
            source->release();
            return true;
        }
        Successor last{source, pending, nullptr};
        // Emptied before sending, so the next source state starts with nothing held.
        pending = emptyTransition();
        next->put(&last);
        next->put(nullptr);
        return true;
    } catch (...) {
        pending = emptyTransition();
        throw;
    }
}

pipeline::Connectable* createLazyCopyFilter(pipeline::StageRegistry&, const char*) {
    return new LazyCopyFilter();
}
