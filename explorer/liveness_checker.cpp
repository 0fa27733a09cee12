/*
 * Explores depth first with an explicit stack of pending transitions instead of recursion. put
 * sends the root through the delay stage; search then takes one pending item at a time, pops the
 * path back to the item's source and sends a clone through the chain, whose far end refills the
 * waiting stack. A pending item is usable only while its source is on the path, so an aborted
 * search empties both. Properties have to be set before start, which builds the chain from them,
 * and start has to run before put.
 */
#include "explorer/liveness_checker.h"

#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/expression.h"

namespace {

// The stage of that name as the given kind, owned by the members; null when the registry makes none
// or makes a stage of another kind.
template <class Stage>
Stage* createMember(pipeline::StageRegistry& registry, const char* name,
                    pipeline::ConnectableCollection& members) {
    pipeline::Connectable* made = registry.create(name);
    auto* stage = dynamic_cast<Stage*>(made);
    // A null from the registry passes through the cast and the delete without effect, so one test
    // covers both cases.
    if (stage == nullptr) {
        delete made;
        return nullptr;
    }
    members.add(made);
    return stage;
}

template <class Stage>
Stage* addMember(Stage* stage, pipeline::ConnectableCollection& members) {
    members.add(stage);
    return stage;
}

}  // namespace

bool PathStateFeed::put(Successor* successor) {
    try {
        return next->put(successor->state);
    } catch (...) {
        path.disown(successor->state);
        throw;
    }
}

LivenessChecker::LivenessChecker(pipeline::StageRegistry& registry) {
    passed = createMember<PassedList>(registry, "passed-list", members);
    successor =
        createMember<pipeline::Filter<Successor, Successor>>(registry, "successor-filter-liveness", members);
    traceStore = createMember<pipeline::Filter<Successor, Successor>>(registry, "tracestore-filter", members);
    extrapolation =
        createMember<pipeline::Filter<Successor, Successor>>(registry, "extrapolation-filter", members);
    transition = createMember<pipeline::Filter<SymbolicState, Successor>>(
        registry, "transition-filter-liveness", members);
    // Only these three stages are required. A null trace store or extrapolation stage is skipped
    // when start builds the chain.
    if (passed == nullptr) throw Bug("The liveness checker needs the stage passed-list");
    if (successor == nullptr) throw Bug("The liveness checker needs the stage successor-filter-liveness");
    if (transition == nullptr) throw Bug("The liveness checker needs the stage transition-filter-liveness");
    path = new DFSStack(*passed);
    adapter = addMember(new PathStateFeed(*path), members);
    waiting = addMember(new WaitingStack(), members);
    restrictedDelay = addMember(new RestrictedDelayFilter(), members);
    convexDelay = addMember(new ConvexDelayFilter(), members);
    addMember(path, members);
    deadlock = addMember(new DeadlockDetector(registry), members);
    unbounded = addMember(new UnboundednessDetector(), members);
    fanOut = addMember(new pipeline::While<Successor>(), members);
    progress = addMember(new JobProgressFilter<Successor>(), members);
}

void LivenessChecker::setProperty(const char* key, void* value) {
    members.setProperty(key, value);
    using namespace pipeline::property;
    if (key == STOP) {
        stopped = true;
    } else if (key == EXPRESSION) {
        const auto* expression = static_cast<const Expression*>(value);
        // A null expression selects the restricted filter. put uses the new choice at once but
        // only start links it to its neighbours, so start must run again after the expression
        // changes.
        activeDelay = expression != nullptr && expression->isConvex()
                          ? static_cast<pipeline::Filter<Successor, Successor>*>(convexDelay)
                          : restrictedDelay;
    } else if (key == TRACESTORE) {
        hasTraceStore = value != nullptr;
    } else if (key == SILENT) {
        silent = *static_cast<const bool*>(value);
    }
}

void LivenessChecker::start() {
    if (activeDelay == nullptr) throw Bug("The liveness checker needs a path condition");
    abandon();
    // In silent mode items enter at the successor stage; the progress stage stays linked but
    // receives nothing.
    entry = silent ? static_cast<pipeline::Sink<Successor>*>(successor) : progress;
    // Each setSink on the fan-out adds a branch, so the branches of an earlier start are removed
    // first.
    fanOut->clearSinks();
    pipeline::Filter<Successor, Successor>* const chain[] = {
        progress, successor, hasTraceStore ? traceStore : nullptr, activeDelay, extrapolation};
    pipeline::Filter<Successor, Successor>* last = nullptr;
    for (pipeline::Filter<Successor, Successor>* stage : chain) {
        if (stage == nullptr) continue;
        if (last != nullptr) last->setSink(stage);
        last = stage;
    }
    last->setSink(fanOut);
    // The passed list has to be the first branch: it may release the state and return false, after
    // which no other branch may touch it. The adapter comes last, when the state is already on the
    // path, which the disown in PathStateFeed relies on.
    fanOut->setSink(passed);
    fanOut->setSink(deadlock);
    fanOut->setSink(unbounded);
    fanOut->setSink(adapter);
    passed->setSink(path);
    path->setSink(next);
    adapter->setSink(transition);
    transition->setSink(waiting);
    deadlock->setSink(next);
    unbounded->setSink(next);
    members.start();
}

bool LivenessChecker::put(Successor* item) {
    stopped = false;
    try {
        // The root is a finished state and not a pending transition, so it skips the progress,
        // successor and trace store stages.
        activeDelay->put(item);
        search();
    } catch (...) {
        abandon();
        throw;
    }
    return true;
}

void LivenessChecker::search() {
    Successor pending;
    for (;;) {
        // A state that closed a cycle was reported; the search ends with it.
        if (SymbolicState* closing = path->takeCycleClosingState()) {
            closing->release();
            stopped = true;
        }
        if (stopped) {
            abandon();
            return;
        }
        // With nothing pending, every state left on the path is fully explored. The states are
        // popped one by one, since leaving the path this way is how they reach the passed list.
        if (!waiting->get(pending)) {
            while (!path->isEmpty())
                path->pop();
            return;
        }
        // Every item pushed after the pending item's source belongs to a state above it.
        while (!path->isEmpty() && path->topState() != pending.state)
            path->pop();
        // With A, B and C on the path and a pending item of A, the loop above pops C and B and
        // leaves A on top. An empty path means that no state on it was the item's source.
        if (path->isEmpty()) throw Bug("A pending transition of the liveness checker lost its source");
        // The source stays on the path and may have more pending items, so the chain gets a clone
        // it can change or release.
        pending.state = pending.state->clone();
        entry->put(&pending);
    }
}

void LivenessChecker::abandon() {
    path->clear();
    waiting->clear();
}

void LivenessChecker::finish() {
    abandon();
    passed->clear();
}

pipeline::Connectable* createLivenessChecker(pipeline::StageRegistry& registry, const char*) {
    return new LivenessChecker(registry);
}
