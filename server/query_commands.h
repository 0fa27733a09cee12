// modelCheck and modelCheckFromState: one query, sent as a block, checked on the current model as
// one job; modelCheckFromState sends a symbolic state first, from which the check starts.
//
// The whole request is read before anything is checked, so a failing request never leaves client
// text to be read as commands. A query must hold exactly one property; its type errors are reported
// as the reply and leave the model's error list empty for the next query.
#ifndef KALVEX_SERVER_QUERY_COMMANDS_H
#define KALVEX_SERVER_QUERY_COMMANDS_H

#include "server/job.h"
#include "server/session.h"

void handleModelCheck(Session& session);
void handleModelCheckFromState(Session& session);

// Runs the job on the current model checker and writes the reply, framed by a progress line on each
// side when progress lines are wanted.
void runJob(Session& session, Job& job);

#endif
