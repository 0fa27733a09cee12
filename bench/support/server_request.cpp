/*
 * Feeds a request text to the server's command loop through in-memory streams, on a server state
 * made for the call, and times the loop alone.
 */
#include "support/server_request.h"

#include <sstream>

#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "support/benchmark_models.h"

std::string runServerRequest(const std::string& request, double& seconds) {
    // The stage registry outlives the call, so the lookup keeps a later request from registering
    // the stages again.
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    ServerState server;
    server.reset();
    std::istringstream in(request);
    std::ostringstream out;
    Session session{in, out, server};
    const double start = cpuSeconds();
    runCommandLoop(session, serverCommands());
    seconds = cpuSeconds() - start;
    return out.str();
}
