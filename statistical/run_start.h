// The state each run of a statistical check begins with: a copy of the check's start state in which
// no spawned process is alive. The System keeps the process objects of processes spawned in earlier
// runs and the copy's spawn bookkeeping (one record per dynamic template, shared by every run of the
// check) takes them up again when they are spawned anew, so runs do not pile up processes; the copy
// gets room for all of them (locations, variable cells), since a reused process keeps the cells it was
// given when it was first spawned. When a run did create new process objects, the transition stage
// sizes its tables again before the next step.
#ifndef KALVEX_STATISTICAL_RUN_START_H
#define KALVEX_STATISTICAL_RUN_START_H

#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"

class System;

class RunStart {
  public:
    explicit RunStart(System& system);

    // A fresh copy of `start`, with every spawned process's slot empty.
    std::unique_ptr<ConcreteState> copy(const ConcreteState& start);
    // Before each step: restarts `transitions` when processes were created since it last sized its
    // tables.
    void takeUpSpawned(pipeline::Connectable& transitions);

  private:
    System& system;
    std::vector<SpawnRecord> records;
    size_t spawnedProcesses;
};

#endif
