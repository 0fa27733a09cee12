/*
 * Turns a source state into its target in place: clock guards narrow the zone, apply moves the
 * processes and runs the updates, and the next stage receives the same state object. The blocking
 * variant tests a predicate before any of this, while the transition filter only compares edges.
 * Rejected states are released here, and a state handed to the next stage is no longer this
 * stage's to release.
 */
#include "explorer/successor_filter.h"

#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/process.h"
#include "runtime/system.h"

void SuccessorFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::RECORD_SOURCE)
        recordSource = static_cast<SymbolicState*>(value);
    else if (key == pipeline::property::SPACEOPT)
        spaceOptimisation = *static_cast<int32_t*>(value);
}

bool SuccessorFilter::put(Successor* successor) {
    if (successor == nullptr) return true;
    if (!applyTransition(*successor)) return false;
    // Outside the try of applyTransition, so an exception from a later stage does not release the
    // state here.
    return next->put(successor);
}

bool SuccessorFilter::applyTransition(Successor& successor) {
    SymbolicState* state = successor.state;
    try {
        // The guards act on one zone in turn: after x >= 3 on the first edge, x <= 2 on the second
        // leaves nothing and the successor is dropped.
        for (const Edge* const* edge = successor.edges; *edge != nullptr; ++edge)
            if (!(*edge)->evaluateClockGuard(*state)) {
                state->release();
                return false;
            }
        apply(successor);
        return true;
    } catch (...) {
        state->release();
        throw;
    }
}

void SuccessorFilter::apply(Successor& successor) {
    SymbolicState& state = *successor.state;
    if (recordSource != nullptr) {
        // Must precede the moves below, so that the record keeps the source locations, with the
        // zone already narrowed by the guards.
        state.copyDiscreteTo(*recordSource);
        recordSource->getZone() = state.getZone();
    }
    for (const Edge* const* edge = successor.edges; *edge != nullptr; ++edge)
        state.setLocation((*edge)->getProcess()->getIndex(), (*edge)->target);
    // The store flag below is computed last because it judges the target, not the source.
    state.getSystem()->applyUpdates(state, successor.edges);
    switch (spaceOptimisation) {
        case 0:
            state.storeFlag = 1;
            break;
        case 1:
            state.storeFlag = !state.isCommitted(-1) || !state.avoidsLoopEntries(successor.edges) ? 1 : 0;
            break;
        case 2:
            state.storeFlag = state.avoidsLoopEntries(successor.edges) ? 0 : 1;
            break;
        default:
            state.storeFlag = 0;
            break;
    }
}

bool BlockingSuccessorFilter::put(Successor* successor) {
    if (successor == nullptr) return true;
    if (successor->predicate) {
        // Tested before the base stage narrows the zone and moves the processes. The base's
        // handler does not cover this step, so a throw must release the state here.
        bool holds;
        try {
            holds = successor->predicate->evaluate(*successor->state) != 0;
        } catch (...) {
            successor->state->release();
            throw;
        }
        if (!holds) {
            successor->state->release();
            return false;
        }
    }
    return SuccessorFilter::put(successor);
}

bool FilterSuccessorByTransition::put(Successor* successor) {
    if (successor == nullptr) return false;
    if (!EdgeArray::equals(successor->edges, transition)) {
        successor->state->release();
        return false;
    }
    // The successor goes on unchanged; no guard or update is evaluated in this stage.
    return next->put(successor);
}

pipeline::Connectable* createSuccessorFilter(pipeline::StageRegistry&, const char*) {
    return new SuccessorFilter();
}

pipeline::Connectable* createBlockingSuccessorFilter(pipeline::StageRegistry&, const char*) {
    return new BlockingSuccessorFilter();
}
