// The state-level operations every checking method shares: the initial states, the invariant test,
// the updates of a transition (one after the other, or in modest mode all reading the values from
// before it) and the step back of a zone over a transition.
#include <memory>

#include "foundation/base/int_arrays.h"
#include "foundation/dbm/scratch_buffer.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/runtime_errors.h"
#include "runtime/state_decorators.h"
#include "runtime/step_back_recorder.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

// Tests the static processes in order and stops at the first invariant that evaluates to 0. A null
// mask tests them all; otherwise the mask must hold one byte per static process, and a zero byte
// skips that process. A location without an invariant counts as satisfied.
bool System::checkInvariants(PublicState& state, const char* mask) {
    for (size_t i = 0; i < staticProcesses.size(); ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        // The position in staticProcesses serves as the process index here, while the other
        // methods ask the process for getIndex(), so the two must agree.
        const ExpressionHandle& invariant = state.getLocation(static_cast<int32_t>(i))->getInvariant();
        if (invariant && invariant->evaluate(state) == 0) return false;
    }
    return true;
}

// The state comes from newSymbolicState() and belongs to the caller on return. Values, locations
// and the zone are all set before the invariants run, since an invariant may read any of them.
SymbolicState* System::createInitialSymbolicState(const char* mask) {
    SymbolicState* state = newSymbolicState();
    bool defined;
    // An invariant that cannot be evaluated fails the call too; the state goes back to the pool either way.
    try {
        IntValueVector& ints = state->getVariableVector();
        // total() includes the extended part, so values left by spawned processes in a recycled
        // state are cleared too.
        base::fillInts(ints.getValues(), static_cast<size_t>(ints.total()), 0);
        IntValueVector& metas = state->getMetaVector();
        base::fillInts(metas.getValues(), static_cast<size_t>(metas.total()), 0);
        for (const ProcessHandle& process : staticProcesses)
            state->setLocation(process->getIndex(), process->initialLocation);
        state->getZone().setZero();
        // Runs after the zero fill, which would otherwise wipe these values.
        for (int32_t index : stateVariableIndices) {
            Variable* variable = getVariable(index);
            variable->setValue(*state, variable->getInitialValue());
        }
        defined = checkInvariants(*state, mask);
    } catch (...) {
        state->release();
        throw;
    }
    // This lies outside the try block, so the state must be released here before the throw.
    if (!defined) {
        state->release();
        throw InitialStateUndefinedException();
    }
    return state;
}

// The unique_ptr frees the state if a value, a clock or an invariant throws; the caller owns the
// returned pointer.
ConcreteState* System::createInitialConcreteState() {
    auto state = std::make_unique<ConcreteState>(this);
    IntValueVector& ints = state->getVariableVector();
    base::fillInts(ints.getValues(), static_cast<size_t>(ints.getSize()), 0);
    IntValueVector& metas = state->getMetaVector();
    base::fillInts(metas.getValues(), static_cast<size_t>(metas.getSize()), 0);
    for (int32_t index : stateVariableIndices) {
        Variable* variable = getVariable(index);
        variable->setValue(*state, variable->getInitialValue());
    }
    // An FPVariable keeps 0 as its integer initial value, so its real start value has to go
    // through the double accessors.
    for (int32_t index : fpVariableIndices) {
        auto* variable = static_cast<FPVariable*>(getVariable(index));
        variable->setDoubleValue(*state, variable->getInitialDoubleValue());
    }
    // Clocks likewise start from a double, which may be fractional.
    for (int32_t index : clockIndices) {
        auto* clock = static_cast<ClockVariable*>(getVariable(index));
        clock->setDoubleValue(*state, clock->getInitialClockValue());
    }
    for (const ProcessHandle& process : staticProcesses)
        state->setLocation(process->getIndex(), process->initialLocation);
    if (!checkInvariants(*state, nullptr)) throw InitialStateUndefinedException();
    return state.release();
}

namespace {

// Every integer value the state holds, spawned processes' included, so a private copy of them can
// take every write.
int32_t intValueCount(PublicState& state, int32_t staticSlots) {
    if (ConcreteState* concrete = state.asConcrete()) return concrete->getVariableVector().total();
    if (SymbolicState* symbolic = state.asSymbolic()) return symbolic->getVariableVector().total();
    return staticSlots;
}

// The edge array must end with a null pointer. Updates run in array order between the two optional
// system-wide expressions, and an edge without an assignment is skipped.
void runUpdates(PublicState& target, const ExpressionHandle& before, const Edge* const* edges,
                const ExpressionHandle& after) {
    if (before) before->evaluate(target);
    for (; *edges != nullptr; ++edges)
        if (const ExpressionHandle& update = (*edges)->getAssignment()) update->evaluate(target);
    if (after) after->evaluate(target);
}

}  // namespace

// With x=1 and y=2, the updates x:=y and y:=x give x=2, y=2 when run in sequence, but x=2, y=1 in
// modest mode, because both then read the old values.
void System::applyUpdates(PublicState& state, const Edge* const* edges) {
    if (!modestMode) {
        runUpdates(state, beforeUpdate, edges, afterUpdate);
        return;
    }
    const int32_t count = intValueCount(state, intSlotCount);
    // The buffer is kept between calls and only ever grows, so calls on one System must not
    // overlap.
    if (modestBuffer.size() < static_cast<size_t>(count)) modestBuffer.resize(static_cast<size_t>(count));
    ModestState target(&state, modestBuffer.data(), count);
    runUpdates(target, beforeUpdate, edges, afterUpdate);
    // Must come after the last expression has been evaluated, or later reads would see new values.
    target.commit();
}

// Evaluates the invariants of the current locations, the optional extra condition, the clock
// guards and the updates against a recorder, then lets the recorder transform the zone.
void System::stepBack(SymbolicState& state, const Edge* const* edges, dbm::fed_t& zone, Expression* extra) {
    dbm::ScratchBuffer<int32_t, 64> intCopy(static_cast<size_t>(state.getVariableVector().getSize()));
    dbm::ScratchBuffer<int32_t, 16> metaCopy(static_cast<size_t>(state.getMetaVector().getSize()));
    StepBackRecorder recorder(&state, intCopy.data(), metaCopy.data(), stepBackConstraints, stepBackResets);
    for (const ProcessHandle& process : staticProcesses) {
        const ExpressionHandle& invariant = state.getLocation(process->getIndex())->getInvariant();
        if (invariant) invariant->evaluate(recorder);
    }
    if (extra != nullptr) extra->evaluate(recorder);
    for (const Edge* const* edge = edges; *edge != nullptr; ++edge)
        (*edge)->evaluateClockGuard(recorder);
    // Follows the guards and invariants, which have to read the values from before the updates.
    applyUpdates(recorder, edges);
    recorder.applyBackward(zone);
}
