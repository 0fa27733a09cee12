// The verification server: a client starts it and drives it with commands on standard input; every
// reply goes to standard output.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "foundation/base/random_generator.h"
#include "server/command_loop.h"
#include "server/reply_writer.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "server/standard_streams.h"

namespace {

// Runs before the destructors of the process-wide tables that a model checker and its model may
// still use.
void releaseModel() {
    serverState().dropSystem();
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    // A vanished client shows as a failed write, which ends the server quietly.
    std::signal(SIGPIPE, SIG_IGN);
    // Never destroyed: the standard streams flush through them until the very end of the process.
    std::cin.rdbuf(new DescriptorInputBuffer(STDIN_FILENO));
    std::cout.rdbuf(new DescriptorOutputBuffer(STDOUT_FILENO));

    ServerState& state = serverState();
    std::atexit(releaseModel);
    registerStandardStages(pipeline::standardStages());

    time_t now = time(nullptr);
    srand48(now);
    srandom(static_cast<unsigned>(now));
    base::RandomGenerator::setSeed(static_cast<uint32_t>(now));

    state.options.setStatisticalDefaults();

    writeText(std::cout, "ok\n.\n");
    std::cout.flush();

    Session session{std::cin, std::cout, state};
    int status = runCommandLoop(session, serverCommands());
    // The model goes while the process-wide tables it uses still exist; the exit handler above only
    // serves an exit from inside a command.
    state.dropSystem();
    std::cout.flush();
    return status;
}
