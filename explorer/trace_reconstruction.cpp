/*
 * Turns recorded transitions back into states. replayTrace keeps a list of the current last steps,
 * feeds each of them through a ReplayChain for the next transition and prunes the result before it
 * moves on. StepAppender ends that chain: it reads the source step and transition from fields that
 * the chain sets before each put, and appends to the list it shares with replayTrace. Each new
 * step holds its predecessor, so dropping a step also frees the part of its history that nothing
 * else holds.
 */
#include "explorer/trace_reconstruction.h"

#include <memory>
#include <utility>

#include "explorer/stage_by_name.h"
#include "explorer/successor_filter.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/successor.h"
#include "runtime/system.h"

Path::~Path() {
    releaseState(state);
    // Predecessors held only by this chain die one after the other instead of recursively.
    PathHandle link = std::move(predecessor);
    // A count of 1 means that only `link` holds the step. Its predecessor is moved out first, so
    // its destructor finds nothing to descend into. A step that others still hold ends the loop
    // and just loses this reference.
    while (link && link->getReferenceCount() == 1) {
        PathHandle further = std::move(link->predecessor);
        link = std::move(further);
    }
}

// Steps can be shared by several chains, and a shared step has room for one forward link, so the
// links follow the chain that was linked last.
Path* Path::linkForward() {
    Path* step = this;
    while (step->predecessor) {
        step->predecessor->successorLink = step;
        step = step->predecessor.get();
    }
    return step;
}

namespace {

// The end of the replay chain: turns each successor into steps, one per DBM of its zone, after the
// step it was replayed from.
class StepAppender : public pipeline::Sink<Successor> {
  public:
    explicit StepAppender(PathList& working) : working(working) {}

    bool put(Successor* successor) override {
        // A null, such as feed puts after a directly applied transition, carries no state to
        // append.
        if (successor == nullptr) return false;
        SymbolicState* state = successor->state;
        dbm::fed_t& zone = state->getZone();
        if (zone.isEmpty()) {
            // The appender takes over the state it is given; no step will own this one, so it is
            // released here.
            state->release();
            return true;
        }
        auto dbm = zone.begin();
        // The second and later DBMs get copies of the discrete part, while the first keeps the
        // original state and is appended last: a zone of D1, D2, D3 gives steps in the order D2,
        // D3, D1.
        for (++dbm; dbm != zone.end(); ++dbm) {
            SymbolicState* part = state->cloneDiscrete();
            part->getZone() = *dbm;
            working.push_back(PathHandle(new Path(source, transition, part)));
        }
        // Cut down only now, because the loop above still reads the other DBMs from this zone.
        zone = *zone.begin();
        working.push_back(PathHandle(new Path(source, transition, state)));
        return true;
    }

    // The step being extended (none for the start) and the transition replayed from it.
    PathHandle source;
    Transition transition = Trace::emptyTransition();

  private:
    PathList& working;
};

// The private chain of one replay.
class ReplayChain {
  public:
    ReplayChain(pipeline::StageRegistry& configuration, System& system, PathList& working)
        : full(system.hasPriorities || system.hasGuardedBroadcastReceivers) {
        delay = createStage<pipeline::Filter<Successor, Successor>>(configuration, "delay-filter", stages);
        successor =
            createStage<pipeline::Filter<Successor, Successor>>(configuration, "successor-filter", stages);
        appender = new StepAppender(working);
        stages.add(appender);
        if (full) {
            copy = createStage<pipeline::Filter<Successor, Successor>>(configuration, "copy-filter", stages);
            transition = createStage<pipeline::Filter<SymbolicState, Successor>>(configuration,
                                                                                 "transition-filter", stages);
        }
        // Without a transition stage the recorded transition is applied directly.
        full = full && transition != nullptr;
        stages.setProperty(pipeline::property::SYSTEM, &system);
        stages.start();
        if (delay != nullptr) delay->setSink(appender);
        // Both routes join here: at the delay stage, or at the appender when there is none.
        afterFilter = delay != nullptr ? static_cast<pipeline::Sink<Successor>*>(delay) : appender;
        if (full) {
            pipeline::Generator<Successor>* last = transition;
            // Links transition, copy and successor in this order and skips a missing one.
            // `beforeFilter` ends as the last stage present, whose sink keepOnly sets later.
            for (pipeline::Filter<Successor, Successor>* stage : {copy, successor}) {
                if (stage == nullptr) continue;
                if (last != nullptr) last->setSink(stage);
                last = stage;
            }
            beforeFilter = last;
        } else if (successor != nullptr) {
            successor->setSink(afterFilter);
        }
    }

