/*
 * Builds the model checker on demand from the current system and options, and takes both down in
 * the order their pointers require.
 */
#include "server/server_state.h"

#include <cstdlib>

#include "server/protocol_errors.h"

ServerState::ServerState() : oldSyntax(std::getenv("KALVEX_OLD_SYNTAX") != nullptr) {}

ServerState::~ServerState() {
    dropSystem();
}

ModelChecker& ServerState::obtainModelChecker() {
    if (!currentChecker) {
        if (!currentSystem) throwNoSystem();
        currentChecker = ModelCheckerHandle(new ModelChecker(currentSystem.get(), options));
        currentChecker->keepModelText(currentModelText, currentModelNewSyntax);
    }
    return *currentChecker;
}

void ServerState::dropModelChecker() {
    currentChecker.release();
}

void ServerState::dropSystem() {
    // The checker goes first because it points into the system freed next.
    dropModelChecker();
    currentSystem.reset();
    currentModelText.clear();
}

void ServerState::reset() {
    dropSystem();
    // `oldSyntax` is left alone, since it comes from the environment.
    options = Options();
    options.setStatisticalDefaults();
}

ServerState& serverState() {
    static ServerState state;
    return state;
}
