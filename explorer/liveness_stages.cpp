/*
 * Narrows and judges one symbolic state at a time. Both delay filters cut the zone in place to the
 * path condition, let time pass if it may, cut the result again by the condition and the
 * invariants, and release the state when nothing is left. The detectors drop no state: they report
 * its trace index twice if the test succeeds and return true either way. The filters need their
 * expression before the first put, since they evaluate it without a null check.
 */
#include "explorer/liveness_stages.h"

#include "explorer/time_passage.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/function_to_sink_adapter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"

namespace {

// Runs the narrowing; the state goes back to the pool when it is dropped or the narrowing throws.
template <class Narrowing>
bool passNarrowed(Successor* successor, pipeline::Sink<Successor>* next, Narrowing narrowing) {
    SymbolicState* state = successor->state;
    bool kept;
    try {
        kept = narrowing(*state);
    } catch (...) {
        state->release();
        throw;
    }
    if (!kept) {
        state->release();
        return false;
    }
    // This call stays outside the try block: the next stage now has the state, and a release here
    // after it throws could be a second one.
    return next->put(successor);
}

}  // namespace

void RestrictedDelayFilter::setProperty(const char* key, void* value) {
    if (key != pipeline::property::EXPRESSION) return;
    expression = ExpressionHandle(static_cast<Expression*>(value));
    negation = expression ? expression->negate() : ExpressionHandle();
}

bool RestrictedDelayFilter::put(Successor* successor) {
    return passNarrowed(successor, next, [this](SymbolicState& state) { return restrict(state); });
}

bool RestrictedDelayFilter::restrict(SymbolicState& state) {
    if (expression->evaluate(state) == 0) return false;
    if (timeMayPass(state)) {
        state.delay();
        const dbm::fed_t delayed = state.getZone();
        dbm::fed_t kept(delayed.getDimension());
        // Example with the condition x <= 3 or x >= 5 and entry at x = 0: the delayed part is x >=
        // 0, the condition leaves both pieces, and the negation gives 3 < x < 5, whose future is x
        // > 3. Subtracting it keeps x <= 3; the piece x >= 5 goes although the condition holds
        // there, because delay reaches it only through the gap.
        for (const dbm::matrix_t& part : delayed) {
            state.getZone() = part;
            if (expression->evaluate(state) == 0) continue;
            dbm::fed_t inside = state.getZone();
            // evaluate cuts the state's zone in place, so the uncut part is put back before the
            // negation is evaluated.
            state.getZone() = part;
            if (negation->evaluate(state) != 0) {
                dbm::fed_t beyond = state.getZone();
                takeFuture(state, beyond);
                inside -= beyond;
            }
            kept |= inside;
        }
        if (kept.isEmpty()) return false;
        state.getZone() = kept;
    }
    return state.getSystem()->checkInvariants(state, nullptr);
}

void ConvexDelayFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::EXPRESSION) expression = ExpressionHandle(static_cast<Expression*>(value));
}

bool ConvexDelayFilter::put(Successor* successor) {
    return passNarrowed(successor, next, [this](SymbolicState& state) { return restrict(state); });
}

bool ConvexDelayFilter::restrict(SymbolicState& state) {
    if (expression->evaluate(state) == 0) return false;
    if (timeMayPass(state)) {
        state.delay();
        // The result can be ignored: the zone before the delay met the condition and is still
        // inside the delayed zone, so the cut leaves something. One cut is enough because a
        // straight delay between two points of a convex set stays inside it.
        expression->evaluate(state);
    }
    return state.getSystem()->checkInvariants(state, nullptr);
}

DeadlockDetector::DeadlockDetector(pipeline::StageRegistry& registry) {
    // isDeadlocked fills live before it calls the helper, and each enabled zone the helper sends
    // is subtracted here. False means that no candidate valuation is left.
    auto take = [this](dbm::fed_t* enabled) {
        live -= *enabled;
        return !live.isEmpty();
    };
    auto* adapter = new pipeline::FunctionToSinkAdapter<decltype(take), dbm::fed_t>(take);
    members.add(adapter);
    helper = new DeadlockHelper(registry);
    members.add(helper);
    helper->setSink(adapter);
}

bool DeadlockDetector::put(Successor* successor) {
    SymbolicState& state = *successor->state;
    if (isDeadlocked(state)) {
        std::pair<int32_t, int32_t> end(state.traceIndex, state.traceIndex);
        next->put(&end);
    }
    return true;
}

bool DeadlockDetector::isDeadlocked(SymbolicState& state) {
    // The work is done on a clone, because the later branches of the fan-out still need the state
    // with its own zone.
    SymbolicState* delayed = state.clone();
    try {
        const bool mayDelay = timeMayPass(*delayed);
        if (mayDelay) {
            delayed->delay();
            delayed->getSystem()->checkInvariants(*delayed, nullptr);
        }
        live = state.getZone();
        helper->put(delayed);
        if (!live.isEmpty()) {
            // What delay reaches outside the state, and its past, leads out of the state.
            dbm::fed_t& outside = delayed->getZone();
            // Example: if the condition cut the state to x <= 3 but the invariants let x grow
            // further, outside is x > 3 and its past covers the whole zone, so live becomes empty
            // and no deadlock is reported. If the invariant itself is x <= 3, outside is empty and
            // live stays as it is.
            outside -= state.getZone();
            if (mayDelay) takePast(*delayed, outside);
            live -= outside;
        }
    } catch (...) {
        delayed->release();
        live.setEmpty();
        throw;
    }
    delayed->release();
    const bool deadlocked = !live.isEmpty();
    live.setEmpty();
    return deadlocked;
}

bool UnboundednessDetector::put(Successor* successor) {
    SymbolicState& state = *successor->state;
    // Whether time may pass is asked first, since a zone without upper bounds proves nothing in a
    // state where time stands still.
    if (timeMayPass(state) && letsTimeDiverge(state, state.getZone())) {
        std::pair<int32_t, int32_t> end(state.traceIndex, state.traceIndex);
        next->put(&end);
    }
    return true;
}
