// The real server binary run on one request: its standard output and how it ended.
#ifndef KALVEX_TESTS_PROTOCOL_SUPPORT_SERVER_PROCESS_H
#define KALVEX_TESTS_PROTOCOL_SUPPORT_SERVER_PROCESS_H

#include <string>

struct ServerRun {
    // The exit status, or 128 plus the signal that ended the process.
    int status = -1;
    std::string output;
};

// Runs the server at the path with its standard input read from the descriptor, which is closed, until
// it ends; its standard error goes to the caller's. std::runtime_error when it cannot be run or waited
// for.
ServerRun runServer(const std::string& server, int input);

// Runs the server built with the tests on the request text.
ServerRun runServerBinary(const std::string& request);

#endif
