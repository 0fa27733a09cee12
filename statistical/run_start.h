// The state each run of a statistical check starts from: a copy of the check's start state. The
// processes spawned in earlier runs stay in the System, and in the check's spawn bookkeeping for
// reuse, so the copy gets room for all of them (locations, variable cells, clocks) with none of them
// alive.
#ifndef KALVEX_STATISTICAL_RUN_START_H
#define KALVEX_STATISTICAL_RUN_START_H

#include <memory>
#include <vector>

#include "runtime/concrete_state.h"

// The copy shares `spawnRecords` (one per dynamic template), which is emptied of live instances.
std::unique_ptr<ConcreteState> newRunState(const ConcreteState& start,
                                           std::vector<SpawnRecord>& spawnRecords);

#endif
