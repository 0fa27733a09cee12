// What a command handler works with: the request input, the reply output and the server state.
#ifndef KALVEX_SERVER_SESSION_H
#define KALVEX_SERVER_SESSION_H

#include <istream>
#include <ostream>

#include "server/server_state.h"

struct Session {
    std::istream& in;
    std::ostream& out;
    ServerState& state;
};

#endif
