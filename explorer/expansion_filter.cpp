/*
 * Searches onward from a stored state through successors that were not kept, using a small loop of
 * its own. Transitions pass the optional copy stage to followTransient(), which lets only unkept
 * targets go on through the successor, trace store and delay stages into the stage's own list.
 * put() takes states back out of that list and expands them until it is empty. Properties come
 * before start(), because the wiring depends on whether a trace store was given.
 */
#include "explorer/expansion_filter.h"

#include "explorer/stage_by_name.h"
#include "explorer/trace.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/process.h"

ExpansionFilter::ExpansionFilter(pipeline::StageRegistry& registry) {
    transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", members);
    copy = createStage<pipeline::Filter<Successor, Successor>>(registry, "copy-filter", members);
    successor = createStage<pipeline::Filter<Successor, Successor>>(registry, "successor-filter", members);
    delay = createStage<pipeline::Filter<Successor, Successor>>(registry, "delay-filter", members);
    traceStoreStage =
        createStage<pipeline::Filter<Successor, Successor>>(registry, "tracestore-filter", members);
    passedWaiting = createStage<PassedWaitingList>(registry, "passed-waiting-list", members);
}

void ExpansionFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::STATISTICS) return;
    members.setProperty(key, value);
    if (key == pipeline::property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == pipeline::property::TRACESTORE) {
        traceStoreWired = value != nullptr;
    } else if (key == pipeline::property::SPACEOPT) {
        spaceOptimisation = *static_cast<const int32_t*>(value);
    }
}

void ExpansionFilter::start() {
    members.start();
    // The lambda holds this, and the member keeps the adapter alive for the stage that has it as
    // its sink.
    transientFilter =
        std::make_unique<TransientFilter>([this](Successor* item) { return followTransient(item); });
    if (transition != nullptr) {
        if (copy != nullptr) {
            transition->setSink(copy);
            copy->setSink(transientFilter.get());
        } else {
            transition->setSink(transientFilter.get());
        }
    }
    // last is the latest stage present, so a gap is bridged: without a trace store, successor
    // feeds delay directly.
    pipeline::Generator<Successor>* last = successor;
    for (pipeline::Filter<Successor, Successor>* stage :
         {traceStoreWired ? traceStoreStage : nullptr, delay}) {
        if (stage == nullptr) continue;
        if (last != nullptr) last->setSink(stage);
        last = stage;
    }
    if (passedWaiting != nullptr) {
        if (last != nullptr) last->setSink(passedWaiting);
        // The list's output goes straight to the stage behind this one, while put() fetches
        // waiting states through get().
        passedWaiting->setSink(next);
    }
}

bool ExpansionFilter::followTransient(Successor* item) {
    // Null is the end-of-state signal of the copy stage and carries no state to follow.
    if (item == nullptr) return false;
    SymbolicState& state = *item->state;
    // Locations move to the targets first, so that the committed test below judges where the
    // transition leads, not where it starts.
    for (const Edge* const* edge = item->edges; *edge != nullptr; ++edge)
        state.setLocation((*edge)->getProcess()->getIndex(), (*edge)->target);
    // Setting 2 counts each target as not kept, the others only committed ones. Setting 3 then
    // skips the loop entry test, which the rest must pass.
    const bool notKept = spaceOptimisation == 2 || state.isCommitted(-1);
    if (notKept && (spaceOptimisation == 3 || state.avoidsLoopEntries(item->edges)) && successor != nullptr)
        return successor->put(item);
    // A state that is not followed has no further taker, so it is released here.
    state.release();
    return false;
}

bool ExpansionFilter::put(SymbolicState* state) {
    if (spaceOptimisation != 0 && transition != nullptr && passedWaiting != nullptr) {
        try {
            // A clone is expanded because the original must survive to be offered at the end.
            transition->put(state->clone());
            SymbolicStateReference* reference = nullptr;
            while (passedWaiting->get(reference)) {
                SymbolicState* waiting = system->newSymbolicState();
                // The contents are copied into a fresh state before the reference is released, and
                // the transition stage takes over that copy.
                reference->getState(*waiting);
                reference->release(true);
                transition->put(waiting);
            }
        } catch (...) {
            // The stored state has not been offered yet, and the states still waiting here belong
            // to this re-check only.
            state->release();
            SymbolicStateReference* reference = nullptr;
            while (passedWaiting->get(reference))
                reference->release(true);
            throw;
        }
    }
    // No edge is followed to the stored state itself, hence the empty transition. The Successor
    // lives on the stack, valid only during the call.
    Successor stored{state, Trace::emptyTransition(), {}};
    return next->put(&stored);
}

pipeline::Connectable* createExpansionFilter(pipeline::StageRegistry& registry, const char*) {
    return new ExpansionFilter(registry);
}
