// getInitialState and getTransitions: step-by-step exploration of the current model on symbolic
// states.
#ifndef KALVEX_SERVER_SYMBOLIC_SIMULATION_COMMANDS_H
#define KALVEX_SERVER_SYMBOLIC_SIMULATION_COMMANDS_H

#include "server/session.h"

// getInitialState writes the initial state after a delay (unless urgent or committed) within the
// invariants. getTransitions reads a state and writes a record per enabled transition and per
// deadlocked DBM of its zone. Both are refused on a model that uses floating point.
void handleGetInitialState(Session& session);
void handleGetTransitions(Session& session);

#endif
