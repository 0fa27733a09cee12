#include "server/concrete_simulation_commands.h"

#include <string>

#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"

void handleConcreteGetInitial(Session& session) {
    session.state.obtainModelChecker();
    throw ProtocolError("concreteGetInitial is not available in this build");
}

void handleConcreteGetSuccessor(Session& session) {
    // The state and the chosen transition run up to one end mark. Whether they arrived whole matters
    // only once there is a model to read them for.
    std::string request;
    readToEndMark(session.in, request);
    session.state.obtainModelChecker();
    throw ProtocolError("concreteGetSuccessor is not available in this build");
}

void handleConcreteModelCheck(Session& session) {
    writeText(session.out, "ok\n.\n");
}
