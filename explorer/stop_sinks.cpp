/*
 * Ends a search chain by storing its result and reporting back through properties set on the
 * pipeline it was given. The two state sinks share `reached`, which owns one state at a time, and
 * `cost`, whose address MinCostSink hands out as the bound. States arrive through put, and one
 * that is not kept is released on the spot.
 */
#include "explorer/stop_sinks.h"

#include "foundation/pipeline/property_keys.h"

namespace {

// The value of "verifier:STOP"; receivers only test that the key arrived.
bool stopValue = true;

}  // namespace

StopSink::StopSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction)
    : pipeline(pipeline), costFunction(costFunction) {}

StopSink::~StopSink() {
    releaseState(reached);
}

// The new state must not be the one already kept, because the old one is released before the
// pointer is replaced.
void StopSink::keep(SymbolicState* state) {
    releaseState(reached);
    reached = state;
}

bool StopSink::put(Successor* successor) {
    if (successor == nullptr) {
        keep(nullptr);
        return false;
    }
    keep(successor->state);
    if (costFunction != nullptr) cost = costFunction(*reached);
    pipeline.setProperty(pipeline::property::STOP, &stopValue);
    pipeline.setProperty(pipeline::property::REACHEDSTATE, reached);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction)
    : StopSink(pipeline, costFunction) {
    // Replaces the base's 0, under which a goal of cost 5 would fail the `stateCost < cost` test.
    cost = noCost;
    pipeline.setProperty(pipeline::property::MINCOST, &cost);
}

MinCostSink::MinCostSink(pipeline::Connectable& pipeline, SymbolicState::CostFunction costFunction,
                         SymbolicState* found)
    : StopSink(pipeline, costFunction) {
    // Ownership passes to the sink here, so the base destructor releases the state unless
    // takeReached hands it over.
    reached = found;
    cost = costFunction(*found);
    pipeline.setProperty(pipeline::property::MINCOST, &cost);
}

bool MinCostSink::put(Successor* successor) {
    if (successor == nullptr) {
        // The bound came from the state given up: nothing may be pruned by it any more.
        keep(nullptr);
        cost = noCost;
        pipeline.setProperty(pipeline::property::MINCOST, &cost);
        return false;
    }
    const int32_t stateCost = costFunction(*successor->state);
    // The test is strict: with a bound of 7, another goal of cost 7 is released and one of cost 6
    // replaces the kept state.
    if (stateCost < cost) {
        cost = stateCost;
        pipeline.setProperty(pipeline::property::MINCOST, &cost);
        keep(successor->state);
        pipeline.setProperty(pipeline::property::REACHEDSTATE, reached);
    } else {
        successor->state->release();
    }
    return true;
}

bool TraceStopSink::put(std::pair<int32_t, int32_t>* pair) {
    // Both indices are copied before the stop request, so they are readable as soon as the chain
    // reacts to it.
    traceStart = pair->first;
    traceEnd = pair->second;
    found = true;
    pipeline.setProperty(pipeline::property::STOP, &stopValue);
    return true;
}

bool SimpleStop::put(bool* value) {
    outcome = value != nullptr && *value;
    return outcome;
}
