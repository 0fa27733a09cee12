/*
 * Composes the explanation of why a simulation run cannot go on. Each diagnostic contributes only
 * its closing sentence and the process concerned; one common routine raises the abort flag and
 * writes locations, clocks and variables ahead of that sentence. The text is built completely
 * before it replaces the feedback.
 */
#include "statistical/simulator_diagnostics.h"

#include <sstream>

#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/edge_array.h"
#include "runtime/location.h"
#include "runtime/system.h"
#include "runtime/system_clock_accessor.h"

void SimuError::timeLocked(PublicState& state, int32_t process) {
    report(state, process, "\nis time-locked.\n", nullptr);
}

void SimuError::hybridGuardWithoutUrgentChannel(PublicState& state, int32_t process) {
    report(state, process, "\nhas a general hybrid guard enabled without urgent channel.", nullptr);
}

void SimuError::inputDeterminism(PublicState& state, int32_t process) {
    report(state, process, "\nviolates input determinism.", nullptr);
}

void SimuError::modelSanity(PublicState& state, int32_t process, const Edge* const* transition) {
    report(state, process, "\nviolates model sanity with transition\n", transition);
}

void SimuError::report(PublicState& state, int32_t process, const char* closing,
                       const Edge* const* transition) {
    // Raised before the feedback is looked at, so the run is aborted even when no text is wanted.
    if (errorFlag != nullptr) *errorFlag = true;
    if (feedback == nullptr) return;
    // The clock values below exist only on a concrete state, so any other state is a programming
    // error.
    ConcreteState* concrete = state.asConcrete();
    if (concrete == nullptr) throw Bug("SimuError: a diagnostic on a state without clock values");
    // The stages' own system ("verifier:SYSTEM"), else the one the state belongs to.
    const System* model = system != nullptr ? system : state.getSystem();

    std::ostringstream text;
    if (process == -1) {
        text << "State\n";
        model->printLocations(state, text, nullptr);
    } else {
        text << "Location " << model->getProcess(process)->name << '.'
             << state.getLocation(process)->getName();
    }
    text << "\n[ ";
    const SystemClockAccessor clockNames(*model);
    const ClockValuation& clocks = concrete->getClockValuation();
    // The precision stays set on the stream, so it also applies to what is written after the
    // clocks.
    text.precision(32);
    // Index 0 is left out: with a total of 3, clocks 1 and 2 are listed.
    for (int32_t clock = 1; clock < clocks.total; ++clock)
        text << clockNames.getClockName(static_cast<uint32_t>(clock)) << '=' << clocks.values[clock] << ' ';
    text << "]\n";
    model->printVariables(state, text);
    text << closing;
    if (transition != nullptr) EdgeArray::print(text, transition);
    *feedback = text.str();
}
