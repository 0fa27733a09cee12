#include "support/server_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace {

// The request sits in an anonymous file, so the server reads it whole whatever it writes meanwhile.
int requestFile(const std::string& request) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no temporary file for the request");
    const int descriptor = dup(fileno(file));
    const bool written =
        std::fwrite(request.data(), 1, request.size(), file) == request.size() && std::fflush(file) == 0;
    std::fclose(file);
    if (descriptor < 0 || !written || lseek(descriptor, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot write the request");
    return descriptor;
}

}  // namespace

ServerRun runServerBinary(const std::string& request) {
    const int input = requestFile(request);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("no pipe for the reply");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const char* server = KALVEX_SERVER_BINARY;
    char* arguments[] = {const_cast<char*>(server), nullptr};
    pid_t child;
    const int spawnError = posix_spawn(&child, server, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input);
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error(std::string("cannot run ") + server);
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
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost the server process");
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
