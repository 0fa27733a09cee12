#include "server/symbolic_simulation_commands.h"

#include <string>

#include "server/protocol_errors.h"
#include "server/request_reader.h"

void handleGetInitialState(Session& session) {
    session.state.obtainModelChecker();
    throw ProtocolError("getInitialState is not available in this build");
}

void handleGetTransitions(Session& session) {
    // Whether the state arrived whole matters only once there is a model to read it for.
    std::string state;
    readSymbolicStateRequest(session.in, state);
    session.state.obtainModelChecker();
    throw ProtocolError("getTransitions is not available in this build");
}
