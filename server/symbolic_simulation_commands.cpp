#include "server/symbolic_simulation_commands.h"

#include <stdexcept>
#include <string>

#include "explorer/stage_by_name.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/deadlock_expressions.h"
#include "runtime/runtime_errors.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/protocol_errors.h"
#include "server/request_reader.h"
#include "server/state_text.h"
#include "server/transition_printing.h"

namespace {

// True for the minimal graph, false for every finite bound.
bool minimalGraphFormat(const Options& options) {
    if (options.zoneFormat != 0 && options.zoneFormat != 1) throw Bug("Invalid zone format");
    return options.zoneFormat == 1;
}

using SuccessorFilterStage = pipeline::Filter<Successor, Successor>;

// The symbolic semantics leaves out what the model does with floating-point values, and a state text
// has no place for them: the symbolic steps are refused on such a model as the symbolic queries are.
void refuseFloatingPoint(const System& system) {
    if (system.usesFloatingPoint) throw ProtocolError("$Property_cannot_be_checked_on_this_system");
}

// Puts the state through transition, copy, source, successor and delay stages into the printer, then
// writes the deadlocked part of its zone. An expression that cannot be evaluated ends the records with
// "3"; the records before it stay.
void writeTransitions(Session& session, ModelChecker& checker, SymbolicState& state, bool minimalGraph) {
    System& system = *checker.getSystem();
    FilterConfiguration& registry = checker.getFilterConfiguration();
    pipeline::ConnectableCollection stages;
    auto* transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", stages);
    auto* successor = createStage<SuccessorFilterStage>(registry, "successor-filter", stages);
    auto* copy = createStage<SuccessorFilterStage>(registry, "copy-filter", stages);
    auto* source = new SourceFilter(system, session.out, minimalGraph);
    stages.add(source);
    auto* printer = new PrintTransitionSink(*source, session.out);
    stages.add(printer);
    auto* delay = createStage<SuccessorFilterStage>(registry, "delay-filter", stages);
    if (transition == nullptr) throw Bug("No transition filter");

    pipeline::Sink<Successor>* tail = printer;
    if (delay != nullptr) {
        delay->setSink(tail);
        tail = delay;
    }
    if (successor != nullptr) {
        successor->setSink(tail);
        tail = successor;
    }
    source->setSink(tail);
    tail = source;
    if (copy != nullptr) {
        copy->setSink(tail);
        tail = copy;
    }
    transition->setSink(tail);

    stages.setProperty(pipeline::property::RECORD_SOURCE, source->getRecordedSource());
    stages.setProperty(pipeline::property::SYSTEM, &system);
    try {
        stages.start();
        transition->put(state.clone());
        stages.finish();

        ExpressionHandle deadlock(new DeadlockExpr(registry, &system));
        if (deadlock->evaluate(state) != 0) {
            const dbm::fed_t whole = state.getZone();
            for (const dbm::matrix_t& matrix : whole) {
                state.getZone() = matrix;
                session.out << "1\n";
                state.write(session.out, minimalGraph);
            }
        }
    } catch (const CannotEvaluateExpression&) {
        session.out << "3\n";
    }
}

}  // namespace

void handleGetInitialState(Session& session) {
    ModelChecker& checker = session.state.obtainModelChecker();
    System& system = *checker.getSystem();
    refuseFloatingPoint(system);
    SymbolicState* state = system.createInitialSymbolicState(nullptr);
    try {
        if (!state->isUrgentOrCommitted(-1) && !state->hasUrgentSynchronisation(-1, nullptr)) state->delay();
        // The server goes on: the error reply is the whole answer.
        if (!system.checkInvariants(*state, nullptr))
            throw std::runtime_error("$The_initial_state_is_not_defined");
        session.out << "ok\n";
        state->write(session.out, minimalGraphFormat(session.state.options));
    } catch (...) {
        state->release();
        throw;
    }
    state->release();
}

void handleGetTransitions(Session& session) {
    std::string text;
    const bool whole = readSymbolicStateRequest(session.in, text);
    ModelChecker& checker = session.state.obtainModelChecker();
    if (!whole) throw ProtocolError("$State_inconsistent_with_current_system");
    System& system = *checker.getSystem();
    refuseFloatingPoint(system);
    SymbolicState* state = readState(system, text);
    try {
        session.out << "ok\n";
        writeTransitions(session, checker, *state, minimalGraphFormat(session.state.options));
    } catch (...) {
        state->release();
        throw;
    }
    state->release();
    session.out << "\n.\n";
}
