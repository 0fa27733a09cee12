#include "runtime/deadlock_expressions.h"

#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/function_to_sink_adapter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/deadlock_helper.h"
#include "runtime/symbolic_state.h"

DeadlockPredicate::DeadlockPredicate(FilterConfiguration& configuration, System* system,
                                     uint32_t workingDimension, bool searchStates)
    : Expression(false, false),
      configuration(configuration),
      system(system),
      searchStates(searchStates),
      working(workingDimension) {
    auto take = [this](dbm::fed_t* enabled) { return takeEnabledZone(*enabled); };
    auto* adapter = new pipeline::FunctionToSinkAdapter<decltype(take), dbm::fed_t>(take);
    collection.add(adapter);
    helper = new DeadlockHelper(configuration);
    collection.add(helper);
    helper->setSink(adapter);
    collection.setProperty(pipeline::property::SYSTEM, system);
    collection.start();
}

DeadlockPredicate::~DeadlockPredicate() {
    collection.finish();
}

SymbolicState& DeadlockPredicate::symbolicFormOf(PublicState& state, const char* expression) {
    SymbolicState* symbolic = state.asSymbolic();
    if (symbolic == nullptr) throw Bug(std::string(expression) + " evaluates symbolic states only");
    return *symbolic;
}

void DeadlockPredicate::examine(SymbolicState& state) {
    dbm::fed_t& zone = state.getZone();
    if (!searchStates || tauClock < 0 || static_cast<uint32_t>(tauClock) >= zone.getDimension()) {
        helper->put(&state);
        return;
    }
    // No guard, invariant or reset reads the clock that times a trace, so the helper sees the zone with
    // it free: whether a valuation is deadlocked depends on the model's clocks alone. The helper takes
    // the zone as closed under delay, but a fastest search cuts the time clock at its cost bound, and
    // through it the model's clocks, so that a transition enabled only after the cut would look
    // disabled. The cut leaves no mark on the zone (the extrapolation may free the clock again), so
    // time passes again on every state of a search; on a zone closed under delay, as an uncut state
    // or a step of a trace is, that adds nothing.
    const dbm::fed_t timed = zone;
    try {
        dbm::freeClock(zone, static_cast<uint32_t>(tauClock));
        if (!state.isUrgentOrCommitted(nullptr) && !state.hasUrgentSynchronisation(nullptr)) {
            state.delay();
            system->checkInvariants(state, nullptr);
        }
        helper->put(&state);
    } catch (...) {
        zone = timed;
        throw;
    }
    zone = timed;
}

DeadlockExpr::DeadlockExpr(FilterConfiguration& configuration, System* system, bool searchStates)
    : DeadlockPredicate(configuration, system, 1, searchStates) {}

void DeadlockExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitDeadlockExpr(this);
}

ExpressionHandle DeadlockExpr::negate() {
    return ExpressionHandle(new NotDeadlockExpr(configuration, system.get(), searchStates));
}

int32_t DeadlockExpr::evaluate(PublicState& state) {
    SymbolicState& symbolic = symbolicFormOf(state, "DeadlockExpr");
    working = symbolic.getZone();
    examine(symbolic);
    symbolic.getZone() = working;
    working = resting;
    return symbolic.getZone().isEmpty() ? 0 : 1;
}

void DeadlockExpr::normalise() {
    throw Bug("DeadlockExpr::normalise() is not implemented");
}

bool DeadlockExpr::takeEnabledZone(const dbm::fed_t& enabled) {
    working -= enabled;
    return !working.isEmpty();
}

NotDeadlockExpr::NotDeadlockExpr(FilterConfiguration& configuration, System* system, bool searchStates)
    : DeadlockPredicate(configuration, system, static_cast<uint32_t>(system->getClockIndices().size()),
                        searchStates) {}

void NotDeadlockExpr::accept(ExpressionVisitor& visitor) {
    visitor.visitNotDeadlockExpr(this);
}

ExpressionHandle NotDeadlockExpr::negate() {
    return ExpressionHandle(new DeadlockExpr(configuration, system.get(), searchStates));
}

int32_t NotDeadlockExpr::evaluate(PublicState& state) {
    SymbolicState& symbolic = symbolicFormOf(state, "NotDeadlockExpr");
    examine(symbolic);
    // Stepping back frees reset clocks and the past reaches below the zone: what is enabled is kept
    // only where the state is.
    working &= symbolic.getZone();
    symbolic.getZone() = working;
    working.setEmpty();
    return symbolic.getZone().isEmpty() ? 0 : 1;
}

void NotDeadlockExpr::normalise() {
    throw Bug("NotDeadlockExpr::normalise() is not implemented");
}

bool NotDeadlockExpr::takeEnabledZone(const dbm::fed_t& enabled) {
    working |= enabled;
    return true;
}
