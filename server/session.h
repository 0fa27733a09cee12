// What a command handler works with: the request input, the reply output and the server state. The
// command loop hands a handler a reply output that holds the reply until the handler has finished, so
// that a failure part-way gives one clean error reply; lines that must reach the client while the
// command still runs (the progress lines of a query) go to `progress`, which is written through.
#ifndef KALVEX_SERVER_SESSION_H
#define KALVEX_SERVER_SESSION_H

#include <istream>
#include <ostream>

#include "server/server_state.h"

struct Session {
    std::istream& in;
    std::ostream& out;
    ServerState& state;
    std::ostream& progress = out;
};

#endif
