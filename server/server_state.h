// The server's process-wide state: the options record, the current model checker and the syntax
// switch read at start-up. There is one instance for the process; reset returns it to the values it
// has right after start-up, so a long-lived server can be brought back to a fresh one.
#ifndef KALVEX_SERVER_SERVER_STATE_H
#define KALVEX_SERVER_SERVER_STATE_H

#include "foundation/base/object.h"
#include "server/model_checker.h"
#include "server/options.h"

struct ServerState {
    Options options;
    base::Handle<ModelChecker> currentChecker;
    // KALVEX_OLD_SYNTAX was defined at start-up (whatever its value); models are then read in the
    // old syntax.
    bool oldSyntax;

    ServerState();

    // The model checker of the current system. Model loading does not exist in this build, so there
    // is never a current system to build one from: without a model checker this raises "No system
    // received".
    ModelChecker& obtainModelChecker();

    // Releases the current model checker, if any.
    void dropModelChecker();

    // Start-up options with their statistical defaults, and no model checker.
    void reset();
};

ServerState& serverState();

#endif
