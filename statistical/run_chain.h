// The stages every statistical checker simulates its runs through: a progress report (left out when
// silent), the delay and the transitions, ahead of the checker's own end stage. The chain creates the
// three stages; the checker adds them to its members in its own order (which fixes the order keys
// and start/finish reach them), wires its end stage and owns the flags the stages raise. The chain
// also holds the System, whose "#time" clock lives from start to finish.
#ifndef KALVEX_STATISTICAL_RUN_CHAIN_H
#define KALVEX_STATISTICAL_RUN_CHAIN_H

#include <cstdint>

#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"

class ConcreteDelay;
class ConcreteTrans;
class System;
template <class T>
class JobProgressFilter;

class RunChain {
  public:
    // Creates the stages; the checker's members own them once added.
    RunChain();

    // Both stages' error flag, the delay's dead-end flag and the transitions' step counter.
    void setFlags(bool* error, bool* deadEnd, int32_t* steps);
    // Takes SYSTEM and SILENT; the checker still forwards every key to its members.
    void readProperty(const char* key, void* value);
    // The delay when silent, else progress → delay.
    void chooseFirstStage();
    // delay → transitions → `end`, and the transitions see the delay's stored delay.
    void link(pipeline::Sink<ConcreteState>* end);
    // Adds "#time" to the System and resets its statistics.
    void startClock();
    // Removes "#time" if a System was given.
    void stopClock();

    ConcreteDelay* const delay;
    ConcreteTrans* const transitions;
    JobProgressFilter<ConcreteState>* const progress;
    pipeline::Sink<ConcreteState>* firstStage = nullptr;
    System* system = nullptr;
    bool silent = true;
};

#endif
