// The verification server: a client starts it and drives it with commands on standard input; every
// reply goes to standard output.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "foundation/base/random_generator.h"
#include "server/command_loop.h"
#include "server/reply_writer.h"
#include "server/server_commands.h"
#include "server/server_state.h"

namespace {

// Runs before the destructors of the process-wide tables that a model checker may still use.
void releaseModelChecker() {
    serverState().dropModelChecker();
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    ServerState& state = serverState();
    std::atexit(releaseModelChecker);

    time_t now = time(nullptr);
    srand48(now);
    srandom(static_cast<unsigned>(now));
    base::RandomGenerator::setSeed(static_cast<uint32_t>(now));

    state.options.setStatisticalDefaults();

    writeText(std::cout, "ok\n.\n");
    std::cout.flush();

    Session session{std::cin, std::cout, state};
    return runCommandLoop(session, serverCommands());
}
