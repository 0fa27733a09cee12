// concreteGetInitial, concreteGetSuccessor and concreteModelCheck: simulation of the current model on
// concrete states.
#ifndef KALVEX_SERVER_CONCRETE_SIMULATION_COMMANDS_H
#define KALVEX_SERVER_CONCRETE_SIMULATION_COMMANDS_H

#include "server/session.h"

// Both need a model checker; this build never has one, so after consuming the request they answer
// "No system received".
void handleConcreteGetInitial(Session& session);
void handleConcreteGetSuccessor(Session& session);

// Answers "ok" with an empty body and reads nothing more.
void handleConcreteModelCheck(Session& session);

#endif
