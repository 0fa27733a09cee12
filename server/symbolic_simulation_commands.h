// getInitialState and getTransitions: step-by-step exploration of the current model on symbolic
// states.
#ifndef KALVEX_SERVER_SYMBOLIC_SIMULATION_COMMANDS_H
#define KALVEX_SERVER_SYMBOLIC_SIMULATION_COMMANDS_H

#include "server/session.h"

// Both need a model checker; this build never has one, so after consuming the request they answer
// "No system received".
void handleGetInitialState(Session& session);
void handleGetTransitions(Session& session);

#endif
