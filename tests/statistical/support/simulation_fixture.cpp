/*
 * Compiles a model, hands out copies of its initial state, and wires the delay and transition
 * stages to flags, logs and texts held in the same struct as the stage. Tests either drive one
 * stage alone and read its log, or link the two by replacing the delay stage's sink. The stages
 * receive addresses rather than values, so the system and the chain have to stay in place while a
 * stage is in use.
 */
#include "support/simulation_fixture.h"

#include <stdexcept>

#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/system.h"
#include "runtime/system_clock_accessor.h"

namespace statistical_testing {

bool SuccessorLog::put(ConcreteSuccessor* successor) {
    ++count;
    process = successor->process;
    urgent = successor->urgent;
    // A null set means no restriction, while an empty one still counts as restricted and leaves
    // allowedChannels empty.
    restricted = successor->allowedSyncs != nullptr;
    allowedChannels.clear();
    if (restricted)
        for (const auto& [process, channel] : *successor->allowedSyncs)
            allowedChannels.push_back(channel);
    return true;
}

// The initial state is built from the compiled system, which works because compiled is declared
// before initial and so is constructed first.
SimulationModel::SimulationModel(const std::string& xml)
    : compiled(xml), initial(compiled.system->createInitialConcreteState()) {}

std::unique_ptr<ConcreteState> SimulationModel::initialState() const {
    return std::make_unique<ConcreteState>(*initial);
}

int32_t clockNumber(const System& system, const std::string& name) {
    const SystemClockAccessor names(system);
    const auto clocks = static_cast<int32_t>(system.getClockIndices().size());
    // The search starts at 1, so index 0 is never matched; with three clock indices it tries 1 and
    // 2. An unknown name throws instead of returning an index that callers would use on the
    // valuation.
    for (int32_t clock = 1; clock < clocks; ++clock)
        if (names.getClockName(static_cast<uint32_t>(clock)) == name) return clock;
    throw std::invalid_argument("no clock " + name);
}

double clockValue(ConcreteState& state, const std::string& name) {
    return state.getClockValuation().values[clockNumber(*state.getSystem(), name)];
}

void setClock(ConcreteState& state, const std::string& name, double value) {
    // Overwrites this one entry of the state's valuation in place; other clocks keep their values.
    state.getClockValuation().values[clockNumber(*state.getSystem(), name)] = value;
}

std::string locationName(const ConcreteState& state, int32_t process) {
    return state.getLocation(process)->getName();
}

DelayChain::DelayChain(System& system) {
    delay.setProperty(pipeline::property::SYSTEM, &system);
    delay.setProperty(pipeline::property::FEEDBACK, &feedback);
    delay.setProperty(pipeline::property::SMCDELAYVARIABLE, &lastDelay);
    delay.setSink(&successors);
    delay.setQuerySink(&querySink);
    delay.setInfiniteDelayFlag(&infiniteDelay);
    delay.setStopFlag(&stop);
    delay.setErrorFlag(&error);
}

TransitionChain::TransitionChain(System& system) {
    transitions.setProperty(pipeline::property::SYSTEM, &system);
    transitions.setProperty(pipeline::property::FEEDBACK, &feedback);
    transitions.setSink(&passed);
    transitions.setStepCounter(&steps);
    transitions.setErrorFlag(&error);
    transitions.setHasStoredDelay(&storedDelays);
    // Marks each static process as having a stored delay, so a test can step one without running
    // the delay stage. Filling the vector after its address was passed is fine, since the vector
    // object itself does not move.
    storedDelays.assign(system.getStaticProcesses().size(), true);
    transitions.start();
}

bool TransitionChain::step(ConcreteState& state, int32_t process, bool urgent) {
    // The successor lives only for this call, and fields not set here, such as allowedSyncs, keep
    // their defaults. It points to the caller's state, not to a copy.
    ConcreteSuccessor successor;
    successor.state = &state;
    successor.process = process;
    successor.urgent = urgent;
    return transitions.put(&successor);
}

}  // namespace statistical_testing