    // The start state: delayed into first steps.
    void begin(SymbolicState* start) {
        // Without a source, the steps made from the start state have no predecessor, which is
        // where linkForward stops.
        appender->source.release();
        appender->transition = Trace::emptyTransition();
        Successor initial{start, Trace::emptyTransition(), {}};
        if (delay != nullptr)
            delay->put(&initial);
        else
            appender->put(&initial);
    }

    // Replays one transition from a state, appending the steps it gives after `from`.
    void feed(const PathHandle& from, SymbolicState* state, Transition recorded) {
        // Set before the put, since the appender labels whatever arrives with these two values.
        appender->source = from;
        appender->transition = recorded;
        // The full route hands over just the state and lets the filter pick out the recorded
        // transition; the direct route sends the transition along with the state.
        if (full) {
            keepOnly(recorded);
            transition->put(state);
        } else {
            Successor step{state, recorded, {}};
            successor->put(&step);
            successor->put(nullptr);
        }
    }

  private:
    // Puts a stage that keeps only the recorded transition between the successor stage and the
    // delay stage; a new one for each transition of the trace.
    void keepOnly(Transition recorded) {
        // All steps of one round are fed the same transition, so the filter is kept until another
        // one comes.
        if (byTransition && keptTransition == recorded) return;
        byTransition = std::make_unique<FilterSuccessorByTransition>(recorded);
        keptTransition = recorded;
        byTransition->setSink(afterFilter);
        // The previous filter was destroyed by the assignment above, so this sink must be replaced
        // before the next put.
        beforeFilter->setSink(byTransition.get());
    }

    bool full;
    pipeline::ConnectableCollection stages;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    StepAppender* appender = nullptr;
    pipeline::Generator<Successor>* beforeFilter = nullptr;
    pipeline::Sink<Successor>* afterFilter = nullptr;
    std::unique_ptr<FilterSuccessorByTransition> byTransition;
    Transition keptTransition = nullptr;
};

// Leaves no step whose state is included in another's; of equal ones the earliest stays.
void prune(PathList& steps) {
    // Each step is compared with the later ones only, since an earlier survivor has already been
    // compared with it. With x<=3, x<=5, x<=5 in otherwise equal states, the first is a subset of
    // the second and goes; the second then removes its equal, leaving one step.
    auto v = steps.begin();
    while (v != steps.end()) {
        bool vRemoved = false;
        for (auto w = std::next(v); w != steps.end();) {
            const dbm::Relation relation = (*v)->getState().relation((*w)->getState());
            if (relation == dbm::Superset || relation == dbm::Equal) {
                w = steps.erase(w);
            } else if (relation == dbm::Subset) {
                v = steps.erase(v);
                vRemoved = true;
                break;
            } else {
                ++w;
            }
        }
        // After a removal `v` already stands on the following step; advancing again would skip it.
        if (!vRemoved) ++v;
    }
}

}  // namespace

void replayTrace(pipeline::StageRegistry& configuration, const SymbolicState& start, Trace& trace,
                 PathList& working, PathList* tried) {
    System& system = *start.getSystem();
    ReplayChain chain(configuration, system, working);
    working.clear();
    chain.begin(start.clone());
    trace.rewind();
    while (!trace.atEnd()) {
        if (tried != nullptr) tried->clear();
        PathList extended;
        // The steps to extend are moved out, because the appender fills `working` while the loop
        // below runs.
        extended.swap(working);
        for (const PathHandle& step : extended) {
            // The chain consumes the state it is fed, so it gets a clone and the step keeps its
            // own.
            chain.feed(step, step->getState().clone(), trace.current());
            if (tried != nullptr) tried->push_back(step);
        }
        // Steps that gave no successor die here unless `tried` or another holder keeps them.
        extended.clear();
        prune(working);
        // Leaves before `tried` is cleared for another round, so it still names the steps that
        // failed.
        if (working.empty()) return;
        trace.next();
    }
}

PathHandle firstSatisfying(const PathList& steps, Expression* expression) {
    for (const PathHandle& step : steps) {
        if (expression == nullptr) return step;
        // Evaluating a clone keeps any effect of the expression away from the step's own state.
        SymbolicState* probe = step->getState().clone();
        const int32_t satisfied = expression->evaluate(*probe);
        probe->release();
        if (satisfied != 0) return step;
    }
    return PathHandle();
}

PathHandle generateTrace(pipeline::StageRegistry& configuration, const SymbolicState& start, Trace& trace,
                         Expression* expression) {
    PathList working;
    replayTrace(configuration, start, trace, working, nullptr);
    return firstSatisfying(working, expression);
}
