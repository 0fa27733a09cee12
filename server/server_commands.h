// The server's command table: the fourteen command words and their handlers.
#ifndef KALVEX_SERVER_SERVER_COMMANDS_H
#define KALVEX_SERVER_SERVER_COMMANDS_H

#include <span>

#include "server/command_loop.h"

std::span<const Command> serverCommands();

#endif
