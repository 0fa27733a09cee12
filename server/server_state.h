// The server's process-wide state: the options record, the current parsed system with the text it
// was read from, the current model checker and the syntax switch read at start-up. There is one
// instance for the process; reset returns it to the values it has right after start-up, so a
// long-lived server can be brought back to a fresh one.
#ifndef KALVEX_SERVER_SERVER_STATE_H
#define KALVEX_SERVER_SERVER_STATE_H

#include <memory>
#include <string>

#include "foundation/base/object.h"
#include "language/model/system.h"
#include "server/model_checker.h"
#include "server/options.h"

struct ServerState {
    Options options;
    // The last model accepted, or null. The model checker points into it, so it is declared first
    // and outlives the checker.
    std::unique_ptr<Ardun::TimedAutomataSystem> currentSystem;
    // The XML text of the current system and whether it was read in the new syntax, kept so that a
    // query can read a private copy of the model without changing the loaded one.
    std::string currentModelText;
    bool currentModelNewSyntax = true;
    ModelCheckerHandle currentChecker;
    // KALVEX_OLD_SYNTAX was defined at start-up (whatever its value); models are then read in the
    // old syntax.
    bool oldSyntax;

    ServerState();
    ~ServerState();

    // The model checker of the current system, built from it and the options when there is none.
    // Without a current system this raises "No system received".
    ModelChecker& obtainModelChecker();

    // Releases the current model checker, if any.
    void dropModelChecker();

    // Releases the model checker and the current system.
    void dropSystem();

    // Start-up options with their statistical defaults, no model and no model checker.
    void reset();
};

ServerState& serverState();

#endif
