// Models compiled for the stochastic stages, their concrete states, and the two stages wired as an
// owning checker wires them, with logs in place of the stages that follow.
#ifndef KALVEX_TESTS_STATISTICAL_SUPPORT_SIMULATION_FIXTURE_H
#define KALVEX_TESTS_STATISTICAL_SUPPORT_SIMULATION_FIXTURE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_successor.h"
#include "statistical/concrete_transitions.h"
#include "support/compiled_system.h"

namespace statistical_testing {

// What the delay stage handed on last.
class SuccessorLog : public pipeline::Sink<ConcreteSuccessor> {
  public:
    bool put(ConcreteSuccessor* successor) override;

    int32_t count = 0;
    int32_t process = -2;
    bool urgent = false;
    // The channels the mover may send on, when the stage restricted them.
    std::vector<int32_t> allowedChannels;
    bool restricted = false;
};

class StateLog : public pipeline::Sink<ConcreteState> {
  public:
    bool put(ConcreteState*) override {
        ++count;
        return true;
    }

    int32_t count = 0;
};

// The outcome a statistical checker handed on, and how often it did.
class OutcomeLog : public pipeline::Sink<bool> {
  public:
    bool put(bool* outcome) override {
        received = *outcome;
        ++count;
        return true;
    }

    bool received = false;
    int32_t count = 0;
};

// A compiled model and its initial concrete state.
class SimulationModel {
  public:
    explicit SimulationModel(const std::string& xml);

    System& system() { return *compiled.system; }
    // A fresh copy of the initial state.
    std::unique_ptr<ConcreteState> initialState() const;

    compiler_testing::CompiledSystem compiled;

  private:
    std::unique_ptr<ConcreteState> initial;
};

// Clocks and locations by name.
int32_t clockNumber(const System& system, const std::string& name);
double clockValue(ConcreteState& state, const std::string& name);
void setClock(ConcreteState& state, const std::string& name, double value);
std::string locationName(const ConcreteState& state, int32_t process);

// The delay stage of a model with its owner's flags, texts and sinks; every delay is recorded.
struct DelayChain {
    explicit DelayChain(System& system);

    ConcreteDelay delay;
    SuccessorLog successors;
    StateLog querySink;
    bool infiniteDelay = false;
    bool stop = false;
    bool error = false;
    double lastDelay = -1;
    std::string feedback;
};

// The transition stage of a model with its owner's flags, texts and stored-delay flags.
struct TransitionChain {
    explicit TransitionChain(System& system);

    // One step of `process` on the state.
    bool step(ConcreteState& state, int32_t process, bool urgent = false);

    ConcreteTrans transitions;
    StateLog passed;
    std::vector<bool> storedDelays;
    int32_t steps = 0;
    bool error = false;
    std::string feedback;
};

}  // namespace statistical_testing

#endif
