/*
 * Each stage hands its items to `next`: enabled edges become successors, the copy stage holds one
 * back so that earlier ones travel with clones, and clock guards, updates and targets are then
 * applied to the state in place. A stage that drops a successor releases its state. The last held
 * transition goes out only when an empty one arrives.
 */
#include "support/fake_stages.h"

#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"

std::vector<const Edge*> FakeSuccessorFilter::examined;

bool FakeTransitionFilter::put(SymbolicState* state) {
    for (int32_t process = 0; process < state->getProcessCount(); ++process) {
        for (const EdgeHandle& edge : state->getSystem()->getProcess(process)->getEdges()) {
            if (edge->source != state->getLocation(process)) continue;
            // A null guard counts as true; one evaluating to 0 disables the edge.
            if (edge->getGuard() && edge->getGuard()->evaluate(*state) == 0) continue;
            const Edge* transition[] = {edge.get(), nullptr};
            Successor successor{state, transition, nullptr};
            next->put(&successor);
        }
    }
    return true;
}

bool FakeCopyFilter::put(Successor* item) {
    if (item->edges[0] != nullptr) {
        if (held != nullptr) {
            // Another transition has arrived, so this one takes a clone and the item's own state
            // stays unmodified for those that follow.
            Successor out{item->state->clone(), held, heldPredicate};
            next->put(&out);
        }
        held = item->edges;
        heldPredicate = item->predicate;
        return true;
    }
    if (held == nullptr) {
        item->state->release();
        return true;
    }
    Successor out{item->state, held, heldPredicate};
    held = nullptr;
    heldPredicate = nullptr;
    next->put(&out);
    next->put(nullptr);
    return true;
}

bool FakeSuccessorFilter::put(Successor* item) {
    if (item == nullptr) return true;
    // Recorded before the clock guards run, so rejected transitions are listed too.
    examined.push_back(item->edges[0]);
    SymbolicState* state = item->state;
    for (const Edge* const* edge = item->edges; *edge != nullptr; ++edge) {
        if (!(*edge)->evaluateClockGuard(*state)) {
            state->release();
            return false;
        }
    }
    // Updates wait until all clock guards have passed, so no guard sees a half-updated state.
    state->getSystem()->applyUpdates(*state, item->edges);
    for (const Edge* const* edge = item->edges; *edge != nullptr; ++edge)
        state->setLocation((*edge)->getProcess()->getIndex(), (*edge)->target);
    return next->put(item);
}

namespace {

template <class Stage>
pipeline::Connectable* make(pipeline::StageRegistry&, const char*) {
    return new Stage();
}

}  // namespace

void registerFakeStages(FilterConfiguration& configuration, bool withSuccessorStage) {
    configuration.set("transition-filter", make<FakeTransitionFilter>);
    configuration.set("copy-filter", make<FakeCopyFilter>);
    if (withSuccessorStage) configuration.set("successor-filter", make<FakeSuccessorFilter>);
}
