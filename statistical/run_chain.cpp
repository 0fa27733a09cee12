/*
 * Builds and wires the stages that a run's state passes through. Flags and keys are set first;
 * then the first stage is chosen, the links are made and the clock is started, which needs the
 * System to be known.
 */
#include "statistical/run_chain.h"

#include "explorer/job_progress_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/system.h"
#include "statistical/concrete_delay.h"
#include "statistical/concrete_transitions.h"

namespace property = pipeline::property;

RunChain::RunChain()
    : delay(new ConcreteDelay),
      transitions(new ConcreteTrans),
      progress(new JobProgressFilter<ConcreteState>) {}

void RunChain::setFlags(bool* error, bool* deadEnd, int32_t* steps) {
    delay->setErrorFlag(error);
    transitions->setErrorFlag(error);
    delay->setInfiniteDelayFlag(deadEnd);
    transitions->setStepCounter(steps);
}

void RunChain::readProperty(const char* key, void* value) {
    if (key == property::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == property::SILENT) {
        silent = *static_cast<bool*>(value);
    }
}

void RunChain::chooseFirstStage() {
    if (silent) {
        firstStage = delay;
    } else {
        firstStage = progress;
        progress->setSink(delay);
    }
}

void RunChain::link(pipeline::Sink<ConcreteState>* end) {
    delay->setSink(transitions);
    transitions->setSink(end);
    // Passes an address rather than a value, so the transitions can follow later changes of the
    // delay's flag.
    transitions->setHasStoredDelay(&delay->hasStoredDelay());
}

void RunChain::startClock() {
    system->addTimeClock();
    system->resetStatistics();
}

void RunChain::stopClock() {
    // A missing System is tolerated here, unlike in startClock, so finishing without one does no
    // harm.
    if (system != nullptr) system->removeTimeClock();
}
