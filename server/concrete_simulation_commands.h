// concreteGetInitial, concreteGetSuccessor and concreteModelCheck: simulation of the current model on
// concrete states.
#ifndef KALVEX_SERVER_CONCRETE_SIMULATION_COMMANDS_H
#define KALVEX_SERVER_CONCRETE_SIMULATION_COMMANDS_H

#include "server/session.h"

// concreteGetInitial writes the initial concrete state. concreteGetSuccessor reads a concrete state
// and a transition named by edge references, takes it and writes the successor, the transitions
// enabled from it with their delay windows, and the bars of the model's Gantt charts.
void handleConcreteGetInitial(Session& session);
void handleConcreteGetSuccessor(Session& session);

// Answers "ok" with an empty body and reads nothing more.
void handleConcreteModelCheck(Session& session);

#endif
