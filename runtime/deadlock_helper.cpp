#include "runtime/deadlock_helper.h"

#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/function_to_sink_adapter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"

namespace {

// The stage of that name as the given kind of filter, added to the members; null when the
// configuration makes none. Bug when it makes a stage of another kind.
template <class Stage>
Stage* createStage(pipeline::StageRegistry& configuration, const char* name,
                   pipeline::ConnectableCollection& members) {
    pipeline::Connectable* made = configuration.create(name);
    if (made == nullptr) return nullptr;
    auto* stage = dynamic_cast<Stage*>(made);
    if (stage == nullptr) {
        delete made;
        throw Bug("The stage " + std::string(name) + " does not fit the deadlock test");
    }
    members.add(made);
    return stage;
}

bool hasOnlyTrivialClockGuards(const Edge* const* edges) {
    for (; *edges != nullptr; ++edges) {
        const ExpressionHandle& guard = (*edges)->getClockGuard();
        if (guard && !guard->isTrivial()) return false;
    }
    return true;
}

}  // namespace

DeadlockHelper::DeadlockHelper(pipeline::StageRegistry& configuration) {
    transitionStage =
        createStage<pipeline::Filter<SymbolicState, Successor>>(configuration, "transition-filter", members);
    successorStage =
        createStage<pipeline::Filter<Successor, Successor>>(configuration, "successor-filter", members);
    copyStage = createStage<pipeline::Filter<Successor, Successor>>(configuration, "copy-filter", members);
    if (transitionStage == nullptr) throw Bug("The deadlock test needs the stage transition-filter");
    if (copyStage == nullptr) throw Bug("The deadlock test needs the stage copy-filter");

    auto record = [this](Successor* successor) { return recordTransition(successor); };
    auto collect = [this](Successor* successor) { return collectEnabledZone(successor); };
    auto* recorder = new pipeline::FunctionToSinkAdapter<decltype(record), Successor>(record);
    members.add(recorder);
    auto* collector = new pipeline::FunctionToSinkAdapter<decltype(collect), Successor>(collect);
    members.add(collector);

    transitionStage->setSink(recorder);
    if (successorStage != nullptr) {
        copyStage->setSink(successorStage);
        successorStage->setSink(collector);
    } else {
        copyStage->setSink(collector);
    }
}

void DeadlockHelper::setProperty(const char* key, void* value) {
    members.setProperty(key, value);
    if (key == pipeline::property::SYSTEM) system = static_cast<System*>(value);
}

bool DeadlockHelper::put(SymbolicState* state) {
    transitions.clear();
    // A transition stage gives its state back to the pool when an evaluation fails in it, but the
    // caller keeps `state`: the stage enumerates a copy of its own.
    SymbolicState* enumerated = state->clone();
    transitionStage->put(enumerated);
    enumerated->release();
    stop = false;
    if (transitions.empty()) return true;

    source = state;
    for (const Edge* const* edges : transitions) {
        if (stop) break;
        Successor successor{state, edges, nullptr};
        copyStage->put(&successor);
    }
    // Sends the transition the copy stage holds back on with this copy of the state.
    static const Edge* const noTransition[] = {nullptr};
    Successor closing{state->clone(), noTransition, nullptr};
    copyStage->put(&closing);
    return !stop;
}

bool DeadlockHelper::recordTransition(Successor* successor) {
    if (successor->edges[0] == nullptr) return true;
    const Edge* const* interned = EdgeArrayPool::intern(successor->edges);
    if (hasOnlyTrivialClockGuards(interned))
        transitions.insert(transitions.begin(), interned);
    else
        transitions.push_back(interned);
    return true;
}

bool DeadlockHelper::collectEnabledZone(Successor* successor) {
    // The end of the copy stage's items.
    if (successor == nullptr) return true;
    const OwnedState target(successor->state);
    // The copy stage still delivers the transition it held back when the sink stopped: the sink has
    // refused already, so it gets nothing more.
    if (stop || !system->checkInvariants(*target, nullptr)) return true;
    dbm::fed_t& zone = target->getZone();
    system->stepBack(*source, successor->edges, zone, successor->predicate.get());
    if (!source->isUrgentOrCommitted(nullptr) && !source->hasUrgentSynchronisation(nullptr))
        takePast(*source, zone);
    if (!next->put(&zone)) stop = true;
    return true;
}
