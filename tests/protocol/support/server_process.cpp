/*
 * Starts the server with the caller's descriptor as its input and a pipe as its output, collects
 * the output to its end, then waits for the process and turns its wait status into one number. The
 * input descriptor is closed here on failure as well as on success.
 */
#include "support/server_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

ServerRun runServer(const std::string& server, int input) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        close(input);
        throw std::runtime_error("no pipe for the reply");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // File actions run in the order added, so the originals are closed only after being
    // duplicated.
    posix_spawn_file_actions_addclose(&actions, input);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    char* arguments[] = {const_cast<char*>(server.c_str()), nullptr};
    pid_t child;
    const int spawnError = posix_spawn(&child, server.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input);
    // While this write end stayed open, the read loop would not see end of file.
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot run " + server);
    }

    ServerRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0) {
            run.output.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    // Output is drained before waitpid, since a server blocked on a full pipe could not exit.
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost the server process");
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
