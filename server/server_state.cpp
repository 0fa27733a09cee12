#include "server/server_state.h"

#include <cstdlib>

#include "server/protocol_errors.h"

ServerState::ServerState() : oldSyntax(std::getenv("KALVEX_OLD_SYNTAX") != nullptr) {}

ModelChecker& ServerState::obtainModelChecker() {
    if (!currentChecker) throwNoSystem();
    return *currentChecker;
}

void ServerState::dropModelChecker() {
    currentChecker.release();
}

void ServerState::reset() {
    dropModelChecker();
    options = Options();
    options.setStatisticalDefaults();
}

ServerState& serverState() {
    static ServerState state;
    return state;
}
