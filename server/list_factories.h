// The two list factories of the model checker's registry: the passed-waiting list of the forward
// search ("passed-waiting-list") and the passed list of the depth-first checkers ("passed-list"),
// chosen by the state representation and search order of the last compilation and by whether its
// model has progress measures (sweep-line, unless KALVEX_DISABLE_SWEEPLINE was set at start-up).
#ifndef KALVEX_SERVER_LIST_FACTORIES_H
#define KALVEX_SERVER_LIST_FACTORIES_H

#include <cstdint>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"

// Representation 0 or 1: every DBM in the shared store; 2: bit-state hashing; 3: convex hulls. The
// list's state order follows the search order (0 queue, 1 and 2 stack). SystemException
// "Representation not supported" for any other representation.
pipeline::Connectable* createPassedWaitingList(pipeline::StageRegistry& registry, const char* name);
pipeline::Connectable* createPassedList(pipeline::StageRegistry& registry, const char* name);

// The lists' state order ("verifier:STATE_ORDER") for a search order: 0 (breadth first) the queue,
// 1 and 2 (depth first, random depth first) the stack.
int32_t stateOrderOf(int searchOrder);

#endif
