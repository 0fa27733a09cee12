// Runs the server on one protocol transcript and compares what it does with what the transcript
// expects: <name>.request is fed to standard input, standard output must equal <name>.reply byte for
// byte and the exit status must equal the number in <name>.status. In a reply file the token
// "<number>" stands for one run of decimal digits, for figures that depend on the machine, and the
// token "<line>" for the rest of a line (any characters up to the next newline), for numbers that
// depend on random draws.
//
// Usage: transcript_driver <server binary> <transcript directory> <name>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view numberToken = "<number>";
constexpr std::string_view lineToken = "<line>";

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    contents = buffer.str();
    return true;
}

struct Run {
    std::string output;
    int exitStatus = -1;
};

bool runServer(const std::string& server, const std::string& requestPath, Run& run) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, requestPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    char* arguments[] = {const_cast<char*>(server.c_str()), nullptr};
    pid_t child;
    int spawnError = posix_spawn(&child, server.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        return false;
    }

    char buffer[4096];
    for (;;) {
        ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0) {
            run.output.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Where the output first departs from the expected reply, or npos when it matches it wholly.
size_t findMismatch(std::string_view expected, std::string_view output) {
    size_t outputPosition = 0;
    while (!expected.empty()) {
        if (expected.starts_with(numberToken)) {
            size_t digits = 0;
            while (outputPosition + digits < output.size() &&
                   std::isdigit(static_cast<unsigned char>(output[outputPosition + digits]))) {
                ++digits;
            }
            if (digits == 0) return outputPosition;
            outputPosition += digits;
            expected.remove_prefix(numberToken.size());
            continue;
        }
        if (expected.starts_with(lineToken)) {
            while (outputPosition < output.size() && output[outputPosition] != '\n')
                ++outputPosition;
            expected.remove_prefix(lineToken.size());
            continue;
        }
        if (outputPosition == output.size() || output[outputPosition] != expected.front())
            return outputPosition;
        ++outputPosition;
        expected.remove_prefix(1);
    }
    return outputPosition == output.size() ? std::string_view::npos : outputPosition;
}

// The text with its control characters made visible, one output line per line of text.
std::string visible(std::string_view text) {
    std::string shown;
    for (char character : text) {
        switch (character) {
            case '\n':
                shown += "\\n\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                if (std::isprint(static_cast<unsigned char>(character))) {
                    shown += character;
                } else {
                    char escaped[8];
                    snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(character));
                    shown += escaped;
                }
        }
    }
    return shown;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 4) {
        std::cerr << "usage: transcript_driver <server binary> <transcript directory> <name>\n";
        return 2;
    }
    const std::string server = arguments[1];
    const std::string base = std::string(arguments[2]) + "/" + arguments[3];

    std::string expectedReply;
    std::string expectedStatusText;
    if (!readFile(base + ".reply", expectedReply) || !readFile(base + ".status", expectedStatusText)) {
        std::cerr << "cannot read " << base << ".reply or " << base << ".status\n";
        return 2;
    }
    int expectedStatus = std::stoi(expectedStatusText);

    Run run;
    if (!runServer(server, base + ".request", run)) {
        std::cerr << "cannot run " << server << " on " << base << ".request\n";
        return 2;
    }

    bool passed = true;
    size_t mismatch = findMismatch(expectedReply, run.output);
    if (mismatch != std::string_view::npos) {
        std::cerr << "reply differs from " << base << ".reply at byte " << mismatch << "\n--- expected\n"
                  << visible(expectedReply) << "\n--- actual\n"
                  << visible(run.output) << "\n";
        passed = false;
    }
    if (run.exitStatus != expectedStatus) {
        std::cerr << "exit status " << run.exitStatus << ", expected " << expectedStatus << "\n";
        passed = false;
    }
    return passed ? 0 : 1;
}
