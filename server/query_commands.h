// modelCheck and modelCheckFromState: one query, sent as a block, checked on the current model.
#ifndef KALVEX_SERVER_QUERY_COMMANDS_H
#define KALVEX_SERVER_QUERY_COMMANDS_H

#include "server/session.h"

// Both need a model checker; this build never has one, so after consuming the request (the start
// state of modelCheckFromState, then the query block) they answer "No system received".
void handleModelCheck(Session& session);
void handleModelCheckFromState(Session& session);

#endif
