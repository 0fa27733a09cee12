#include "support/server_session.h"

#include <sstream>

#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"

SessionOutcome runServerSession(const std::string& request) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    ServerState state;
    state.options.setStatisticalDefaults();
    std::istringstream in(request);
    std::ostringstream out;
    Session session{in, out, state};
    const int status = runCommandLoop(session, serverCommands());
    return {status, out.str()};
}

std::string newModelRequest(const std::string& document) {
    return "newXMLSystem3\n" + document + "\n.\n";
}

std::string modelCheckRequest(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}
