/*
 * Drives a depth-first search of symbolic states through registry stages and its own helpers.
 * start wires the chain; put sends the initial state in at entry, and search then keeps taking a
 * pending transition and feeding a clone of its source to the successor stage. Without a trace,
 * reach first runs the same stages with their outputs redirected to the unions. The stop flag, set
 * through setProperty, is polled between steps.
 */
#include "explorer/robust_reachability_checker.h"

#include "explorer/stage_by_name.h"
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/symbolic_state.h"

bool StateDuplicator::put(Successor* successor) {
    Successor copy{successor->state->clone(), successor->edges, successor->predicate};
    return next->put(&copy);
}

bool RobustPathFeed::put(Successor* successor) {
    try {
        return next->put(successor->state);
    } catch (...) {
        // The exception ends in the checker's abandon, which clears the path; without the disown
        // the state would be given back twice.
        path.disown(successor->state);
        throw;
    }
}

namespace {

template <class Stage>
Stage* addMember(Stage* stage, pipeline::ConnectableCollection& members) {
    members.add(stage);
    return stage;
}

}  // namespace

RobustReachabilityChecker::RobustReachabilityChecker(pipeline::StageRegistry& registry) {
    using SuccessorStage = pipeline::Filter<Successor, Successor>;
    passed = createStage<PassedList>(registry, "passed-list", members);
    successor = createStage<SuccessorStage>(registry, "successor-filter", members);
    traceStore = createStage<SuccessorStage>(registry, "tracestore-filter", members);
    transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", members);
    delay = createStage<SuccessorStage>(registry, "delay-filter", members);
    query = createStage<SuccessorStage>(registry, "query-filter", members);
    extrapolation = createStage<SuccessorStage>(registry, "extrapolation-filter", members);
    // The trace, delay, query and extrapolation stages may be absent, and start wires around them.
    // This check must precede the path, which is built from a reference to the passed list.
    if (passed == nullptr) throw Bug("The robust reachability checker needs the stage passed-list");
    if (successor == nullptr) throw Bug("The robust reachability checker needs the stage successor-filter");
    if (transition == nullptr) throw Bug("The robust reachability checker needs the stage transition-filter");
    firstWaiting = addMember(new RWaitingStack(), members);
    secondWaiting = addMember(new RWaitingStack(), members);
    path = addMember(new RobustDFSStack(*passed, *secondWaiting, registry), members);
    feed = addMember(new RobustPathFeed(*path), members);
    fanOut = addMember(new pipeline::While<Successor>(), members);
    duplicator = addMember(new StateDuplicator(), members);
    reachable = addMember(new ReachableZones(), members);
    transitions = addMember(new TransitionCollector(), members);
    widen = addMember(new WidenToReachable(), members);
}

void RobustReachabilityChecker::setProperty(const char* key, void* value) {
    using namespace pipeline::property;
    if (key == STOP)
        stopped = true;
    else if (key == TRACESTORE)
        traceWanted = value != nullptr;
    // A trace request changes the wiring, so it takes effect at the next start.
    members.setProperty(key, value);
}

void RobustReachabilityChecker::start() {
    abandon();
    // With no trace and both optional stages present, the order is successor, delay,
    // extrapolation, widen, passed list, path, and entry is delay. With neither, entry falls back
    // to widen. last cannot stay null, because the constructor demands a successor stage.
    pipeline::Filter<Successor, Successor>* const chain[] = {successor, traceWanted ? traceStore : nullptr,
                                                             delay, extrapolation};
    pipeline::Filter<Successor, Successor>* last = nullptr;
    entry = nullptr;
    for (pipeline::Filter<Successor, Successor>* stage : chain) {
        if (stage == nullptr) continue;
        if (last != nullptr) last->setSink(stage);
        // The initial state enters at the delay stage, or where it would be.
        if (entry == nullptr && stage != successor && stage != traceStore) entry = stage;
        last = stage;
    }
    chainEnd = last;
    widening = !traceWanted;
    widen->zones = widening ? reachable : nullptr;
    path->setWidening(widening ? widen : nullptr);
    reachable->goalTest = duplicator;
    last->setSink(widen);
    widen->setSink(passed);
    if (entry == nullptr) entry = widen;
    passed->setSink(path);
    path->setSink(fanOut);
    // The fan-out accumulates sinks, so without this call a second start would feed new states to
    // both branches twice.
    fanOut->clearSinks();
    fanOut->setSink(feed);
    fanOut->setSink(duplicator);
    feed->setSink(transition);
    transition->setSink(firstWaiting);
    if (query != nullptr) {
        duplicator->setSink(query);
        query->setSink(next);
    } else {
        duplicator->setSink(next);
    }
    bool drift = true;
    if (extrapolation != nullptr) extrapolation->setProperty(pipeline::property::ZORVA_DRIFT, &drift);
    members.start();
}

