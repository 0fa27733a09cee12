#include "explorer/reachability_filter.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "explorer/sorting_filters.h"
#include "explorer/stage_by_name.h"
#include "explorer/trace.h"
#include "explorer/trace_reconstruction.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/zone_text.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system_clock_accessor.h"

namespace {

bool dumpWanted() {
    return std::getenv("KALVEX_DUMP_STATE") != nullptr;
}

}  // namespace

ReachabilityFilter::ReachabilityFilter(pipeline::StageRegistry& registry) : configuration(registry) {
    canonize = createStage<pipeline::Filter<Successor, Successor>>(registry, "canonize-filter", members);
    extrapolation =
        createStage<pipeline::Filter<Successor, Successor>>(registry, "extrapolation-filter", members);
    expansion =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "expansion-filter", members);
    delay = createStage<pipeline::Filter<Successor, Successor>>(registry, "delay-filter", members);
    query = createStage<pipeline::Filter<Successor, Successor>>(registry, "query-filter", members);
    successor = createStage<pipeline::Filter<Successor, Successor>>(registry, "successor-filter", members);
    transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", members);
    progress =
        createStage<pipeline::Filter<SymbolicState, SymbolicState>>(registry, "progress-filter", members);
    traceStoreStage =
        createStage<pipeline::Filter<Successor, Successor>>(registry, "tracestore-filter", members);
    sorting = createStage<SortingFilter>(registry, "sorting-filter", members);
    copy = createStage<pipeline::Filter<Successor, Successor>>(registry, "copy-filter", members);
    symmetry = createStage<pipeline::Filter<Successor, Successor>>(registry, "symmetry-filter", members);
    passedWaiting = createStage<PassedWaitingList>(registry, "passed-waiting-list", members);
    distance = createStage<pipeline::Filter<Successor, Successor>>(registry, "distance-filter", members);
    sup = new ReachabilitySup();
    members.add(sup);
    inf = new ReachabilityInf();
    members.add(inf);
    if (sorting != nullptr) {
        observable = new pipeline::ObservableFilter<SymbolicState>(*sorting);
        members.add(observable);
    }
}

ReachabilityFilter::~ReachabilityFilter() {
    expression.release();
    system.release();
}

void ReachabilityFilter::setProperty(const char* key, void* value) {
    using namespace pipeline::property;
    if (key == STOP) {
        stopped = true;
    } else if (key == EXPRESSION) {
        expression = static_cast<Expression*>(value);
    } else if (key == REACHEDSTATE) {
        reachedState = static_cast<SymbolicState*>(value);
        if (reachedState != nullptr && dumpWanted()) dumpReached(*reachedState);
    } else if (key == MINCOST) {
        if (dumpWanted()) std::cerr << "cost=" << *static_cast<const int32_t*>(value) << std::endl;
    } else if (key == SILENT) {
        silent = *static_cast<const bool*>(value);
    } else if (key == SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == CHECKTRACE) {
        checkTraceWanted = true;
    } else if (key == TRACESTORE) {
        traceStore = static_cast<TraceStore*>(value);
        traceStoreWired = value != nullptr;
    } else if (key == TARGET_ORDER) {
        targetOrder = true;
    } else if (key == JOB) {
        job = static_cast<AbstractJob*>(value);
        supMode = job != nullptr && job->getKind() == kindSupremum;
        infMode = job != nullptr && job->getKind() == kindInfimum;
    }
    members.setProperty(key, value);
}

void ReachabilityFilter::dumpReached(SymbolicState& state) const {
    std::cerr << "Reached:\n";
    state.DiscreteState::print(std::cerr, nullptr);
    std::cerr << dbm::toString(state.getZone(), SystemClockAccessor(*system), true) << std::endl;
}

