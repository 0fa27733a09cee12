#include "server/query_commands.h"

#include <string>

#include "server/protocol_errors.h"
#include "server/request_reader.h"

// Whether the request arrived whole matters only once there is a model to check it on.

void handleModelCheck(Session& session) {
    std::string query;
    readBlock(session.in, query);
    session.state.obtainModelChecker();
    throw ProtocolError("modelCheck is not available in this build");
}

void handleModelCheckFromState(Session& session) {
    std::string state;
    std::string query;
    if (readSymbolicStateRequest(session.in, state)) readBlock(session.in, query);
    session.state.obtainModelChecker();
    throw ProtocolError("modelCheckFromState is not available in this build");
}
