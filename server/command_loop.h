// The command loop: one command per line, each answered by its handler, every failure turned into an
// error reply. Client mistakes never end the process; only an internal error does.
#ifndef KALVEX_SERVER_COMMAND_LOOP_H
#define KALVEX_SERVER_COMMAND_LOOP_H

#include <span>
#include <string_view>

#include "server/session.h"

// A handler reads the rest of its request from the session's input and writes its whole reply.
using CommandHandler = void (*)(Session&);

// A command word, matched against the whole line exactly. A null handler ends the session.
struct Command {
    std::string_view word;
    CommandHandler handler;
};

// Runs commands until "quit" or the end of input and returns the exit status: 0, or 1 after the
// error reply to an internal error (a Bug).
int runCommandLoop(Session& session, std::span<const Command> commands);

#endif
