/*
 * Runs a symbolic search as a loop of stages. The start method links the stages that are present
 * and wanted, so the settings must come before it. Then put takes waiting states from the passed
 * and waiting list and sends each through the chain, whose successors end in the list again, and
 * the list hands new ones to the goal stage. Stop requests and reached states come in through
 * setProperty while put is still running, and the loop looks at them between states. With trace
 * checking on, a reached goal is replayed before it counts, and the search may resume or begin
 * again.
 */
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

// Only the variable's presence counts, so setting it to 0 turns the dump on too.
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
    // Both are made every time, because the job that chooses between them and the query stage
    // arrives later as a property.
    sup = new ReachabilitySup();
    members.add(sup);
    inf = new ReachabilityInf();
    members.add(inf);
    // The observable stage is built on the sorting stage, so without sorting the loop begins at
    // progress or transition.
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
        // The arrival of the key is enough: its value is not read, and nothing here turns the
        // check off again.
        checkTraceWanted = true;
    } else if (key == UNDECIDED) {
        undecided = static_cast<bool*>(value);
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

// Links the state stages first, then the successor stages, then the list and the goal. Absent or
// unwanted stages are skipped by joining their neighbours, and head ends up as the first state
// stage in place.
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
        // The initial state is not the result of a transition, so it enters at the first of these
        // four stages that is present, past copy and successor. With only canonize and
        // extrapolation present, entry is canonize; with none of them it is the list itself.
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
    // Expanded stored states go straight to the goal stage: they came from the list, which would
    // drop them as already covered.
    if (expansion != nullptr) expansion->setSink(goal != nullptr ? goal : next);
}

void ReachabilityFilter::start() {
    wire();
    members.start();
}

// Copies before releasing, because the release ends the reference. The caller owns the returned
// state. A state whose store flag is 0 is forgotten only if the caller asks for it, as the main
// loop does and the recheck does not.
SymbolicState* ReachabilityFilter::takeStored(SymbolicStateReference& reference, bool discardWhenNotKept) {
    SymbolicState* state = system->newSymbolicState();
    reference.getState(*state);
    reference.release(discardWhenNotKept && state->storeFlag == 0);
    return state;
}

ReachabilityFilter::Recheck ReachabilityFilter::recheckStoredStates(
    pipeline::Source<SymbolicStateReference*>& stored, const SymbolicState* start) {
    SymbolicStateReference* reference = nullptr;
    while (true) {
        // Tested before the next state is fetched, so a goal met while expanding the last stored
        // state is still noticed. After a withdrawn trace the flag is down again and the walk goes
        // on with the next state.
        if (stopped) {
            if (!checkTraceWanted) return Recheck::ended;
            switch (checkTrace(*start)) {
                case TraceCheck::stands:
                    return Recheck::ended;
                case TraceCheck::withdrawn:
                    break;
                case TraceCheck::refined:
                    return Recheck::refined;
            }
        }
        if (!stored.get(reference)) return Recheck::goOn;
        SymbolicState* state = takeStored(*reference, false);
        if (expansion != nullptr)
            expansion->put(state);
        else
            state->release();
    }
}

bool ReachabilityFilter::put(Successor* initial) {
    stopped = false;
    reachedState = nullptr;
    if (undecided != nullptr) *undecided = false;
    // Marks the initial state as one to keep; with 0 the main loop would have the list forget it
    // once it is taken out.
    initial->state->storeFlag = 1;
    SymbolicState* start = nullptr;
    try {
        // Traces are replayed from where the search started, and a refined search starts there again.
        if (checkTraceWanted) start = initial->state->clone();
        search(initial, start);
    } catch (...) {
        releaseState(start);
        throw;
    }
    releaseState(start);
    return true;
}

void ReachabilityFilter::search(Successor* initial, const SymbolicState* start) {
    // Only the edges and predicate are saved for a restart, since the state itself is given away
    // to the chain.
    const Successor again{nullptr, initial->edges, initial->predicate};
    Recheck recheck = Recheck::goOn;
    if (std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored = passedWaiting->enumerate()) {
        try {
            recheck = recheckStoredStates(*stored, start);
        } catch (...) {
            // The initial state never entered the chain.
            initial->state->release();
            throw;
        }
    }
    if (recheck == Recheck::ended) {
        initial->state->release();
        return;
    }
    // The initial state has not been used yet, so clearing the list is enough and no clone of the
    // start is needed.
    if (recheck == Recheck::refined) forgetSearch();
    entry->put(initial);
    SymbolicStateReference* reference = nullptr;
    while (true) {
        // The flag comes first, so that no waiting state is taken out of the list after a stop.
        if (!stopped && passedWaiting->get(reference)) {
            head->put(takeStored(*reference, true));
            continue;
        }
        // Stopped at a goal, or every state explored (a min-cost sink keeps its goal to the end).
        if (!checkTraceWanted) return;
        switch (checkTrace(*start)) {
            case TraceCheck::stands:
                return;
            // The loop resumes with the states still waiting. If there are none, the next check
            // finds no reached state, answers that the result stands, and so ends the search.
            case TraceCheck::withdrawn:
                break;
            case TraceCheck::refined:
                startAgain(again, *start);
                break;
        }
    }
}

// The doubt noted so far belongs to the search being dropped, so it goes together with the stored
// states.
void ReachabilityFilter::forgetSearch() {
    passedWaiting->clear();
    if (undecided != nullptr) *undecided = false;
}

void ReachabilityFilter::startAgain(const Successor& initial, const SymbolicState& start) {
    forgetSearch();
    // The chain takes the state it is given, so it gets a clone and the start remains for later
    // restarts.
    Successor restarted{start.clone(), initial.edges, initial.predicate};
    entry->put(&restarted);
}

ReachabilityFilter::TraceCheck ReachabilityFilter::checkTrace(const SymbolicState& start) {
    // Covers a search that ran out of states without a goal, as well as one whose goal was
    // withdrawn earlier.
    if (reachedState == nullptr) return TraceCheck::stands;
    PathList working;
    PathList tried;
    TraceHandle trace = traceStore->getTrace(reachedState->traceIndex);
    replayTrace(configuration, start, *trace, working, &tried);
    if (firstSatisfying(working, expression.get())) return TraceCheck::stands;
    // Every discrete state along the trace up to the transition that failed (to its end when the
    // replayed last states miss the goal) is kept exactly from now on. Once all of them are, the
    // search stores the replayed zones themselves, so a trace that still fails gets no further.
    bool refined = false;
    for (const PathHandle& step : working.empty() ? tried : working) {
        for (const Path* along = step.get(); along != nullptr; along = along->getPredecessor().get())
            refined = passedWaiting->keepExact(along->getState()) || refined;
    }
    // Both are reset before the search resumes; otherwise the loop would stop at once and replay
    // the same failed trace.
    reachedState = nullptr;
    stopped = false;
    next->put(nullptr);
    if (refined) return TraceCheck::refined;
    // Reached only when no state could be made more exact, so repeating the search would not help:
    // it goes on, but a goal was met that could not be confirmed.
    if (undecided != nullptr) *undecided = true;
    return TraceCheck::withdrawn;
}

pipeline::Connectable* createReachabilityFilter(pipeline::StageRegistry& registry, const char*) {
    return new ReachabilityFilter(registry);
}