void ReachabilityFilter::wire() {
    if (passedWaiting == nullptr || transition == nullptr)
        throw Bug("The search needs a passed/waiting list and a transition stage");
    pipeline::Generator<SymbolicState>* before = observable;
    head = observable;
    if (progress != nullptr && !silent) {
        if (before != nullptr) before->setSink(progress);
        if (head == nullptr) head = progress;
        before = progress;
    }
    if (before != nullptr) before->setSink(transition);
    if (head == nullptr) head = transition;
    // From transition on, each present stage feeds the next present one.
    pipeline::Generator<Successor>* last = transition;
    entry = nullptr;
    auto link = [&](pipeline::Filter<Successor, Successor>* stage, bool wanted) {
        if (stage == nullptr || !wanted) return;
        if (last != nullptr) last->setSink(stage);
        last = stage;
        if (stage == delay || stage == canonize || stage == symmetry || stage == extrapolation) {
            if (entry == nullptr) entry = stage;
        }
    };
    link(copy, true);
    link(successor, true);
    link(distance, targetOrder);
    link(sorting, true);
    link(traceStoreStage, traceStoreWired);
    link(delay, true);
    link(canonize, true);
    link(symmetry, true);
    link(extrapolation, true);
    if (last != nullptr) last->setSink(passedWaiting);
    if (entry == nullptr) entry = passedWaiting;

    pipeline::Filter<Successor, Successor>* goal = supMode ? sup : infMode ? inf : query;
    if (goal != nullptr) {
        passedWaiting->setSink(goal);
        goal->setSink(next);
    } else {
        passedWaiting->setSink(next);
    }
    if (expansion != nullptr) expansion->setSink(goal != nullptr ? goal : next);
}

void ReachabilityFilter::start() {
    wire();
    members.start();
}

SymbolicState* ReachabilityFilter::takeStored(SymbolicStateReference& reference, bool discardWhenNotKept) {
    SymbolicState* state = system->newSymbolicState();
    reference.getState(*state);
    reference.release(discardWhenNotKept && state->storeFlag == 0);
    return state;
}

bool ReachabilityFilter::recheckStoredStates(pipeline::Source<SymbolicStateReference*>& stored) {
    SymbolicStateReference* reference = nullptr;
    while (!stopped) {
        if (!stored.get(reference)) return true;
        SymbolicState* state = takeStored(*reference, false);
        if (expansion != nullptr)
            expansion->put(state);
        else
            state->release();
        if (stopped && checkTraceWanted) checkTrace();
    }
    return false;
}

bool ReachabilityFilter::put(Successor* initial) {
    stopped = false;
    reachedState = nullptr;
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored = passedWaiting->enumerate();
    if (stored != nullptr) {
        bool goOn = false;
        try {
            goOn = recheckStoredStates(*stored);
        } catch (...) {
            // The initial state never entered the chain.
            initial->state->release();
            throw;
        }
        if (!goOn) {
            initial->state->release();
            return true;
        }
    }
    initial->state->storeFlag = 1;
    entry->put(initial);
    SymbolicStateReference* reference = nullptr;
    while (!stopped && passedWaiting->get(reference)) {
        head->put(takeStored(*reference, true));
        if (stopped && checkTraceWanted) checkTrace();
    }
    return true;
}

void ReachabilityFilter::checkTrace() {
    if (reachedState == nullptr) return;
    SymbolicState* start = system->createInitialSymbolicState(nullptr);
    PathList tried;
    PathList relaxed;
    PathHandle path;
    try {
        TraceHandle trace = traceStore->getTrace(reachedState->traceIndex);
        path = generateTrace(configuration, *start, *trace, expression.get(), &tried, &relaxed);
    } catch (...) {
        start->release();
        throw;
    }
    if (!path && !tried.empty()) {
        passedWaiting->mark(*reachedState);
        for (const PathHandle& step : tried)
            passedWaiting->reopen(step->getState());
        for (const PathHandle& step : relaxed)
            passedWaiting->mark(step->getState());
        stopped = false;
        next->put(nullptr);
    }
    reachedState = nullptr;
    start->release();
}

pipeline::Connectable* createReachabilityFilter(pipeline::StageRegistry& registry, const char*) {
    return new ReachabilityFilter(registry);
}