bool RobustReachabilityChecker::put(Successor* item) {
    stopped = false;
    current.state = item->state;
    current.edges = item->edges;
    current.predicate.release();
    try {
        // When entry is widen, the pass starts at the unions directly, as there is no stage to run
        // before them. A false answer means the pass was stopped, so the search is skipped.
        if (!widening || reachFromCurrent(entry == widen ? reachable : entry)) {
            entry->put(&current);
            search();
        }
    } catch (...) {
        abandon();
        throw;
    }
    abandon();
    return true;
}

void RobustReachabilityChecker::search() {
    for (;;) {
        // With A, B, C on the path and a transition of A taken next, C and B are popped, so A is
        // on top when its successor arrives.
        if (!stopped && firstWaiting->get(current)) {
            // Every item committed after the item's source belongs to a state above it.
            while (!path->isEmpty() && path->topState() != current.state)
                path->pop();
            if (path->isEmpty()) throw Bug("A pending transition of the robust checker lost its source");
            // The path keeps the source, which may have more transitions waiting, so the successor
            // stage gets a clone.
            current.state = current.state->clone();
            successor->put(&current);
            // The end-of-state signal releases what a successor stage holds back for its source.
            successor->put(nullptr);
            continue;
        }
        while (!path->isEmpty())
            path->pop();
        if (stopped || !secondWaiting->get(current)) return;
        if (widening && !reachFromCurrent(reachable)) return;
        widen->put(&current);
    }
}

bool RobustReachabilityChecker::reachFromCurrent(pipeline::Sink<Successor>* from) {
    try {
        // The pass consumes a clone because the search still needs current.state. After a stop or
        // failure no search follows, so the state is released and nulled.
        reach(current.state->clone(), from);
    } catch (...) {
        current.state->release();
        current.state = nullptr;
        throw;
    }
    if (!stopped) return true;
    current.state->release();
    current.state = nullptr;
    return false;
}

void RobustReachabilityChecker::reach(SymbolicState* state, pipeline::Sink<Successor>* from) {
    // New states now go to the unions and transitions to the collector. Both exits must restore
    // the sinks, or the later search would bypass the passed list and the first waiting stack.
    chainEnd->setSink(reachable);
    transition->setSink(transitions);
    SymbolicState* source = nullptr;
    try {
        Successor start{state, Trace::emptyTransition(), {}};
        from->put(&start);
        while (!stopped && (source = reachable->takeWaiting()) != nullptr) {
            transitions->transitions.clear();
            SymbolicState* expanded = source;
            // A transition stage that fails gives the state back itself.
            source = nullptr;
            transition->put(expanded);
            source = expanded;
            // Two collected transitions give two clones of the source; a result that widens a
            // union is queued and taken in a later round.
            for (const Edge* const* edges : transitions->transitions) {
                Successor step{source->clone(), edges, {}};
                successor->put(&step);
                // The end-of-state signal releases what a successor stage holds back for its source.
                successor->put(nullptr);
            }
            source->release();
            source = nullptr;
        }
        reachable->endPass();
    } catch (...) {
        // endPass is skipped on failure: the exception reaches put, whose abandon clears the
        // unions and the states still waiting.
        if (source != nullptr) source->release();
        chainEnd->setSink(widen);
        transition->setSink(firstWaiting);
        throw;
    }
    chainEnd->setSink(widen);
    transition->setSink(firstWaiting);
}

// The passed list is left alone here; finish clears it separately.
void RobustReachabilityChecker::abandon() {
    path->clear();
    firstWaiting->clear();
    secondWaiting->clear();
    reachable->clear();
    current.predicate.release();
}

void RobustReachabilityChecker::finish() {
    abandon();
    passed->clear();
}

pipeline::Connectable* createRobustReachabilityChecker(pipeline::StageRegistry& registry, const char*) {
    return new RobustReachabilityChecker(registry);
}
