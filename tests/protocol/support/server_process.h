// The real server binary run on one request text: its standard output and how it ended.
#ifndef KALVEX_TESTS_PROTOCOL_SUPPORT_SERVER_PROCESS_H
#define KALVEX_TESTS_PROTOCOL_SUPPORT_SERVER_PROCESS_H

#include <string>

struct ServerRun {
    // The exit status, or 128 plus the signal that ended the process.
    int status = -1;
    std::string output;
};

// Runs the server built with the tests; its standard error goes to the test's.
ServerRun runServerBinary(const std::string& request);

#endif
