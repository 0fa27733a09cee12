#include "server/symbolic_simulation_commands.h"

#include <string>

#include "foundation/base/exceptions.h"
#include "server/request_reader.h"

void handleGetInitialState(Session& session) {
    session.state.obtainModelChecker();
    throw Bug("getInitialState is not available in this build");
}

void handleGetTransitions(Session& session) {
    // Whether the state arrived whole matters only once there is a model to read it for.
    std::string state;
    readSymbolicStateRequest(session.in, state);
    session.state.obtainModelChecker();
    throw Bug("getTransitions is not available in this build");
}
